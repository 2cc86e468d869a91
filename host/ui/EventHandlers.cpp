// HbHostedWidgetEH and HbListBoxEventHandler: the host's handling of clicks on widgets.
#include "ui/UIPrivate.h"

using kestrum::host::TellChange;

HbHostedWidgetEH::HbHostedWidgetEH(IQdUnknown* boss) : CQdUnknown(boss) {}
HbHostedWidgetEH::~HbHostedWidgetEH() = default;
// kFalse reports the event as not handled. This base does so for every event, so a derived handler
// overrides just those it wants to take.
bool16 HbHostedWidgetEH::MouseMove(IEvent*) { return kFalse; }
bool16 HbHostedWidgetEH::LButtonDn(IEvent*) { return kFalse; }
bool16 HbHostedWidgetEH::RButtonDn(IEvent*) { return kFalse; }
bool16 HbHostedWidgetEH::MButtonDn(IEvent*) { return kFalse; }
bool16 HbHostedWidgetEH::LButtonUp(IEvent*) { return kFalse; }
bool16 HbHostedWidgetEH::RButtonUp(IEvent*) { return kFalse; }
bool16 HbHostedWidgetEH::MButtonUp(IEvent*) { return kFalse; }
bool16 HbHostedWidgetEH::ButtonDblClk(IEvent*) { return kFalse; }
bool16 HbHostedWidgetEH::ButtonTrplClk(IEvent*) { return kFalse; }
bool16 HbHostedWidgetEH::KeyDown(IEvent*) { return kFalse; }
bool16 HbHostedWidgetEH::MouseWheel(IEvent*) { return kFalse; }

HbListBoxEventHandler::HbListBoxEventHandler(IQdUnknown* boss) : HbHostedWidgetEH(boss) {}
HbListBoxEventHandler::~HbListBoxEventHandler() = default;

bool16 HbListBoxEventHandler::LButtonDn(IEvent* event) {
  auto view = Query<IControlView>(this);
  auto list = Query<IListBoxController>(this);
  if (!event || !view || !list) return kFalse;
  SysPoint global = event->GetGlobalMousePoint();
  QdPoint at = view->GlobalToWindow(QdPoint(global.x, global.y));
  // Starts as kNoPart, so a hit test that sets nothing reads as a miss. A miss leaves the
  // selection alone, while a negative row with a real part means the empty space under the rows.
  int16 part = IListBoxController::kNoPart;
  int32 row = list->HitTestPoint(at, &part);
  if (part == IListBoxController::kNoPart) return kFalse;

  if (row < 0) {
    // A click below the rows takes the selection away.
    if (event->ShiftKeyDown() || event->CmdKeyDown()) return kTrue;
    list->DeselectAll(kTrue, kFalse);
    // -1 means no anchor, so the next Shift click falls through to the plain case and selects its
    // one row.
    anchorRow = -1;
  } else if (event->CmdKeyDown()) {
    // Toggles this row and leaves the others as they are. The row becomes the anchor even when the
    // click has just deselected it.
    if (list->IsSelected(row))
      list->Deselect(row, kTrue, kFalse);
    else
      list->Select(row, kTrue, kFalse);
    anchorRow = row;
  } else if (event->ShiftKeyDown() && anchorRow >= 0) {
    list->DeselectAll(kTrue, kFalse);
    int32 step = row >= anchorRow ? 1 : -1;
    // The row is selected before the end is tested, so both ends are included. From anchor 5 to
    // row 2 the step is -1 and rows 5, 4, 3 and 2 are selected. The anchor stays, so a further
    // Shift click starts again from 5.
    for (int32 r = anchorRow;; r += step) {
      list->Select(r, kTrue, kFalse);
      if (r == row) break;
    }
  } else {
    list->DeselectAll(kTrue, kFalse);
    list->Select(row, kTrue, kFalse);
    anchorRow = row;
  }
  // Sent once the selection is final, so a Shift range gives one message from here and not one for
  // each row. A Shift or Cmd click below the rows has returned before this.
  TellChange(this, kListUserSelectionMessage, IListBoxStrings::kDefaultIID);
  return kTrue;
}

// The click before a double click has selected already; a plain list does nothing more.
bool16 HbListBoxEventHandler::ButtonDblClk(IEvent*) { return kTrue; }
bool16 HbListBoxEventHandler::KeyDown(IEvent*) { return kFalse; }
bool16 HbListBoxEventHandler::MouseWheel(IEvent*) { return kFalse; }
