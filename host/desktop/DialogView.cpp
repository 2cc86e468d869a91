#include "desktop/DialogView.h"

#include <kestrum/HostIDs.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "desktop/QtConvert.h"

namespace kestrum::desktop {

namespace {

using Kind = host::WidgetKind;

constexpr int kMargin = 10;
constexpr int kLabelGap = 5;
// Past this many bytes a paragraph of static text is shown in a view that lays out only the
// lines in sight.
constexpr size_t kLongText = 20'000;

std::string FirstLine(const std::string& text) {
  const size_t end = text.find('\n');
  return end == std::string::npos ? text.substr(0, 200)
                                  : text.substr(0, std::min<size_t>(end, 200));
}

bool TakesLabelAtLeft(const host::FieldInfo& field) {
  return !field.label.empty() && (field.kind == Kind::kReal || field.kind == Kind::kDropDown ||
                                  field.kind == Kind::kText || field.kind == Kind::kPageRange);
}

// A field's label goes in the room left of it on its row: from the sibling before it (or the
// dialog's margin) to just short of the field.
QRect LabelFrame(const host::FieldInfo& field, const std::vector<host::FieldInfo>& all) {
  QRect frame = ToQt(field.frame);
  int left = kMargin;
  for (const host::FieldInfo& other : all) {
    if (other.id == field.id || other.parent != field.parent) continue;
    QRect beside = ToQt(other.frame);
    bool sameRow = beside.top() < frame.bottom() && beside.bottom() > frame.top();
    if (sameRow && beside.right() < frame.left())
      left = std::max(left, beside.right() + 1 + kMargin);
  }
  return QRect(QPoint(left, frame.top()), QPoint(frame.left() - kLabelGap - 1, frame.bottom()));
}

constexpr const char* kHostRadio = "kestrumHostRadio";

// A radio button whose group the host keeps exclusive rather than Qt: Qt would tell a screen
// reader that a radio button without its own exclusivity is a check box.
class AccessibleHostRadio final : public QAccessibleWidget {
 public:
  explicit AccessibleHostRadio(QRadioButton* radio)
      : QAccessibleWidget(radio, QAccessible::RadioButton) {}
  QString text(QAccessible::Text which) const override {
    if (which == QAccessible::Name && Radio()->accessibleName().isEmpty()) return Radio()->text();
    return QAccessibleWidget::text(which);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = Radio()->isChecked();
    return state;
  }
  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == pressAction())
      Radio()->click();
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  QRadioButton* Radio() const { return static_cast<QRadioButton*>(widget()); }
};

QAccessibleInterface* HostRadioAccessible(const QString&, QObject* object) {
  auto* radio = qobject_cast<QRadioButton*>(object);
  if (!radio || !radio->property(kHostRadio).toBool()) return nullptr;
  return new AccessibleHostRadio(radio);
}

}  // namespace

DialogView::DialogView(Desktop& owner, QWidget* parent) : QDialog(parent), desktop(owner) {
  setObjectName(QStringLiteral("dialog"));
  setModal(true);
  dialog = desktop.UI().FrontDialog();
  Build();
  Sync();
}

// The controls outlive this part of the dialog: one that loses the focus as it goes would
// call back into it.
DialogView::~DialogView() {
  for (auto& [name, control] : fields) disconnect(control, nullptr, this, nullptr);
}

void DialogView::Build() {
  if (!dialog) return;
  if (IControlView* top = dialog->GetDialogPanel()) setFixedSize(ToQt(top->GetFrame()).size());
  std::vector<host::FieldInfo> all = desktop.UI().DialogFields();
  // Created in the resource's order, which is the order Tab takes them in.
  for (const host::FieldInfo& field : all) {
    std::string name = field.name;
    QString label = Q(field.label);
    QWidget* control = nullptr;
    if (field.kind == Kind::kText || field.kind == Kind::kReal || field.kind == Kind::kPageRange) {
      auto* edit = new QLineEdit(this);
      connect(edit, &QLineEdit::editingFinished, this, [this, edit, name] {
        if (!syncing && edit->isModified()) {
          edit->setModified(false);
          Set(name, edit->text().toStdString());
        }
      });
      control = edit;
    } else if (field.kind == Kind::kDropDown) {
      auto* box = new QComboBox(this);
      connect(box, &QComboBox::activated, this,
              [this, box, name](int index) { Set(name, box->itemText(index).toStdString()); });
      control = box;
    } else if (field.kind == Kind::kCheckBox) {
      auto* check = new QCheckBox(label, this);
      connect(check, &QCheckBox::clicked, this, [this, name] { Set(name, ""); });
      control = check;
    } else if (field.kind == Kind::kRadio) {
      // Marked before anything about it is told (its text), which makes a screen reader ask
      // for it: without the mark Qt would say that this is a check box.
      static const bool told = [] {
        QAccessible::installFactory(&HostRadioAccessible);
        return true;
      }();
      (void)told;
      auto* radio = new QRadioButton();
      radio->setProperty(kHostRadio, true);
      radio->setText(label);
      radio->setParent(this);
      // The host decides which of a group is on; Qt's own exclusivity would guess.
      radio->setAutoExclusive(false);
      connect(radio, &QRadioButton::clicked, this, [this, name] { Set(name, "on"); });
      control = radio;
    } else if (field.kind == Kind::kButton) {
      auto* button = new QPushButton(label, this);
      bool ok = field.id == kDialogOKWidgetID;
      button->setAutoDefault(false);
      button->setDefault(ok);
      if (ok)
        connect(button, &QPushButton::clicked, this, [this] { Finish(true); });
      else if (field.id == kDialogCancelWidgetID)
        connect(button, &QPushButton::clicked, this, [this] { Finish(false); });
      else
        connect(button, &QPushButton::clicked, this, [this, name] { Press(name); });
      control = button;
    } else if (field.kind == Kind::kStatic && field.text.size() > kLongText &&
               ToQt(field.frame).height() >= 2 * fontMetrics().height()) {
      // A label lays its whole text out at each size asked (a page summary of a million
      // pages took 14 s to open); this view lays out only the lines in sight.
      auto* text = new QPlainTextEdit(this);
      text->setReadOnly(true);
      text->setFrameShape(QFrame::NoFrame);
      text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      text->setFocusPolicy(Qt::NoFocus);
      text->viewport()->setBackgroundRole(QPalette::Window);
      text->setAccessibleName(label.isEmpty() ? Q(FirstLine(field.text)) : label);
      control = text;
    } else if (field.kind == Kind::kStatic) {
      auto* text = new QLabel(this);
      // A frame taller than two lines holds a paragraph, which scrolls when it is longer than
      // its frame: the last lines are read, not cut.
      if (ToQt(field.frame).height() >= 2 * text->fontMetrics().height()) {
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* area = new QScrollArea(this);
        area->setObjectName(Q(name + "-scroll"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setGeometry(ToQt(field.frame));
        area->setWidget(text);
        area->setFocusPolicy(Qt::NoFocus);
        fields[name] = text;
        text->setObjectName(Q(name));
        // Without a label the text itself is read out, not the resource's name for it.
        if (!label.isEmpty()) text->setAccessibleName(label);
        scrolled[name] = area;
        continue;
      }
      control = text;
    } else {
      continue;
    }
    control->setObjectName(Q(name));
    control->setGeometry(ToQt(field.frame));
    if (TakesLabelAtLeft(field)) {
      auto* caption = new QLabel(label, this);
      caption->setObjectName(Q(name + "-label"));
      caption->setGeometry(LabelFrame(field, all));
      caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      caption->setBuddy(control);
      fields[name + "-label"] = caption;
    }
    // A static text without a label is read as the text it shows.
    if (!label.isEmpty())
      control->setAccessibleName(label);
    else if (field.kind != Kind::kStatic)
      control->setAccessibleName(Q(name));
    fields[name] = control;
  }
  // A field without a label of its own, after a static text or a radio button, is read by what
  // stands before it (a page range after its radio button "Range:").
  for (size_t i = 1; i < all.size(); ++i) {
    const host::FieldInfo& before = all[i - 1];
    bool entry =
        all[i].kind == Kind::kText || all[i].kind == Kind::kReal || all[i].kind == Kind::kPageRange;
    if (!entry || !all[i].label.empty()) continue;
    QWidget* field = Field(all[i].name);
    if (!field) continue;
    if (before.kind == Kind::kStatic) {
      if (auto* caption = qobject_cast<QLabel*>(Field(before.name))) {
        caption->setBuddy(field);
        field->setAccessibleName(Q(before.text));
      }
    } else if (before.kind == Kind::kRadio && !before.label.empty()) {
      field->setAccessibleName(Q(before.label));
    }
  }
}

// The first field in Tab order takes the focus, as a person starts at the top.
void DialogView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A modal dialog takes the input at once, once its window is up.
  QTimer::singleShot(0, this, [this] { activateWindow(); });
  if (focusWidget()) return;
  for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain())
    if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(this)) {
      next->setFocus(Qt::TabFocusReason);
      if (auto* edit = qobject_cast<QLineEdit*>(next)) edit->selectAll();
      return;
    }
}

QWidget* DialogView::Field(const std::string& name) const {
  auto found = fields.find(name);
  return found == fields.end() ? nullptr : found->second;
}

void DialogView::Sync() {
  if (!desktop.Running()) return;
  if (desktop.UI().FrontDialog() != dialog) {
    dialog = nullptr;
    return;
  }
  syncing = true;
  if (auto info = desktop.UI().Dialog()) setWindowTitle(Q(info->title));
  for (const host::FieldInfo& field : desktop.UI().DialogFields()) {
    QWidget* control = Field(field.name);
    if (!control) continue;
    control->setEnabled(field.enabled);
    auto area = scrolled.find(field.name);
    (area == scrolled.end() ? control : area->second)->setVisible(field.visible);
    if (QWidget* caption = Field(field.name + "-label")) {
      caption->setEnabled(field.enabled);
      caption->setVisible(field.visible);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      // What the person is typing stays until it is finished.
      if (!edit->isModified() && edit->text() != Q(field.text)) edit->setText(Q(field.text));
    } else if (auto* box = qobject_cast<QComboBox*>(control)) {
      QStringList items;
      for (const std::string& item : field.items) items << Q(item);
      QStringList shown;
      for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
      if (items != shown) {
        box->clear();
        box->addItems(items);
      }
      box->setCurrentIndex(field.selectedIndex);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
      check->setTristate(field.state == 1);
      check->setCheckState(field.state == 2   ? Qt::Checked
                           : field.state == 1 ? Qt::PartiallyChecked
                                              : Qt::Unchecked);
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
      radio->setChecked(field.state == 2);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
      if (!field.label.empty()) button->setText(Q(field.label));
    } else if (auto* text = qobject_cast<QLabel*>(control)) {
      text->setText(Q(field.text));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
      // Compared as the host keeps it: reading a long text back out of the view costs a copy.
      if (std::string& shown = longTexts[field.name]; shown != field.text) {
        shown = field.text;
        plain->setPlainText(Q(field.text));
      }
    }
  }
  syncing = false;
}

void DialogView::Set(const std::string& field, const std::string& value) {
  if (!desktop.Running() || desktop.UI().FrontDialog() != dialog) return;
  desktop.Done(desktop.UI().SetDialogField(field, value));
}

// A field still being typed in counts, as it would when a button takes the focus.
void DialogView::TakeTyping() {
  for (auto& [name, control] : fields)
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit && edit->isModified()) {
      edit->setModified(false);
      Set(name, edit->text().toStdString());
      if (desktop.UI().FrontDialog() != dialog) return;
    }
}

void DialogView::Press(const std::string& field) {
  if (!desktop.Running() || desktop.UI().FrontDialog() != dialog) return;
  TakeTyping();
  desktop.Done(desktop.UI().PressDialogButton(field));
}

void DialogView::accept() { Finish(true); }
void DialogView::reject() { Finish(false); }

void DialogView::Finish(bool ok) {
  if (desktop.Running() && desktop.UI().FrontDialog() == dialog && dialog) {
    if (ok) TakeTyping();
    host::OKResult closed =
        ok ? desktop.UI().PressOK() : host::OKResult(desktop.UI().PressCancel());
    if (!closed) desktop.Refused(closed.message);
    if (desktop.UI().FrontDialog() == dialog) {
      // Still open: the controller refused a field, which takes the focus.
      desktop.Changed();
      if (QWidget* control = Field(closed.refusedName)) {
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
      }
      return;
    }
  }
  dialog = nullptr;
  QDialog::done(ok ? QDialog::Accepted : QDialog::Rejected);
  // The input goes back to the window the dialog came from.
  if (QWidget* owner = parentWidget()) owner->window()->activateWindow();
  desktop.Changed();
}

}  // namespace kestrum::desktop
