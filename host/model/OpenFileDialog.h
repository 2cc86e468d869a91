// The file chooser of the host.
#pragma once

#include <kestrum/Files.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrum::host {

// Answers from the host's queue of file choices, or from the person at the terminal.
class OpenFileDialogImpl final : public CQdUnknown<IOpenFileDialog> {
 public:
  using CQdUnknown::CQdUnknown;
  void AddFilter(const QdString& family, const QdString& extension) override;
  bool16 DoDialog(IQdUnknown* parent, SysFileList* files, bool16 allowMultiple,
                  const QdString* title, void* options) override;

 private:
  std::vector<std::pair<std::string, std::string>> filters;  // family, extension
};

}  // namespace kestrum::host
