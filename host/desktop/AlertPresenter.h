// How the host's questions reach the person at the window: a modal alert as a question box with
// the plug-in's buttons in their order and its default, warnings and errors as message boxes of
// their kind, the file chooser as a file dialog with the plug-in's filters, and long work as a
// progress dialog that shows only when the work takes longer than a moment.
#pragma once

#include <QObject>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "model/ModelApi.h"

class QMessageBox;
class QProgressDialog;
class QWidget;

namespace kestrum::desktop {

class AlertPresenter final : public QObject {
  Q_OBJECT

 public:
  // How long work may run before its progress shows, in milliseconds.
  static constexpr int kMoment = 500;

  AlertPresenter(Desktop& owner, QWidget* parentWindow);
  ~AlertPresenter() override;

  // Work shorter than this shows no progress (tests make it 0 to see the dialog).
  void SetMoment(int milliseconds) { moment = milliseconds; }
  // How often a progress dialog came into view.
  int ProgressShown() const { return progressShown; }
  // The file filters as the file dialog takes them, e.g. "Documents (*.kdoc *.kdot)".
  static QStringList Filters(const std::vector<host::FileFilter>& filters);

 private:
  std::optional<int16> Ask(const host::AlertRecord& alert);
  std::optional<std::optional<std::string>> ChooseFile(const std::vector<host::FileFilter>& filters,
                                                       const std::string& title);
  void Progress(const host::ProgressEvent& event);
  void ShowNotice(const host::AlertRecord& alert);
  QWidget* Owner() const;

  Desktop& desktop;
  QPointer<QWidget> window;
  int moment = kMoment;
  int progressDepth = 0;
  int progressShown = 0;
  QPointer<QProgressDialog> progress;
};

}  // namespace kestrum::desktop
