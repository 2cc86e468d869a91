#include "NewTrapStyleButtonDragDrop.h"

#include "CorvaneID.h"

NewTrapStyleButtonDragDrop::NewTrapStyleButtonDragDrop(IQdUnknown* boss)
    : CButtonDragDropTarget(boss) {}

NewTrapStyleButtonDragDrop::~NewTrapStyleButtonDragDrop() = default;

DragDrop::TargetResponse NewTrapStyleButtonDragDrop::CouldAcceptTypes(DataObjectIterator*,
                                                                      const IDragDropSource*,
                                                                      const IDragDropController*) {
  return DragDrop::kWontAcceptTargetResponse;
}

ErrorCode NewTrapStyleButtonDragDrop::ProcessDragDropCommand(IDragDropController*,
                                                             DragDrop::eCommandType) {
  return kSuccess;
}
