// What a user does with a panel: shows, hides and resizes it, runs its menu, presses its
// buttons. The input driver of the shell and the tests, with InputLists, InputDragDrop and
// InputDialogs.
#include <kestrum/Files.h>

#include "ui/UIIDs.h"
#include "ui/UIPrivate.h"
#include "ui/UISubsystem.h"

namespace kestrum::host {

namespace {

// A view's persisted state as a JSON array of values.
class JsonStream final : public IQdStream {
 public:
  // The direction is fixed for the stream's life: writing appends to the array passed in, reading
  // walks it from the front. The view uses the same ReadWrite call for both, so values must be
  // transferred in the same order each time.
  explicit JsonStream(nlohmann::json stored, bool isReading)
      : values(std::move(stored)), reading(isReading) {}
  ~JsonStream() override = default;
  bool16 IsReading() const override { return reading; }
  bool16 IsWriting() const override { return !reading; }
  void XferInt32(int32& value) override { Xfer(value); }
  // Goes through a real bool so that the array holds true or false rather than a bool16's number.
  // Any value other than zero comes back as kTrue.
  void XferBool(bool16& value) override {
    bool flag = value != 0;
    Xfer(flag);
    value = flag ? kTrue : kFalse;
  }
  void XferReal(QdReal& value) override { Xfer(value); }
  const nlohmann::json& Values() const { return values; }

 private:
  template <class T>
  void Xfer(T& value) {
    if (!reading) {
      values.push_back(value);
    } else if (next < values.size()) {
      // The position advances even when the stored value is not usable, which keeps later values
      // in step. Reading three integers from [2, "x", 300] sets the first and third and leaves the
      // second as it was. Past the end of the array values also stay as they were, so a shorter
      // saved state still loads.
      const nlohmann::json& stored = values[next++];
      if (stored.is_number() || stored.is_boolean()) value = stored.get<T>();
    }
  }
  nlohmann::json values;
  bool reading;
  std::size_t next = 0;
};

}  // namespace

// ---- Panels ---------------------------------------------------------------------------------

std::vector<PanelInfo> UISubsystem::Panels() const {
  std::vector<PanelInfo> result;
  for (const auto& panel : d->panels) result.push_back(*Panel(panel->widget));
  return result;
}

std::optional<PanelInfo> UISubsystem::Panel(WidgetID widget) const {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return std::nullopt;
  PanelInfo info;
  info.plugIn = panel->plugIn;
  info.widget = panel->widget;
  info.list = panel->list;
  info.title = Display(panel->title);
  info.menu = panel->menu;
  info.shown = panel->shown;
  QdRect frame = panel->boss->Get<IControlView>()->GetFrame();
  info.size = QdPoint(frame.Width(), frame.Height());
  // The row mode is optional; without one, the two row fields keep the defaults of PanelInfo.
  if (auto* mode = panel->boss->Get<IPanelRowMode>()) {
    info.smallRows = mode->IsSmallRowMode();
    info.referenceSmallRows = mode->GetReferenceRowMode();
  }
  if (WidgetNode* node = NodeOf(panel->boss)) info.sizeVersion = node->sizeVersion;
  info.shownVersion = panel->shownVersion;
  // The list is looked up inside this panel's own boss; without a list, its two versions stay at
  // their defaults.
  if (panel->list != kInvalidWidgetID)
    if (WidgetNode* list = NodeOf(FindWidgetIn(panel->boss, panel->list))) {
      info.rowsVersion = list->rowsVersion;
      info.selectionVersion = list->selectionVersion;
    }
  return info;
}

Boss* UISubsystem::PanelBoss(WidgetID widget) const {
  PanelRecord* panel = d->FindPanel(widget);
  return panel ? panel->boss : nullptr;
}

UIResult UISubsystem::ShowPanel(WidgetID widget) {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return UIResult::Refused("no panel " + Hex(widget));
  // Showing a shown panel succeeds without a journal entry, a new version or a second attach.
  if (panel->shown) return {};
  d->host->GetJournal().Record("UI::ShowPanel", {{"panel", widget}});
  auto* view = panel->boss->Get<IControlView>();
  view->Show();
  // Set before DoAutoAttach, so whatever attaching sets off already finds the panel marked as
  // shown.
  panel->shown = true;
  ++panel->shownVersion;
  view->DoAutoAttach();
  d->host->RunIdleTasks();
  return {};
}

UIResult UISubsystem::HidePanel(WidgetID widget) {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return UIResult::Refused("no panel " + Hex(widget));
  if (!panel->shown) return {};
  d->host->GetJournal().Record("UI::HidePanel", {{"panel", widget}});
  auto* view = panel->boss->Get<IControlView>();
  // The reverse of ShowPanel: the view detaches while it is still visible and the record still
  // says shown, and only then is it hidden.
  view->DoAutoDetach();
  view->Hide();
  panel->shown = false;
  ++panel->shownVersion;
  return {};
}

// Asks the view which size it would take and changes nothing; ResizePanel applies the same
// constraint before setting the frame.
std::optional<QdPoint> UISubsystem::ProposePanelSize(WidgetID widget,
                                                     const QdPoint& proposed) const {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return std::nullopt;
  return panel->boss->Get<IControlView>()->ConstrainProposedSize(proposed);
}

UIResult UISubsystem::ResizePanel(WidgetID widget, const QdPoint& proposed, QdPoint* taken) {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return UIResult::Refused("no panel " + Hex(widget));
  auto* view = panel->boss->Get<IControlView>();
  QdPoint size = view->ConstrainProposedSize(proposed);
  QdRect frame = view->GetFrame();
  // The top left corner stays put. A frame at 10, 20 given the size 200 by 300 ends at 210, 320.
  view->SetFrame(QdRect(frame.left, frame.top, frame.left + size.x, frame.top + size.y));
  d->host->GetJournal().Record(
      "UI::ResizePanel",
      {{"panel", widget}, {"proposed", {proposed.x, proposed.y}}, {"taken", {size.x, size.y}}});
  // The caller may pass null. On a refusal the method has returned earlier, leaving the caller's
  // value untouched.
  if (taken) *taken = size;
  return {};
}

nlohmann::json UISubsystem::SavePanelState(WidgetID widget) {
  PanelRecord* panel = d->FindPanel(widget);
  // JSON null rather than an empty array, which lets RestorePanelState tell a panel that was not
  // found from one that stored nothing.
  if (!panel) return nullptr;
  JsonStream stream(nlohmann::json::array(), false);
  panel->boss->Get<IControlView>()->ReadWrite(&stream, kErasablePanelViewImpl);
  return stream.Values();
}

UIResult UISubsystem::RestorePanelState(WidgetID widget, const nlohmann::json& state) {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return UIResult::Refused("no panel " + Hex(widget));
  // Also turns away the null that SavePanelState gives for an unknown panel.
  if (!state.is_array()) return UIResult::Refused("a panel's state is a JSON array");
  JsonStream stream(state, true);
  panel->boss->Get<IControlView>()->ReadWrite(&stream, kErasablePanelViewImpl);
  return {};
}

// Changes the mode by saving the state, replacing one value and loading it back, so the view
// applies it as it would a stored state. An unknown panel gives null, which passes the size test
// unchanged and is refused by RestorePanelState.
UIResult UISubsystem::RestorePanelRowMode(WidgetID widget, bool smallRows) {
  nlohmann::json saved = SavePanelState(widget);
  // As the panel view persists itself: version, width, height, small rows.
  if (saved.is_array() && saved.size() == 4) saved[3] = smallRows;
  return RestorePanelState(widget, saved);
}

// ---- Panel menu -----------------------------------------------------------------------------

std::vector<MenuItemInfo> UISubsystem::MenuItems(WidgetID widget) {
  std::vector<MenuItemInfo> result;
  PanelRecord* panel = d->FindPanel(widget);
  MenuRecord* menu = panel ? d->FindMenu(panel->menu) : nullptr;
  if (!menu) return result;
  // Made on the first request and kept in the menu's record, so later calls and RunMenuItem use
  // the same component.
  if (!menu->componentBoss)
    menu->componentBoss = Own(d->host->Objects().CreateBoss(menu->component));
  std::vector<ActionID> actions;
  // Separators get no entry in the state list. For the items A, separator, B the list holds A at 0
  // and B at 1.
  for (const MenuItemRecord& item : menu->items)
    if (!item.separator) actions.push_back(item.action);
  ActionStateList states(actions);
  auto* component = menu->componentBoss ? menu->componentBoss->Get<IActionComponent>() : nullptr;
  // Without a component the entries keep the kDisabled that ActionStateList starts them with.
  if (component) component->UpdateActionStates(d->Context(), &states, SysPoint{}, panel->boss);
  int32 index = 0;
  for (const MenuItemRecord& item : menu->items) {
    MenuItemInfo info;
    info.separator = item.separator;
    if (!item.separator) {
      // The index moves on only for real items, matching how the actions were gathered above;
      // advancing it for separators would give the items after one the wrong state.
      int16 state = states.GetNthActionState(index++);
      info.action = item.action;
      info.name = item.name;
      info.text = Display(item.text);
      info.enabled = (state & IActionStateList::kEnabled) != 0;
      info.checked = (state & IActionStateList::kChecked) != 0;
    }
    result.push_back(info);
  }
  return result;
}

UIResult UISubsystem::RunMenuItem(WidgetID widget, ActionID action, ModifierKeys keys) {
  PanelRecord* panel = d->FindPanel(widget);
  if (!panel) return UIResult::Refused("no panel " + Hex(widget));
  if (auto why = d->RefuseInput(panel->boss)) return UIResult::Refused(*why);
  // Building the items afresh asks the component for current states, so the enabled test below
  // does not rest on an old answer. It also creates the component that DoAction is called on.
  std::vector<MenuItemInfo> items = MenuItems(widget);
  auto item = std::find_if(items.begin(), items.end(), [&](const MenuItemInfo& i) {
    return !i.separator && i.action == action;
  });
  if (item == items.end()) return UIResult::Refused("the panel's menu has no item " + Hex(action));
  if (!item->enabled) return UIResult::Refused("the menu item is disabled: " + item->text);
  // The menu is known to exist, since the item just found came from it.
  MenuRecord* menu = d->FindMenu(panel->menu);
  auto* component = menu->componentBoss->Get<IActionComponent>();
  d->host->GetJournal().Record("IActionComponent::DoAction", {{"action", action}});
  {
    // The keys are held for DoAction only and are cleared before the idle tasks run.
    KeysHeld held(*d->host, keys);
    component->DoAction(d->Context(), action, SysPoint{}, panel->boss);
  }
  d->host->RunIdleTasks();
  return {};
}

// ---- Buttons --------------------------------------------------------------------------------

UIResult UISubsystem::PressButton(WidgetID button, ModifierKeys keys) {
  Boss* boss = FindWidget(button);
  if (!boss) return UIResult::Refused("no widget " + Hex(button));
  if (auto why = d->RefuseInput(boss)) return UIResult::Refused(*why);
  auto press = Query<IButtonControlData>(boss);
  if (!press) return UIResult::Refused("widget " + Hex(button) + " is not a button");
  // Press is called directly rather than through mouse events, so a disabled button has to be
  // turned away here.
  if (!boss->Get<IControlView>()->IsEnabled())
    return UIResult::Refused("the button is disabled: " + DescribeWidget(boss).name);
  {
    // The block limits the keys to the press itself; the idle work after it runs without them.
    KeysHeld held(*d->host, keys);
    press->Press();
  }
  d->host->RunIdleTasks();
  return {};
}

}  // namespace kestrum::host
