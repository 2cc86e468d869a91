// A plain stand-in for a plug-in's dialog until dialogs are drawn from their resources: the
// front dialog's fields in a form, each change typed into the host's field, OK and Cancel.
#pragma once

#include <QDialog>
#include <map>

#include "desktop/Desktop.h"

class QFormLayout;

namespace kestrum::desktop {

class DialogFallback final : public QDialog {
  Q_OBJECT

 public:
  DialogFallback(Desktop& desktop, QWidget* parent);
  // The host dialog it stands for; null once that one closed.
  IDialog* HostDialog() const { return dialog; }
  // Takes the field values and states anew from the host.
  void Sync();
  QWidget* Field(const std::string& name) const;

 private:
  void Set(const std::string& field, const std::string& value);
  void Finish(bool ok);

  Desktop& desktop;
  IDialog* dialog = nullptr;
  QFormLayout* form = nullptr;
  std::map<std::string, QWidget*> fields;
  bool syncing = false;
};

}  // namespace kestrum::desktop
