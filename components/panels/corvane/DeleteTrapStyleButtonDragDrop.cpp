/*
 * Lets the Delete button take a drag from the style list and delete on the drop. The answer to the
 * drag rests on CanDeleteSelectedStyles, the same test that enables the button, so dragging and
 * pressing follow one rule.
 */
#include "DeleteTrapStyleButtonDragDrop.h"

#include <kestrum/Alerts.h>

#include "StyleListDrop.h"
#include "TrapStylePanelUtils.h"

DeleteTrapStyleButtonDragDrop::DeleteTrapStyleButtonDragDrop(IQdUnknown* boss)
    : CButtonDragDropTarget(boss) {}

DeleteTrapStyleButtonDragDrop::~DeleteTrapStyleButtonDragDrop() = default;

DragDrop::TargetResponse DeleteTrapStyleButtonDragDrop::CouldAcceptTypes(
    DataObjectIterator* items, const IDragDropSource*, const IDragDropController*) {
  return AnswerStyleListDrag(items, &TrapStylePanelUtils::CanDeleteSelectedStyles);
}

// Alt is read at the moment of the drop: held, the styles go without the confirmation.
ErrorCode DeleteTrapStyleButtonDragDrop::ProcessDragDropCommand(IDragDropController*,
                                                                DragDrop::eCommandType) {
  // What goes is the panel's current selection; the dropped data itself is not read.
  TrapStylePanelUtils::DeleteSelectedStyles(IsOptionAltKeyPressed() ? kFalse : kTrue);
  return kSuccess;
}
