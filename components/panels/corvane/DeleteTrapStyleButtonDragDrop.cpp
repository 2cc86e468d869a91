#include "DeleteTrapStyleButtonDragDrop.h"

#include <kestrum/Alerts.h>
#include <kestrum/Session.h>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

DeleteTrapStyleButtonDragDrop::DeleteTrapStyleButtonDragDrop(IQdUnknown* boss)
    : CButtonDragDropTarget(boss) {}

DeleteTrapStyleButtonDragDrop::~DeleteTrapStyleButtonDragDrop() = default;

// Asked again while the drag moves over the button, so the answer follows the selection.
DragDrop::TargetResponse DeleteTrapStyleButtonDragDrop::CouldAcceptTypes(
    DataObjectIterator* items, const IDragDropSource*, const IDragDropController*) {
  if (!items) return DragDrop::kWontAcceptTargetResponse;
  const DataExchangeResponse answer = items->FlavorExistsInAllObjects(kQdTrapStyleListFlavor);
  if (answer.canDo == 0) return DragDrop::kWontAcceptTargetResponse;

  auto panelUtils = UtilsBoss::Query<IPanelUtils>();
  auto panel = panelUtils ? QdRef<IPanelControlData>::Adopt(
                                panelUtils->QueryPanelByWidgetID(kTrapStylePanelWidgetID))
                          : nullptr;
  // Without the panel there is no selection to delete.
  const bool accepted = panel && TrapStylePanelUtils::CanDeleteSelectedStyles(panel.get());
  if (!accepted) return DragDrop::kWontAcceptTargetResponse;
  return DragDrop::TargetResponse(answer, 1, 0, 0, 0);
}

// Alt is read at the moment of the drop: held, the styles go without the confirmation.
ErrorCode DeleteTrapStyleButtonDragDrop::ProcessDragDropCommand(IDragDropController*,
                                                                DragDrop::eCommandType) {
  TrapStylePanelUtils::DeleteSelectedStyles(IsOptionAltKeyPressed() ? kFalse : kTrue);
  return kSuccess;
}
