// A plug-in's dialog as a modal QDialog drawn from its widget tree at the frames of its view
// resource: every control where the resource puts it, a real-number or drop-down field's label
// at its left, OK the default button and Escape as Cancel. Each change a person makes goes to
// the host's field at once; the host's values and states are drawn back after every change.
#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "desktop/Desktop.h"

namespace kestrum::desktop {

class DialogView final : public QDialog {
  Q_OBJECT

 public:
  DialogView(Desktop& owner, QWidget* parent);
  ~DialogView() override;
  // The host dialog it stands for; null once that one closed.
  IDialog* HostDialog() const { return dialog; }
  // Takes the field values and states anew from the host.
  void Sync();
  // A control by the field's short name; its label is "<name>-label".
  QWidget* Field(const std::string& name) const;

 public slots:
  void accept() override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Build();
  void Set(const std::string& field, const std::string& value);
  void Press(const std::string& field);
  void TakeTyping();
  void Finish(bool ok);

  Desktop& desktop;
  IDialog* dialog = nullptr;
  std::map<std::string, QWidget*> fields;
  // A paragraph's scroll area, by its field's name: what shows or hides it.
  std::map<std::string, QWidget*> scrolled;
  // The long texts as last shown, by field.
  std::map<std::string, std::string> longTexts;
  bool syncing = false;
};

}  // namespace kestrum::desktop
