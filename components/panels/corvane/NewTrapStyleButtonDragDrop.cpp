#include "NewTrapStyleButtonDragDrop.h"

#include <kestrum/Session.h>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

NewTrapStyleButtonDragDrop::NewTrapStyleButtonDragDrop(IQdUnknown* boss)
    : CButtonDragDropTarget(boss) {}

NewTrapStyleButtonDragDrop::~NewTrapStyleButtonDragDrop() = default;

// Asked again while the drag moves over the button, so the answer follows the selection.
DragDrop::TargetResponse NewTrapStyleButtonDragDrop::CouldAcceptTypes(DataObjectIterator* items,
                                                                      const IDragDropSource*,
                                                                      const IDragDropController*) {
  if (!items) return DragDrop::kWontAcceptTargetResponse;
  const DataExchangeResponse answer = items->FlavorExistsInAllObjects(kQdTrapStyleListFlavor);
  if (answer.canDo == 0) return DragDrop::kWontAcceptTargetResponse;

  auto panelUtils = UtilsBoss::Query<IPanelUtils>();
  auto panel = panelUtils ? QdRef<IPanelControlData>::Adopt(
                                panelUtils->QueryPanelByWidgetID(kTrapStylePanelWidgetID))
                          : nullptr;
  // Without the panel there is no selection to duplicate.
  const bool accepted = panel && TrapStylePanelUtils::IsSingleStyleSelected(panel.get());
  if (!accepted) return DragDrop::kWontAcceptTargetResponse;
  return DragDrop::TargetResponse(answer, 1, 0, 0, 0);
}

// The drag carries no styles: the list's selection is what was dragged.
ErrorCode NewTrapStyleButtonDragDrop::ProcessDragDropCommand(IDragDropController*,
                                                             DragDrop::eCommandType) {
  TrapStylePanelUtils::OpenTrapStyleDialog(3);
  return kSuccess;
}
