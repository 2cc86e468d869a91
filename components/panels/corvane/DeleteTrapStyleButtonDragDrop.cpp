#include "DeleteTrapStyleButtonDragDrop.h"

#include "CorvaneID.h"

DeleteTrapStyleButtonDragDrop::DeleteTrapStyleButtonDragDrop(IQdUnknown* boss)
    : CButtonDragDropTarget(boss) {}

DeleteTrapStyleButtonDragDrop::~DeleteTrapStyleButtonDragDrop() = default;

DragDrop::TargetResponse DeleteTrapStyleButtonDragDrop::CouldAcceptTypes(
    DataObjectIterator*, const IDragDropSource*, const IDragDropController*) {
  return DragDrop::kWontAcceptTargetResponse;
}

ErrorCode DeleteTrapStyleButtonDragDrop::ProcessDragDropCommand(IDragDropController*,
                                                                DragDrop::eCommandType) {
  return kSuccess;
}
