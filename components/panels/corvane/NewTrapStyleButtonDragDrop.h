// Styles dropped on the New button are duplicated through the trap style dialog.
#pragma once

#include <kestrum/DragDrop.h>

class NewTrapStyleButtonDragDrop : public CButtonDragDropTarget {
 public:
  explicit NewTrapStyleButtonDragDrop(IQdUnknown* boss);
  DragDrop::TargetResponse CouldAcceptTypes(DataObjectIterator* items,
                                            const IDragDropSource* source,
                                            const IDragDropController* controller) override;
  ErrorCode ProcessDragDropCommand(IDragDropController* controller,
                                   DragDrop::eCommandType command) override;
  ~NewTrapStyleButtonDragDrop() override;
};
