// Styles dropped on the Delete button are deleted.
#pragma once

#include <kestrum/DragDrop.h>

// Answers the drag first and deletes in ProcessDragDropCommand, which reports success even if the
// user declines the confirmation, since DeleteSelectedStyles gives it no result to pass on.
class DeleteTrapStyleButtonDragDrop : public CButtonDragDropTarget {
 public:
  explicit DeleteTrapStyleButtonDragDrop(IQdUnknown* boss);
  DragDrop::TargetResponse CouldAcceptTypes(DataObjectIterator* items,
                                            const IDragDropSource* source,
                                            const IDragDropController* controller) override;
  ErrorCode ProcessDragDropCommand(IDragDropController* controller,
                                   DragDrop::eCommandType command) override;
  ~DeleteTrapStyleButtonDragDrop() override;
};
