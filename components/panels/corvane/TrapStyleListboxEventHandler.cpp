/*
 * Turns a double click on a row's text or icon into two steps: a page assignment, which takes
 * effect only with Option/Alt held, and then the edit dialog, if exactly one style is selected and
 * the table lets it be edited.
 */
#include "TrapStyleListboxEventHandler.h"

#include <kestrum/Alerts.h>

#include <cmath>
#include <vector>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

TrapStyleListboxEventHandler::TrapStyleListboxEventHandler(IQdUnknown* boss)
    : HbListBoxEventHandler(boss) {}

TrapStyleListboxEventHandler::~TrapStyleListboxEventHandler() = default;

// The base's double click never runs for this list: every case ends here as handled.
bool16 TrapStyleListboxEventHandler::ButtonDblClk(IEvent* event) {
  if (IsCommandKeyPressed() || !event) return kTrue;

  auto view = Query<IControlView>(this);
  auto controller = Query<IListBoxController>(this);
  KS_CHECK_OR_RETURN(view && controller, kTrue);

  const SysPoint global = event->GetGlobalMousePoint();
  const QdPoint window = view->GlobalToWindow(QdPoint(global.x, global.y));
  // Drops the fraction before the hit test: 12.7 becomes 12.
  const QdPoint hit(std::trunc(window.X()), std::trunc(window.Y()));
  int16 part = IListBoxController::kNoPart;
  controller->HitTestPoint(hit, &part);
  if (part != IListBoxController::kRowTextPart && part != IListBoxController::kRowIconPart)
    return kTrue;

  TrapStylePanelUtils::ApplyStyleToSelectedPages();

  std::vector<int32> selected;
  controller->GetSelected(selected);
  if (selected.size() != 1) return kTrue;

  auto table = Adopt(TrapStylePanelUtils::QueryActiveTrapStyleTable());
  auto strings = Query<IListBoxStrings>(this);
  if (!table || !strings) return kTrue;
  // Goes by name because a row number is no table index: the list sorts part of its rows by name.
  const int32 index = table->FindStyleByName(strings->GetString(selected.front()));
  if (table->CanEditStyle(index) != 0)
    TrapStylePanelUtils::OpenTrapStyleDialog(TrapStylePanelUtils::TrapStyleDialogMode::kEdit);
  return kTrue;
}
