/*
 * Shows the host's front dialog as a plain Qt form and keeps the two in step. The constructor
 * makes one control for each field of a kind it knows, and Sync copies the host's values and
 * states into them. What the person does goes the other way, through Set or a button press, and
 * each of these ends in Desktop::Changed. Finish closes the host's dialog first and this one only
 * if that worked. The host's dialog is remembered by its pointer, which is compared with the front
 * dialog before a value is passed on.
 */
#include "desktop/DialogFallback.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kestrum::desktop {

DialogFallback::DialogFallback(Desktop& desktop, QWidget* parent)
    : QDialog(parent), desktop(desktop) {
  setObjectName(QStringLiteral("dialog"));
  setWindowModality(Qt::WindowModal);
  dialog = desktop.Ui().FrontDialog();
  auto* layout = new QVBoxLayout(this);
  form = new QFormLayout;
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Finish(true); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { Finish(false); });

  for (const host::FieldInfo& field : desktop.Ui().DialogFields()) {
    // The button box below the form already stands for these two, by way of Finish.
    if (field.name == "ok" || field.name == "cancel") continue;
    QString label = QString::fromStdString(field.label.empty() ? field.name : field.label);
    QWidget* control = nullptr;
    // A copy for the handlers to capture: they outlive the list that field refers into.
    std::string name = field.name;
    if (field.kind == "text" || field.kind == "real" || field.kind == "pagerange") {
      auto* edit = new QLineEdit(this);
      // Setting or disabling an edit in Sync can end its editing; without the flag the host would
      // be sent its own value back.
      connect(edit, &QLineEdit::editingFinished, this, [this, edit, name] {
        if (!syncing) Set(name, edit->text().toStdString());
      });
      control = edit;
    } else if (field.kind == "dropdown") {
      auto* box = new QComboBox(this);
      // Emitted only when the person picks an item, so filling the box in Sync does not come back
      // here.
      connect(box, &QComboBox::activated, this,
              [this, box, name](int index) { Set(name, box->itemText(index).toStdString()); });
      control = box;
    } else if (field.kind == "checkbox") {
      auto* check = new QCheckBox(label, this);
      connect(check, &QCheckBox::clicked, this, [this, name] { Set(name, ""); });
      control = check;
    } else if (field.kind == "radio") {
      auto* radio = new QRadioButton(label, this);
      // Qt would treat the radio buttons of this one parent as a single group, and would refuse to
      // uncheck the one that is on when Sync asks for it.
      radio->setAutoExclusive(false);
      connect(radio, &QRadioButton::clicked, this, [this, name] { Set(name, "on"); });
      control = radio;
    } else if (field.kind == "button") {
      auto* button = new QPushButton(label, this);
      // Push buttons in a QDialog are auto-default, so Return could press this one.
      button->setAutoDefault(false);
      connect(button, &QPushButton::clicked, this, [this, name] {
        host::UiResult pressed = this->desktop.Ui().PressDialogButton(name);
        if (!pressed) this->desktop.Refused(pressed.message);
        this->desktop.Changed();
      });
      control = button;
    } else if (field.kind == "static") {
      control = new QLabel(this);
    } else {
      // A field of another kind gets no row and no entry in fields, and Sync passes over it.
      continue;
    }
    control->setObjectName(QString::fromStdString(name));
    control->setAccessibleName(label);
    fields[name] = control;
    // These three show the label on the control itself.
    bool labelled = field.kind != "checkbox" && field.kind != "radio" && field.kind != "button";
    if (labelled)
      form->addRow(label, control);
    else
      form->addRow(control);
  }
  Sync();
}

QWidget* DialogFallback::Field(const std::string& name) const {
  auto found = fields.find(name);
  return found == fields.end() ? nullptr : found->second;
}

void DialogFallback::Sync() {
  if (!desktop.Running()) return;
  if (desktop.Ui().FrontDialog() != dialog) {
    dialog = nullptr;
    return;
  }
  syncing = true;
  if (auto info = desktop.Ui().Dialog()) setWindowTitle(QString::fromStdString(info->title));
  for (const host::FieldInfo& field : desktop.Ui().DialogFields()) {
    QWidget* control = Field(field.name);
    if (!control) continue;
    control->setEnabled(field.enabled);
    control->setVisible(field.visible);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      // Setting the text moves the cursor to the end, so an edit in use that already shows the
      // right text is left alone.
      if (!edit->hasFocus() || edit->text().toStdString() != field.text)
        edit->setText(QString::fromStdString(field.text));
    } else if (auto* box = qobject_cast<QComboBox*>(control)) {
      box->clear();
      for (const std::string& item : field.items) box->addItem(QString::fromStdString(item));
      // Comes last: the first item added to an emptied box becomes the current one.
      box->setCurrentIndex(field.selectedIndex);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
      // State 0 is off, 1 mixed and 2 on. The third state is allowed only while the host shows it,
      // so that a click otherwise goes between on and off.
      check->setTristate(field.state == 1);
      check->setCheckState(field.state == 2   ? Qt::Checked
                           : field.state == 1 ? Qt::PartiallyChecked
                                              : Qt::Unchecked);
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
      radio->setChecked(field.state == 2);
    } else if (auto* text = qobject_cast<QLabel*>(control)) {
      text->setText(QString::fromStdString(field.text));
    }
  }
  syncing = false;
}

void DialogFallback::Set(const std::string& field, const std::string& value) {
  if (!desktop.Running() || desktop.Ui().FrontDialog() != dialog) return;
  host::UiResult set = desktop.Ui().SetDialogField(field, value);
  if (!set) desktop.Refused(set.message);
  desktop.Changed();
}

// If the session has ended or another dialog is in front, the host is not asked and only this
// window closes.
void DialogFallback::Finish(bool ok) {
  if (desktop.Running() && desktop.Ui().FrontDialog() == dialog) {
    // A field still being typed in counts, as it would when OK takes the focus.
    for (auto& [name, control] : fields)
      if (auto* edit = qobject_cast<QLineEdit*>(control); edit && edit->isModified() && ok) {
        // Cleared first, so that a second OK after a refusal does not send the same text again.
        edit->setModified(false);
        Set(name, edit->text().toStdString());
      }
    host::UiResult closed = ok ? desktop.Ui().PressOK() : desktop.Ui().PressCancel();
    if (!closed) {
      // The dialog refused (a bad field): it stays open, as the host's does.
      desktop.Refused(closed.message);
      desktop.Changed();
      return;
    }
    // The press was accepted but the dialog is still in front, so this one stays as well.
    if (desktop.Ui().FrontDialog() == dialog) {
      desktop.Changed();
      return;
    }
  }
  dialog = nullptr;
  done(ok ? QDialog::Accepted : QDialog::Rejected);
  desktop.Changed();
}

}  // namespace kestrum::desktop
