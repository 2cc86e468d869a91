// What a user does with the front dialog: reads and sets its fields, presses its buttons.
#include "ui/UIIDs.h"
#include "ui/UIPrivate.h"
#include "ui/UISubsystem.h"

namespace kestrum::host {

// ---- Dialogs --------------------------------------------------------------------------------

bool UISubsystem::IsDialogOpen() const { return d->FrontDialog() != nullptr; }

IDialog* UISubsystem::FrontDialog() const {
  DialogRecord* front = d->FrontDialog();
  return front ? front->boss->Get<IDialog>() : nullptr;
}

// Empty when no dialog is open. Otherwise it is a copy taken now, which does not follow later
// changes to the dialog.
std::optional<DialogInfo> UISubsystem::Dialog() const {
  DialogRecord* front = d->FrontDialog();
  if (!front) return std::nullopt;
  DialogInfo info;
  info.plugIn = front->plugIn;
  info.view = front->view;
  info.name = Display(front->name);
  auto* window = front->boss->Get<IWindow>();
  // The window's own title can already fall back to the dialog's name; the name is used here for a
  // boss that has no window at all.
  info.title = window ? window->GetTitle().GetDisplayString() : info.name;
  info.modal = front->kind == IDialog::kMovableModal;
  WidgetNode* owner = NodeOf(front->owner);
  info.owner = owner ? owner->id : kInvalidWidgetID;
  return info;
}

namespace {

// The widgets of a tree in tree order, its top left out.
std::vector<FieldInfo> WidgetsUnder(const UISubsystem& ui, Boss* top) {
  std::vector<FieldInfo> widgets;
  if (!top) return widgets;
  Walk(NodeOf(top), [&](WidgetNode* node) {
    // The top is the one node without a parent, and this test is what leaves it out.
    if (node->parent) widgets.push_back(ui.DescribeWidget(node->boss));
  });
  return widgets;
}

}  // namespace

std::vector<FieldInfo> UISubsystem::PanelWidgets(WidgetID panel) const {
  return WidgetsUnder(*this, PanelBoss(panel));
}

std::vector<FieldInfo> UISubsystem::DialogFields() const {
  DialogRecord* front = d->FrontDialog();
  return WidgetsUnder(*this, front ? front->boss : nullptr);
}

Boss* UISubsystem::FindDialogField(const std::string& field) const {
  DialogRecord* front = d->FrontDialog();
  if (!front) return nullptr;
  // A number is tried as a widget ID first. If the dialog has no such widget, the search goes on
  // by name, so a field whose name is made of digits can still be found.
  if (auto id = Number(nlohmann::json(field)))
    if (Boss* found = FindWidgetIn(front->boss, *id)) return found;
  Boss* found = nullptr;
  Walk(NodeOf(front->boss), [&](WidgetNode* node) {
    // The walk runs on after a match, so the test on found makes the first field in tree order win
    // when two share a name.
    if (!found && node->parent && node->name == field) found = node->boss;
  });
  return found;
}

UIResult UISubsystem::SetDialogField(const std::string& field, const std::string& value,
                                     ModifierKeys keys) {
  if (!d->FrontDialog()) return UIResult::Refused("no dialog is open");
  Boss* boss = FindDialogField(field);
  if (!boss) return UIResult::Refused("the dialog has no field " + field);
  if (!boss->Get<IControlView>()->IsEnabled())
    return UIResult::Refused("the field is disabled: " + field);
  WidgetNode* node = NodeOf(boss);
  {
    // The braces limit how long the keys are held: observers that run while the field is set see
    // them, but the journal entry and the idle tasks below come after they are let go.
    KeysHeld held(*d->host, keys);
    if (auto* items = boss->Get<IStringListControlData>()) {
      // Stays -1 until something matches. The items are compared by shown text and by string
      // first, and the first match wins.
      int32 index = -1;
      for (int32 i = 0; i < items->Length() && index < 0; ++i)
        if (items->GetString(i).GetDisplayString() == value ||
            items->GetString(i) == QdString(value))
          index = i;
      // A value that matches no item may be a position, counted from 0. With the items 10 and 20,
      // the value 10 picks the first by its text, 1 picks the second by position, and 2 is
      // refused.
      if (index < 0)
        if (auto number = Number(nlohmann::json(value));
            number && *number < uint32(items->Length()))
          index = static_cast<int32>(*number);
      if (index < 0) return UIResult::Refused("the drop-down " + field + " has no item " + value);
      if (auto* selection = boss->Get<IDropDownSelection>())
        selection->SelectIndex(index, kTrue, kTrue);
    } else if (auto* state = boss->Get<ITriStateControlData>();
               state && node->kind != WidgetKind::kButton) {
      int32 next = ITriStateControlData::kSelected;
      // A radio button skips the parsing and is selected whatever the value says; it is cleared by
      // choosing another one, not by off.
      if (node->kind != WidgetKind::kRadio) {
        if (value == "off" || value == "0")
          next = ITriStateControlData::kUnselected;
        else if (value == "on" || value == "1")
          next = ITriStateControlData::kSelected;
        else if (value == "mixed")
          next = ITriStateControlData::kMixed;
        else if (value.empty() || value == "toggle")
          next = state->IsSelected() ? ITriStateControlData::kUnselected
                                     : ITriStateControlData::kSelected;
        else
          return UIResult::Refused("a check box is on, off, mixed or toggle, not " + value);
      }
      state->SetState(next, kTrue, kTrue);
    } else if (auto* text = boss->Get<ITextControlData>();
               text && node->kind != WidgetKind::kStatic) {
      // Marked as not translatable because this is what the user typed and not a key to look up.
      QdString typed(value);
      typed.SetTranslatable(kFalse);
      text->SetString(typed, kTrue, kTrue, kTrue);
    } else {
      // Buttons and static texts end up here, since the tests above leave them out even when they
      // carry a state or a text.
      return UIResult::Refused("the field " + field + " cannot be set (press a button instead)");
    }
  }
  // The refusals above have returned by now, so they leave no UI::SetField entry.
  d->host->GetJournal().Record("UI::SetField", {{"widget", node->id}, {"value", value}});
  d->host->RunIdleTasks();
  return {};
}

UIResult UISubsystem::PressDialogButton(const std::string& field, ModifierKeys keys) {
  if (!d->FrontDialog()) return UIResult::Refused("no dialog is open");
  Boss* boss = FindDialogField(field);
  if (!boss) return UIResult::Refused("the dialog has no button " + field);
  // The field may have been given by name or by number; from here on the ID of the widget that was
  // found stands for it.
  return PressButton(NodeOf(boss)->id, keys);
}

OKResult UISubsystem::PressOK(ModifierKeys keys) {
  DialogRecord* front = d->FrontDialog();
  // Cleared before the press, so that what an earlier validation left behind is not taken for this
  // one's result. CDialogController::ValidateDialog fills both in during the press.
  d->validated = nullptr;
  d->refusedField = kInvalidWidgetID;
  OKResult pressed(PressDialogButton(std::to_string(kDialogOKWidgetID), keys));
  // Only a refusal that kept this dialog in front names a field: one that closed, or opened
  // another dialog over it, has nothing to put the user on.
  if (pressed && front && d->FrontDialog() == front && d->validated == front &&
      d->refusedField != kInvalidWidgetID) {
    // The press itself worked, so the result stays a success and the refused field is reported
    // beside it.
    pressed.refusedField = d->refusedField;
    // front is followed only after the test above has shown that it is still the front dialog;
    // after a press that closed it, the pointer is merely compared.
    if (WidgetNode* field = NodeOf(FindWidgetIn(front->boss, d->refusedField)))
      pressed.refusedName = field->name;
  }
  // Cleared again so that no pointer to a dialog's record stays behind after the call.
  d->validated = nullptr;
  return pressed;
}

UIResult UISubsystem::PressCancel(ModifierKeys keys) {
  // Goes by the fixed ID and not by a name, as PressOK does. The front dialog needs a widget with
  // that ID, or the press is refused.
  return PressDialogButton(std::to_string(kDialogCancelWidgetID), keys);
}

}  // namespace kestrum::host
