// Dialogs: the manager on the application, the dialog and its window, the host's controller and
// observers, the held command sequence and the window options.
#include <kestrum/Dialogs.h>

#include "ui/UIIDs.h"
#include "ui/UIPrivate.h"

using kestrum::host::CurrentUI;
using kestrum::host::DialogRecord;
using kestrum::host::NodeOf;
using kestrum::host::RecordCall;
using kestrum::host::UISubsystem;
using kestrum::host::WidgetNode;

namespace {

// Null when the part has no node or its node points to no dialog, so callers test the result
// before using it.
DialogRecord* RecordOf(const IQdUnknown* part) {
  WidgetNode* node = NodeOf(part);
  return node ? node->dialog : nullptr;
}

IActiveContext* Context() {
  UISubsystem* ui = CurrentUI();
  return ui ? ui->State().Context() : nullptr;
}

// The widget of the dialog (or of panel) as iid, AddRef'd.
IQdUnknown* QueryDialogWidget(const IQdUnknown* dialog, WidgetID widget, IPanelControlData* panel,
                              QdIID iid) {
  // Declared outside the if block because panel then points at what it holds; the reference has to
  // last until the widget has been found.
  QdRef<IPanelControlData> own;
  if (!panel) {
    own = Query<IPanelControlData>(dialog);
    panel = own.get();
  }
  IControlView* view = panel ? panel->FindWidget(widget) : nullptr;
  return view ? view->QueryInterface(iid) : nullptr;
}

// Takes over the reference that QueryInterface returned, so it is dropped when the QdRef goes. A
// missing panel, widget or interface gives an empty QdRef, which the controller and observer
// methods test for.
template <class I>
QdRef<I> DialogWidget(const IQdUnknown* dialog, WidgetID widget, IPanelControlData* panel) {
  return QdRef<I>::AdoptUnknown(QueryDialogWidget(dialog, widget, panel, I::kDefaultIID));
}

class DialogImpl final : public CQdUnknown<IDialog, IWindow> {
 public:
  using CQdUnknown::CQdUnknown;
  // The view comes from Boss::Get, whose results this code uses without a matching release, so the
  // caller gets a borrowed pointer.
  IControlView* GetDialogPanel() const override {
    kestrum::host::Boss* boss = kestrum::host::Boss::From(Self());
    return boss ? boss->Get<IControlView>() : nullptr;
  }
  // The UI state does the opening and receives the owner view. Without a UI or a dialog record the
  // call does nothing.
  void Open(IControlView* owner, bool16) override {
    UISubsystem* ui = CurrentUI();
    if (DialogRecord* record = RecordOf(Self()); record && ui)
      ui->State().OpenDialog(record, owner);
  }
  // Passes false, the same outcome that the Cancel button reports through CDialogObserver, so
  // closing the window does not count as OK.
  void Close() override {
    UISubsystem* ui = CurrentUI();
    if (DialogRecord* record = RecordOf(Self()); record && ui)
      ui->State().CloseDialog(record, false);
  }
  bool16 IsOpen() const override {
    DialogRecord* record = RecordOf(Self());
    return record && record->open;
  }
  void SetTitle(const QdString& value) override {
    title = value;
    RecordCall("IWindow::SetTitle", {{"title", value.GetDisplayString()}});
  }
  // Until the opener names the window, it shows the dialog's name.
  QdString GetTitle() const override {
    DialogRecord* record = RecordOf(Self());
    // Setting an empty title brings the record's name back. Without a record the stored title is
    // returned even when it is empty.
    return title.IsEmpty() && record ? QdString(record->name) : title;
  }

  // The class has two interface bases, so the cast settles that it is seen as an IQdUnknown
  // through IDialog. The lookups of its record and boss go through here.
  const IQdUnknown* Self() const { return static_cast<const IDialog*>(this); }

 private:
  QdString title;
};

class DialogManager final : public CQdUnknown<IDialogManager> {
 public:
  using CQdUnknown::CQdUnknown;
  IDialog* CreateNewDialog(const ResourceSpec& spec, const int32& kind, int32 windowStyle,
                           bool16 movable, bool16 floating) override {
    UISubsystem* ui = CurrentUI();
    return ui ? ui->State().CreateDialog(spec, kind, windowStyle, movable, floating) : nullptr;
  }
};

// One sequence held open across several presses of a dialog's button.
class DialogCommandSequence final : public CQdUnknown<IDialogCommandSequence> {
 public:
  using CQdUnknown::CQdUnknown;
  // A sequence that nobody ended is aborted with the object, not committed.
  ~DialogCommandSequence() override {
    if (open) CmdUtils::AbortCommandSequence(std::exchange(open, nullptr));
  }
  ICommandSequence* GetOpenSequence() const override { return open; }
  void SetSequenceKind(int32 value) override { kind = value; }
  void OpenSequence(const QdString& name) override {
    // Recorded before the test below, so a second call shows up with nested true although it
    // starts nothing and leaves the first sequence and its name in place.
    RecordCall("IDialogCommandSequence::OpenSequence",
               {{"name", name.GetDisplayString()}, {"kind", kind}, {"nested", open != nullptr}});
    if (open) return;
    // This can give null. open then stays null, no name is set, and a later OpenSequence tries
    // again.
    open = CmdUtils::BeginCommandSequence();
    if (open) open->SetName(name);
  }
  void MarkStep() override { RecordCall("IDialogCommandSequence::MarkStep"); }
  void EndSequence() override {
    // Ending with nothing open is ignored and leaves no record, so a caller may end or abandon
    // without asking first.
    if (!open) return;
    RecordCall("IDialogCommandSequence::EndSequence");
    // The exchange clears open before the sequence is ended, so code that runs during the call and
    // comes back here finds nothing open and cannot end it twice.
    CmdUtils::EndCommandSequence(std::exchange(open, nullptr));
  }
  void AbandonSequence() override {
    if (!open) return;
    RecordCall("IDialogCommandSequence::AbandonSequence");
    CmdUtils::AbortCommandSequence(std::exchange(open, nullptr));
  }

 private:
  // Non-null while a sequence is held, which is what the methods above test. GetOpenSequence lends
  // it out; ending or aborting it stays with this class.
  ICommandSequence* open = nullptr;
  int32 kind = 0;
};

class DialogWindowOptions final : public CQdUnknown<IDialogWindowOptions> {
 public:
  using CQdUnknown::CQdUnknown;
  void SetWindowOption(int32 value) override {
    option = value;
    RecordCall("IDialogWindowOptions::SetWindowOption", {{"option", value}});
  }
  int32 GetWindowOption() const override { return option; }

 private:
  int32 option = 0;
};

}  // namespace

// ---- CDialogController ----------------------------------------------------------------------

CDialogController::CDialogController(IQdUnknown* boss) : CQdUnknown(boss) {}
CDialogController::~CDialogController() = default;

void CDialogController::InitializeDialogFields(IActiveContext*) {}

// Number fields must hold a number within their range; a value left as shown always passes.
WidgetID CDialogController::ValidateDialogFields(IActiveContext*) {
  // Doubles as the result and as the sign that a field has already failed, so kInvalidWidgetID at
  // the end means that the fields passed.
  WidgetID bad = kInvalidWidgetID;
  IRealNumberControlData* badField = nullptr;
  // The callback cannot stop the walk, so after the first failure it returns at once for the
  // remaining nodes. The first bad field in walk order wins. A disabled field is skipped by its
  // own flag; its ancestors are not looked at.
  kestrum::host::Walk(NodeOf(this), [&](WidgetNode* node) {
    if (bad != kInvalidWidgetID || !node->enabled) return;
    auto* field = node->boss->Get<IRealNumberControlData>();
    if (!field) return;
    bool16 outOfRange = kFalse;
    field->GetValue(nullptr, &outOfRange);
    if (outOfRange) bad = node->id, badField = field;
  });
  // Raised after the walk, so three bad fields give one alert, about the first of them.
  if (badField) CAlert::WarningAlert(kestrum::host::NumberFieldRefusal(badField));
  return bad;
}

// Empty default. ApplyDialog records the call and then comes here, so this is the place for a
// derived controller to take over the values.
void CDialogController::ApplyDialogFields(IActiveContext*, const WidgetID&) {}
void CDialogController::ResetDialogFields(IActiveContext*) {}
void CDialogController::CancelDialog() {}

WidgetID CDialogController::ValidateDialog() {
  WidgetID bad = ValidateDialogFields(Context());
  RecordCall("IDialogController::ValidateDialog", {{"result", bad}});
  // Leaves the outcome for UISubsystem::PressOK, with the record that says whose outcome it is. A
  // dialog that passes stores kInvalidWidgetID, which wipes out an earlier refusal.
  if (UISubsystem* ui = CurrentUI()) {
    ui->State().validated = RecordOf(this);
    ui->State().refusedField = bad;
  }
  return bad;
}

void CDialogController::ApplyDialog(const WidgetID& widget) {
  RecordCall("IDialogController::ApplyDialog", {{"widget", widget}});
  ApplyDialogFields(Context(), widget);
}

// Gives an empty name when the controller belongs to no dialog.
void CDialogController::GetName(QdString& name) const {
  DialogRecord* record = RecordOf(this);
  name = QdString(record ? record->name : std::string());
}

IControlView* CDialogController::GetOwner() const {
  DialogRecord* record = RecordOf(this);
  return record ? record->owner : nullptr;
}

void CDialogController::SetTextControlData(const WidgetID& widget, const QdString& text,
                                           IPanelControlData* panel, bool16 invalidate,
                                           bool16 notify) {
  // A widget that is missing or holds no text is passed over without a report; the getter below
  // answers with an empty string in the same case. The other setters here behave alike.
  if (auto field = DialogWidget<ITextControlData>(this, widget, panel))
    field->SetString(text, invalidate, notify, kFalse);
}

QdString CDialogController::GetTextControlData(const WidgetID& widget,
                                               IPanelControlData* panel) const {
  auto field = DialogWidget<ITextControlData>(this, widget, panel);
  return field ? field->GetString() : QdString();
}

// The flag knows two states, so kMixed cannot be set through this call, while
// GetTriStateControlData passes on whatever state the field reports.
void CDialogController::SetTriStateControlData(const WidgetID& widget, bool16 selected,
                                               IPanelControlData* panel, bool16 invalidate,
                                               bool16 notify) {
  if (auto field = DialogWidget<ITriStateControlData>(this, widget, panel))
    field->SetState(selected ? ITriStateControlData::kSelected : ITriStateControlData::kUnselected,
                    invalidate, notify);
}

int32 CDialogController::GetTriStateControlData(const WidgetID& widget,
                                                IPanelControlData* panel) const {
  auto field = DialogWidget<ITriStateControlData>(this, widget, panel);
  return field ? field->GetState() : ITriStateControlData::kUnselected;
}

void CDialogController::SetTextValue(const WidgetID& widget, const QdReal& value,
                                     IPanelControlData* panel, bool16 invalidate, bool16 notify) {
  if (auto field = DialogWidget<IRealNumberControlData>(this, widget, panel))
    field->SetValue(value, invalidate, notify);
}

QdReal CDialogController::GetTextValue(const WidgetID& widget, bool16* blank, bool16* outOfRange,
                                       IPanelControlData* panel) const {
  auto field = DialogWidget<IRealNumberControlData>(this, widget, panel);
  if (field) return field->GetValue(blank, outOfRange);
  // A missing field is reported as blank and out of range at once, so that a caller who reads the
  // flags does not take the 0 for a typed number. Either pointer may be null.
  if (blank) *blank = kTrue;
  if (outOfRange) *outOfRange = kTrue;
  return 0;
}

IStringListControlData* CDialogController::QueryListControlDataInterface(
    const WidgetID& widget, IPanelControlData* panel) const {
  // release() lets go of the pointer without dropping its reference, so the caller owns that
  // reference and has to release it. The result is null when there is no such list.
  return DialogWidget<IStringListControlData>(this, widget, panel).release();
}

// ---- Observers ------------------------------------------------------------------------------

AbstractDialogObserver::AbstractDialogObserver(IQdUnknown* boss) : CObserver(boss) {}
AbstractDialogObserver::~AbstractDialogObserver() = default;

// The subject files this observer under the protocol and GetAttachIID(), so DetachFromWidget must
// be given the same widget and protocol to undo it. A widget without a subject is ignored.
void AbstractDialogObserver::AttachToWidget(const WidgetID& widget, const QdIID& protocol,
                                            IPanelControlData* panel) {
  if (auto subject = DialogWidget<ISubject>(this, widget, panel))
    subject->AttachObserver(this, protocol, GetAttachIID());
}

void AbstractDialogObserver::DetachFromWidget(const WidgetID& widget, const QdIID& protocol,
                                              IPanelControlData* panel) {
  if (auto subject = DialogWidget<ISubject>(this, widget, panel))
    subject->DetachObserver(this, protocol, GetAttachIID());
}

// The flag goes to the UI state unchanged: kTrue after OK, kFalse after Cancel. An observer
// outside a dialog has no record, and nothing is closed.
void AbstractDialogObserver::CloseDialog(bool16 ok) {
  UISubsystem* ui = CurrentUI();
  if (DialogRecord* record = RecordOf(this); record && ui) ui->State().CloseDialog(record, ok);
}

void AbstractDialogObserver::FireOffEndDialogCmd() {
  RecordCall("AbstractDialogObserver::FireOffEndDialogCmd");
}

CDialogObserver::CDialogObserver(IQdUnknown* boss) : AbstractDialogObserver(boss) {}
CDialogObserver::~CDialogObserver() = default;

// AutoDetach must name the same two widgets and the same protocol. A derived observer that
// attaches to more widgets has to call this as well, or OK and Cancel stop reaching Update.
void CDialogObserver::AutoAttach() {
  AttachToWidget(kDialogOKWidgetID, IButtonControlData::kDefaultIID);
  AttachToWidget(kDialogCancelWidgetID, IButtonControlData::kDefaultIID);
}

void CDialogObserver::AutoDetach() {
  DetachFromWidget(kDialogOKWidgetID, IButtonControlData::kDefaultIID);
  DetachFromWidget(kDialogCancelWidgetID, IButtonControlData::kDefaultIID);
}

void CDialogObserver::Update(const ClassID& change, ISubject* subject, const QdIID&, void*) {
  if (change != kButtonPressedMessage) return;
  // The subject is the widget that was pressed, so its view tells which button it was. The
  // controller further down is asked of this observer's own boss instead.
  auto view = Query<IControlView>(subject);
  if (!view) return;
  WidgetID widget = view->GetWidgetID();
  auto controller = Query<IDialogController>(this);
  if (widget == kDialogOKWidgetID) {
    // A field at fault keeps the dialog open; its controller has told the user why.
    if (controller && controller->ValidateDialog() != kInvalidWidgetID) return;
    // Runs after validation and before the dialog closes, so the fields can be read while the
    // dialog is still open. Without a controller, OK goes straight to closing.
    if (controller) controller->ApplyDialog(kDialogOKWidgetID);
    CloseDialog(kTrue);
    FireOffEndDialogCmd();
  } else if (widget == kDialogCancelWidgetID) {
    // Cancel neither validates nor applies, so a field with a bad value cannot hold the dialog
    // open, and FireOffEndDialogCmd is left to the OK path.
    if (controller) controller->CancelDialog();
    CloseDialog(kFalse);
  }
}

namespace kestrum::host {

void RegisterDialogImplementations(ObjectModel& objects) {
  objects.RegisterHostImplementation<DialogImpl>(kDialogImpl);
  objects.RegisterHostImplementation<DialogManager>(kDialogManagerImpl);
  objects.RegisterHostImplementation<CDialogController>(kCDialogControllerImpl);
  objects.RegisterHostImplementation<CDialogObserver>(kCDialogObserverImpl);
  objects.RegisterHostImplementation<DialogCommandSequence>(kDialogCommandSequenceImpl);
  objects.RegisterHostImplementation<DialogWindowOptions>(kDialogWindowOptionsImpl);
}

}  // namespace kestrum::host
