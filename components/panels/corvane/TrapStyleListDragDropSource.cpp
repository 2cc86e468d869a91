#include "TrapStyleListDragDropSource.h"

#include "CorvaneID.h"

TrapStyleListDragDropSource::TrapStyleListDragDropSource(IQdUnknown* boss)
    : CListBoxDragDropSource(boss) {}

TrapStyleListDragDropSource::~TrapStyleListDragDropSource() = default;

// The drag is a token: one item, however many rows are selected. A drop target acts on the
// list's selection, which is what the user dragged.
bool16 TrapStyleListDragDropSource::AddDragContent(IDragDropController* controller) {
  if (!controller) return kFalse;
  auto handler = Adopt(controller->QueryFlavorHandler(kQdTrapStyleListFlavor));
  if (!handler) return kFalse;
  controller->SetSourceHandler(handler.get());
  auto item = Adopt(controller->AddDragItem(1));
  // The handler alone is no content: without its item the drag carries nothing, and says so.
  if (!item) return kFalse;
  item->PromiseFlavor(kQdTrapStyleListFlavor, 0);
  return kTrue;
}
