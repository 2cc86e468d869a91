/*
 * Duplicates a style dropped on the button. CouldAcceptTypes answers while the drag hovers, and
 * the drop opens the trap style dialog in Duplicate mode, which reads the panel's selection again.
 */
#include "NewTrapStyleButtonDragDrop.h"

#include "StyleListDrop.h"
#include "TrapStylePanelUtils.h"

NewTrapStyleButtonDragDrop::NewTrapStyleButtonDragDrop(IQdUnknown* boss)
    : CButtonDragDropTarget(boss) {}

NewTrapStyleButtonDragDrop::~NewTrapStyleButtonDragDrop() = default;

DragDrop::TargetResponse NewTrapStyleButtonDragDrop::CouldAcceptTypes(DataObjectIterator* items,
                                                                      const IDragDropSource*,
                                                                      const IDragDropController*) {
  // One style at a time: the dialog duplicates just the first selected name.
  return AnswerStyleListDrag(items, &TrapStylePanelUtils::IsSingleStyleSelected);
}

// The drag carries no styles: the list's selection is what was dragged.
ErrorCode NewTrapStyleButtonDragDrop::ProcessDragDropCommand(IDragDropController*,
                                                             DragDrop::eCommandType) {
  TrapStylePanelUtils::OpenTrapStyleDialog(TrapStylePanelUtils::TrapStyleDialogMode::kDuplicate);
  return kSuccess;
}
