// The panel list as a drag source: one item promising the trap-style-list flavor.
#pragma once

#include <kestrum/DragDrop.h>

class TrapStyleListDragDropSource : public CListBoxDragDropSource {
 public:
  explicit TrapStyleListDragDropSource(IQdUnknown* boss);
  bool16 AddDragContent(IDragDropController* controller) override;
  ~TrapStyleListDragDropSource() override;
};
