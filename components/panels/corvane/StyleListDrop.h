// The answer both panel buttons give a drag: they take only drags whose every item offers the
// trap-style-list flavor, and then judge by the panel's selection, which is what was dragged.
#pragma once

#include <kestrum/DragDrop.h>

using SelectionTest = bool (*)(IQdUnknown* panel);

// Asked again while the drag moves over the button, so the answer follows the selection.
DragDrop::TargetResponse AnswerStyleListDrag(DataObjectIterator* items, SelectionTest test);
