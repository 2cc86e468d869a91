/*
 * Decides whether a panel button takes a drag: each refusal comes before the caller's selection
 * test is needed, and an accepted drag gets the flavor check's own answer back inside the
 * response.
 */
#include "StyleListDrop.h"

#include <kestrum/Session.h>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

DragDrop::TargetResponse AnswerStyleListDrag(DataObjectIterator* items, SelectionTest test) {
  if (!items) return DragDrop::kWontAcceptTargetResponse;
  const DataExchangeResponse answer = items->FlavorExistsInAllObjects(kQdTrapStyleListFlavor);
  if (answer.canDo == 0) return DragDrop::kWontAcceptTargetResponse;

  auto panel = TrapStylePanelUtils::QueryTrapStylePanel();
  // Without the panel there is no selection to act on.
  if (!panel || !test(panel.get())) return DragDrop::kWontAcceptTargetResponse;
  return DragDrop::TargetResponse(answer, 1, 0, 0, 0);
}
