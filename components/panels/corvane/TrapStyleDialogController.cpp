/*
 * Fills, checks and stores the fields of one dialog that serves the New, Edit and Duplicate modes.
 * Small tables pair each setting's widget with its getter and setter, and both filling and storing
 * walk them. InitializeDialogFields picks the style to show and keeps its reference in styleRef,
 * which the Edit paths of the other two methods depend on, so it has to run first. Storing gathers
 * the fields into the ITrapStyleData on the dialog's own object, then changes the active style
 * table inside one command sequence.
 */
#include "TrapStyleDialogController.h"

#include <kestrum/Alerts.h>
#include <kestrum/Commands.h>
#include <kestrum/TrapStyles.h>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

namespace {

using TrapStylePanelUtils::QueryWidget;
using TrapStylePanelUtils::TrapStyleDialogMode;

// The number fields in widget order, each with the setting it carries.
struct RealField {
  WidgetID widget;
  QdReal (ITrapStyleData::*get)() const;
  void (ITrapStyleData::*set)(QdReal);
};
// A row added here is both shown by InitializeDialogFields and stored by ApplyDialogFields. Getter
// and setter must belong to the same setting, or an untouched dialog would move values between
// settings on OK.
constexpr RealField kRealFields[] = {
    {kTrapStyleReal3WidgetID, &ITrapStyleData::GetReal3, &ITrapStyleData::SetReal3},
    {kTrapStyleReal1WidgetID, &ITrapStyleData::GetReal1, &ITrapStyleData::SetReal1},
    {kTrapStyleReal2WidgetID, &ITrapStyleData::GetReal2, &ITrapStyleData::SetReal2},
    {kTrapStyleReal4WidgetID, &ITrapStyleData::GetReal4, &ITrapStyleData::SetReal4},
    {kTrapStyleReal5WidgetID, &ITrapStyleData::GetReal5, &ITrapStyleData::SetReal5},
    {kTrapStyleReal6WidgetID, &ITrapStyleData::GetReal6, &ITrapStyleData::SetReal6},
    {kTrapStyleReal7WidgetID, &ITrapStyleData::GetReal7, &ITrapStyleData::SetReal7},
};

// Drop-downs and check boxes: an int32 setting each.
struct IntField {
  WidgetID widget;
  int32 (ITrapStyleData::*get)() const;
  void (ITrapStyleData::*set)(int32);
};
// The stored number is the item's index in the drop-down, so reordering a drop-down's items
// changes what existing styles mean.
constexpr IntField kChoiceFields[] = {
    {kTrapStyleChoice1WidgetID, &ITrapStyleData::GetChoice1, &ITrapStyleData::SetChoice1},
    {kTrapStyleChoice2WidgetID, &ITrapStyleData::GetChoice2, &ITrapStyleData::SetChoice2},
    {kTrapStyleChoice3WidgetID, &ITrapStyleData::GetChoice3, &ITrapStyleData::SetChoice3},
};
constexpr IntField kFlagFields[] = {
    {kTrapStyleFlag1WidgetID, &ITrapStyleData::GetFlag1, &ITrapStyleData::SetFlag1},
    {kTrapStyleFlag2WidgetID, &ITrapStyleData::GetFlag2, &ITrapStyleData::SetFlag2},
    {kTrapStyleFlag3WidgetID, &ITrapStyleData::GetFlag3, &ITrapStyleData::SetFlag3},
    {kTrapStyleFlag4WidgetID, &ITrapStyleData::GetFlag4, &ITrapStyleData::SetFlag4},
};

}  // namespace

TrapStyleDialogController::TrapStyleDialogController(IQdUnknown* boss) : CDialogController(boss) {}

TrapStyleDialogController::~TrapStyleDialogController() = default;

// Reads the mode afresh from the dialog's object on each call; 0 stands in when the mode interface
// is absent.
TrapStyleDialogMode TrapStyleDialogController::GetMode() const {
  auto mode = Query<ITrapStyleDialogMode>(this);
  return static_cast<TrapStyleDialogMode>(mode ? mode->GetMode() : 0);
}

void TrapStyleDialogController::InitializeDialogFields(IActiveContext*) {
  // Forgets the style of an earlier run. New mode leaves the reference null, and ApplyDialogFields
  // tests its UID before reading a stored name through it.
  styleRef = UIDRef::gNull;

  auto nameLabel = QueryWidget<IControlView>(this, kTrapStyleNameLabelWidgetID);
  auto nameField = QueryWidget<IControlView>(this, kTrapStyleNameWidgetID);
  // Enabled before any early return, because editing a style with a locked name disables both
  // further down.
  if (nameLabel) nameLabel->Enable(kTrue, kTrue);
  if (nameField) nameField->Enable(kTrue, kTrue);

  auto table = Adopt(TrapStylePanelUtils::QueryActiveTrapStyleTable());
  if (!table) return;
  const TrapStyleDialogMode mode = GetMode();

  QdRef<ITrapStyleData> shown;
  if (mode == TrapStyleDialogMode::kNew) {
    // New mode borrows the dialog's own data object, the one ApplyDialogFields later fills, and
    // starts it from the table's default style. Clearing the copied name makes the code below ask
    // the table for a fresh one.
    shown = Query<ITrapStyleData>(this);
    if (shown) {
      auto defaultStyle = Instantiate<ITrapStyleData>(table->GetDefaultStyleRef());
      shown->CopyFrom(defaultStyle.get());
      shown->SetName(QdString());
    }
  } else if (mode == TrapStyleDialogMode::kEdit || mode == TrapStyleDialogMode::kDuplicate) {
    std::vector<QdString> names;
    TrapStylePanelUtils::GetPanelStyleNames(GetOwner(), names, kTrue);
    // Without a selected style there is nothing to show; the fields keep what they have.
    if (names.empty()) return;
    // With several styles selected, the first name alone is used.
    styleRef = table->GetStyleRef(table->FindStyleByName(names.front()));
    shown = Instantiate<ITrapStyleData>(styleRef);
  } else {
    return;
  }
  if (!shown) return;

  QdString name = shown->GetName();
  if (mode == TrapStyleDialogMode::kNew) {
    if (name.IsEmpty()) name = table->MakeUniqueName(QdString());
  } else if (mode == TrapStyleDialogMode::kEdit) {
    // Disabling the field also steers ApplyDialogFields, which takes the typed name only from an
    // enabled field.
    auto lock = Instantiate<ITrapStyleNameLock>(styleRef);
    if (lock && lock->IsNameLocked()) {
      if (nameLabel) nameLabel->Disable(kTrue);
      if (nameField) nameField->Disable(kTrue);
    }
  } else {
    // A duplicate starts from its source's name, made unique, so that pressing OK at once does not
    // run into the check for taken names.
    name = table->MakeUniqueName(name);
  }

  SetTextControlData(kTrapStyleNameWidgetID, name, nullptr, kTrue, kTrue);
  for (const RealField& field : kRealFields)
    SetTextValue(field.widget, (shown.get()->*field.get)(), nullptr, kTrue, kTrue);
  for (const IntField& field : kChoiceFields) {
    if (auto choice = QueryWidget<IDropDownSelection>(this, field.widget))
      choice->SelectIndex((shown.get()->*field.get)(), kTrue, kTrue);
  }
  for (const IntField& field : kFlagFields) {
    // Only the value 1 shows as on; ApplyDialogFields writes back 1 or 0.
    const bool16 on = (shown.get()->*field.get)() == 1 ? kTrue : kFalse;
    SetTriStateControlData(field.widget, on, nullptr, kTrue, kTrue);
  }
}

// Checks the name first and the number fields, through the base class, only once the name is
// accepted. A refused name raises a warning and returns the name field's ID.
WidgetID TrapStyleDialogController::ValidateDialogFields(IActiveContext* context) {
  const QdString text = GetTextControlData(kTrapStyleNameWidgetID);
  auto table = Adopt(TrapStylePanelUtils::QueryActiveTrapStyleTable());
  const TrapStyleDialogMode mode = GetMode();

  QdString storedName;
  if (mode == TrapStyleDialogMode::kEdit) {
    if (auto stored = Instantiate<ITrapStyleData>(styleRef)) {
      storedName = stored->GetName();
      // The field shows a translatable name translated; compare like with like.
      if (storedName.IsTranslatable() && !storedName.HasTranslated()) storedName.Translate();
    }
  }

  const char* messageKey = nullptr;
  // The look-up gives -1 for an unknown name. Without a table no name counts as taken.
  const bool taken = table && table->FindStyleByName(text) != -1;
  if (text.IsNull()) {
    messageKey = "kEmptyStyleName";
  } else if (mode == TrapStyleDialogMode::kNew || mode == TrapStyleDialogMode::kDuplicate) {
    if (taken) messageKey = "kDuplicateStyleName";
  } else if (mode == TrapStyleDialogMode::kEdit) {
    // An unchanged name is the style's own. The field holds a translatable name as given, so
    // it is compared as the user reads it.
    QdString shown = text;
    if (shown.IsTranslatable() && !shown.HasTranslated()) shown.Translate();
    // Both conditions are needed. Editing "Basic" and keeping its name finds "Basic" in the table,
    // so taken is true, but the names are equal and it passes. Changing it to an existing "Wide"
    // differs and is taken, so it is refused.
    if (shown != storedName && taken) messageKey = "kDuplicateStyleName";
  }
  if (!messageKey) {
    // With an acceptable name, the number fields must still hold numbers within their
    // ranges; a dialog of no mode shows and stores no settings, so only its name counts.
    const bool storesSettings = mode == TrapStyleDialogMode::kNew ||
                                mode == TrapStyleDialogMode::kEdit ||
                                mode == TrapStyleDialogMode::kDuplicate;
    return storesSettings ? CDialogController::ValidateDialogFields(context) : kInvalidWidgetID;
  }

  QdString message(messageKey);
  message.Translate();
  CAlert::WarningAlert(message);
  return kTrapStyleNameWidgetID;
}

void TrapStyleDialogController::ApplyDialogFields(IActiveContext*, const WidgetID&) {
  auto scratch = Query<ITrapStyleData>(this);
  KS_CHECK_OR_RETURN(scratch);

  auto panelData = Query<IPanelControlData>(this);
  IControlView* nameField =
      panelData ? panelData->FindWidget(kTrapStyleNameWidgetID, IPanelControlData::kMaxSearchDepth)
                : nullptr;
  // The enabled state set by InitializeDialogFields tells a typed name from a locked one.
  if (nameField && nameField->IsEnabled()) {
    scratch->SetName(GetTextControlData(kTrapStyleNameWidgetID));
  } else if (styleRef.GetUID() != kInvalidUID) {
    // A locked name stays as stored, whatever the disabled field displays.
    if (auto stored = Instantiate<ITrapStyleData>(styleRef)) scratch->SetName(stored->GetName());
  }
  for (const RealField& field : kRealFields)
    (scratch.get()->*field.set)(GetTextValue(field.widget, nullptr, nullptr));
  for (const IntField& field : kChoiceFields) {
    // A drop-down that cannot be found stores index 0.
    auto choice = QueryWidget<IDropDownSelection>(this, field.widget);
    (scratch.get()->*field.set)(choice ? choice->GetSelectedIndex() : 0);
  }
  for (const IntField& field : kFlagFields) {
    const bool on = GetTriStateControlData(field.widget) == ITriStateControlData::kSelected;
    (scratch.get()->*field.set)(on ? 1 : 0);
  }

  const TrapStyleDialogMode mode = GetMode();
  ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
  if (const char* name = TrapStylePanelUtils::TrapStyleSequenceName(mode); name && sequence)
    sequence->SetName(QdString(name));

  auto table = Adopt(TrapStylePanelUtils::QueryActiveTrapStyleTable());
  // Without a table there is nothing to change; the sequence still ends below.
  ErrorCode error = kSuccess;
  // CreateStyle gets only the name, so the new style is then looked up by that name and given the
  // gathered settings. If creation fails the replacement is skipped, and the creation's error is
  // the one reported.
  if (table && (mode == TrapStyleDialogMode::kNew || mode == TrapStyleDialogMode::kDuplicate)) {
    const QdString name = scratch->GetName();
    error = table->CreateStyle(name, 0, 0, kFalse);
    if (error == kSuccess)
      error = table->ReplaceStyleData(table->FindStyleByName(name), scratch.get(), 0, kFalse,
                                      kFalse, kFalse);
  } else if (table && mode == TrapStyleDialogMode::kEdit) {
    // Found by UID, since the gathered name may be a new one that the table does not know yet.
    error = table->ReplaceStyleData(table->FindStyleByUID(styleRef.GetUID()), scratch.get(), 0,
                                    kFalse, kFalse, kFalse);
  }
  // The error is set before the sequence ends, so that the host takes the whole step back,
  // including a style created just before its settings failed to go in.
  if (error != kSuccess) ErrorUtils::QdSetGlobalErrorCode(error, nullptr, nullptr, nullptr);
  CmdUtils::EndCommandSequence(sequence);
}
