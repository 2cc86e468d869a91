// What a user does with a list and the mouse: scrolls, clicks rows, delivers mouse events.
#include <cmath>

#include "ui/UIIDs.h"
#include "ui/UIPrivate.h"
#include "ui/UISubsystem.h"

namespace kestrum::host {

// ---- Lists ----------------------------------------------------------------------------------

namespace {

// The controller may be null, and the row then reads as not selected. The caller must have checked
// the row against the count.
ListRow RowOf(IListBoxStrings* strings, IListBoxController* controller, int32 row) {
  QdString text = strings->GetString(row);
  return {text.GetDisplayString(), controller && controller->IsSelected(row),
          text.IsTranslatable() != 0};
}

}  // namespace

std::vector<ListRow> UISubsystem::ListRows(WidgetID list) const {
  std::vector<ListRow> rows;
  Boss* boss = FindWidget(list);
  auto* strings = boss ? boss->Get<IListBoxStrings>() : nullptr;
  auto* controller = boss ? boss->Get<IListBoxController>() : nullptr;
  // Strings are what makes a widget a list here: without them there are no rows, while a missing
  // controller only leaves the rows unselected.
  if (!strings) return rows;
  for (int32 row = 0; row < strings->GetCount(); ++row)
    rows.push_back(RowOf(strings, controller, row));
  return rows;
}

std::optional<ListInfo> UISubsystem::List(WidgetID list) const {
  Boss* boss = FindWidget(list);
  WidgetNode* node = NodeOf(boss);
  auto* strings = boss ? boss->Get<IListBoxStrings>() : nullptr;
  // An empty result means that the widget is no list; a list without rows still gives a ListInfo,
  // with rows 0.
  if (!node || !strings) return std::nullopt;
  ListInfo info;
  info.rows = strings->GetCount();
  info.rowHeight = RowHeightOf(node);
  info.firstRow = FirstRowOf(node, info.rows);
  info.shownRows = ShownRowsOf(node);
  info.rowsVersion = node->rowsVersion;
  info.selectionVersion = node->selectionVersion;
  return info;
}

std::optional<ListRow> UISubsystem::Row(WidgetID list, int32 row) const {
  Boss* boss = FindWidget(list);
  auto* strings = boss ? boss->Get<IListBoxStrings>() : nullptr;
  if (!strings || row < 0 || row >= strings->GetCount()) return std::nullopt;
  return RowOf(strings, boss->Get<IListBoxController>(), row);
}

UIResult UISubsystem::ScrollList(WidgetID list, int32 firstRow) {
  Boss* boss = FindWidget(list);
  WidgetNode* node = NodeOf(boss);
  auto* strings = boss ? boss->Get<IListBoxStrings>() : nullptr;
  if (!node || !strings) return UIResult::Refused("no list " + Hex(list));
  // The last allowed first row still fills the frame: with 10 rows and 4 shown it is 6, so a
  // request for 8 gives 6 and one for -2 gives 0. The inner max covers short lists, where 3 rows
  // less 4 shown would put clamp's upper bound below its lower one, which std::clamp does not
  // allow.
  node->firstRow = std::clamp(firstRow, 0, std::max(0, strings->GetCount() - ShownRowsOf(node)));
  return {};
}

// An unknown widget and a list with nothing selected both give an empty vector. DragSelection
// takes the first entry as the row to drag from.
std::vector<int32> UISubsystem::ListSelection(WidgetID list) const {
  std::vector<int32> selected;
  Boss* boss = FindWidget(list);
  if (auto* controller = boss ? boss->Get<IListBoxController>() : nullptr)
    controller->GetSelected(selected);
  return selected;
}

// The middle of the row to the right of its icon, in window coordinates. With a left edge of 10, a
// width of 100 and an icon 20 wide, x is 10 + 20 + 80 / 2 = 70. A row narrower than the icon adds
// nothing beyond the icon's width. Gives nothing for a row scrolled out of view.
std::optional<QdPoint> UISubsystem::RowPoint(WidgetID list, int32 row) const {
  auto frame = RowFrame(list, row);
  if (!frame) return std::nullopt;
  QdReal icon = kRowIconWidth;
  return QdPoint(frame->left + icon + std::max<QdReal>(0, frame->Width() - icon) / 2,
                 frame->top + frame->Height() / 2);
}

std::optional<QdPoint> UISubsystem::Private::RevealRow(WidgetID list, int32 row) {
  UISubsystem* ui = host->Find<UISubsystem>();
  // A row already in view is answered without scrolling, so clicking it leaves the list where it
  // is.
  if (auto at = ui->RowPoint(list, row)) return at;
  auto info = ui->List(list);
  // RowPoint also fails for rows that do not exist, so the range is tested before scrolling. A row
  // above the view becomes the first; one below becomes the last: row 7 with 5 shown scrolls to 7
  // - 5 + 1 = 3, showing rows 3 to 7.
  if (!info || row < 0 || row >= info->rows) return std::nullopt;
  // The least scroll that brings the row into view.
  ui->ScrollList(list, row < info->firstRow ? row : row - info->shownRows + 1);
  // Worked out afresh from the new first row; still empty if the frame shows no whole row.
  return ui->RowPoint(list, row);
}

std::optional<QdRect> UISubsystem::RowFrame(WidgetID list, int32 row) const {
  Boss* boss = FindWidget(list);
  WidgetNode* node = NodeOf(boss);
  auto* strings = boss ? boss->Get<IListBoxStrings>() : nullptr;
  if (!node || !strings || row < 0 || row >= strings->GetCount()) return std::nullopt;
  // The row's place counted from the top of the view. With first row 3, row 5 is at place 2; at a
  // height of 20 in a list whose top is at 100, its frame runs from 140 to 160.
  int32 shown = row - FirstRowOf(node, strings->GetCount());
  if (shown < 0 || shown >= ShownRowsOf(node)) return std::nullopt;
  QdReal height = RowHeightOf(node);
  QdPoint at = WindowOffset(node);
  return QdRect(at.x, at.y + shown * height, at.x + node->frame.Width(),
                at.y + (shown + 1) * height);
}

std::optional<QdRect> UISubsystem::RevealRow(WidgetID list, int32 row) {
  // The point only tells whether the row could be shown; the frame is read after any scrolling.
  if (!d->RevealRow(list, row)) return std::nullopt;
  return RowFrame(list, row);
}

UIResult UISubsystem::ClickRow(WidgetID list, int32 row, ModifierKeys keys) {
  // Revealing comes first because the click needs a window point, which only a row in view has.
  // The list may therefore stay scrolled even if the click is then refused.
  auto at = d->RevealRow(list, row);
  if (!at) return UIResult::Refused("list " + Hex(list) + " has no row " + std::to_string(row));
  return ClickAt(list, *at, keys, false);
}

UIResult UISubsystem::DoubleClickRow(WidgetID list, int32 row, ModifierKeys keys) {
  auto at = d->RevealRow(list, row);
  if (!at) return UIResult::Refused("list " + Hex(list) + " has no row " + std::to_string(row));
  return ClickAt(list, *at, keys, true);
}

// Rounds to the nearest whole pixel, halves away from zero: 10.5 becomes 11 and -10.5 becomes -11.
// The widget must have an IControlView, which is used without a test.
SysPoint GlobalPoint(Boss* widget, const QdPoint& windowPoint) {
  QdPoint global = widget->Get<IControlView>()->WindowToGlobal(windowPoint);
  return {static_cast<int32>(std::lround(global.x)), static_cast<int32>(std::lround(global.y))};
}

UIResult UISubsystem::Private::Deliver(WidgetID widget, const std::vector<MouseEvent>& events,
                                       const QdPoint& windowPoint, const ModifierKeys& keys) {
  UISubsystem* ui = host->Find<UISubsystem>();
  Boss* boss = ui->FindWidget(widget);
  if (!boss) return UIResult::Refused("no widget " + Hex(widget));
  if (auto why = RefuseInput(boss)) return UIResult::Refused(*why);
  auto handler = Query<IEventHandler>(boss);
  // The view is required as well as the handler, since GlobalPoint needs it to convert the point.
  if (!handler || !boss->Get<IControlView>())
    return UIResult::Refused("widget " + Hex(widget) + " takes no clicks");
  // Converted once, so all events of one call carry the same point even if a handler moves the
  // widget or scrolls in between.
  SysPoint at = GlobalPoint(boss, windowPoint);
  {
    // The inner block ends the hold before the idle tasks below, which run with no modifier keys
    // set.
    KeysHeld held(*host, keys);
    for (MouseEvent event : events) {
      switch (event) {
        case MouseEvent::kDown: {
          HostEvent down(IEvent::kLButtonDn, at, keys);
          handler->LButtonDn(&down);
          break;
        }
        case MouseEvent::kUp: {
          HostEvent up(IEvent::kLButtonUp, at, keys);
          handler->LButtonUp(&up);
          break;
        }
        case MouseEvent::kDoubleClick: {
          HostEvent twice(IEvent::kButtonDblClk, at, keys);
          handler->ButtonDblClk(&twice);
          break;
        }
        case MouseEvent::kMove: {
          HostEvent move(IEvent::kMouseMove, at, keys);
          handler->MouseMove(&move);
          break;
        }
      }
    }
  }
  host->RunIdleTasks();
  // Success means that the events were delivered; what the handler made of them is not reported.
  return {};
}

UIResult UISubsystem::ClickAt(WidgetID widget, const QdPoint& windowPoint, ModifierKeys keys,
                              bool doubleClick) {
  // Journalled before delivery, so a click that Deliver then refuses is recorded too, while one on
  // an unknown widget is not.
  if (FindWidget(widget))
    d->host->GetJournal().Record("UI::Click", {{"widget", widget},
                                               {"point", {windowPoint.x, windowPoint.y}},
                                               {"double", doubleClick},
                                               {"alt", keys.alt},
                                               {"command", keys.command},
                                               {"shift", keys.shift}});
  // The double click follows a press in the same delivery. Neither form sends a button up; MouseAt
  // can deliver that on its own.
  if (doubleClick)
    return d->Deliver(widget, {MouseEvent::kDown, MouseEvent::kDoubleClick}, windowPoint, keys);
  return d->Deliver(widget, {MouseEvent::kDown}, windowPoint, keys);
}

UIResult UISubsystem::MouseAt(WidgetID widget, MouseEvent event, const QdPoint& windowPoint,
                              ModifierKeys keys) {
  // Indexed by the enumerator's value, so the names must stay in the order of MouseEvent.
  static constexpr const char* kNames[] = {"down", "up", "double", "move"};
  // Moves are delivered but kept out of the journal.
  if (FindWidget(widget) && event != MouseEvent::kMove)
    d->host->GetJournal().Record("UI::Mouse", {{"widget", widget},
                                               {"event", kNames[static_cast<int>(event)]},
                                               {"point", {windowPoint.x, windowPoint.y}},
                                               {"alt", keys.alt},
                                               {"command", keys.command},
                                               {"shift", keys.shift}});
  return d->Deliver(widget, {event}, windowPoint, keys);
}

}  // namespace kestrum::host
