#include "TrapStyleListDragDropSource.h"

#include "CorvaneID.h"

TrapStyleListDragDropSource::TrapStyleListDragDropSource(IQdUnknown* boss)
    : CListBoxDragDropSource(boss) {}

TrapStyleListDragDropSource::~TrapStyleListDragDropSource() = default;

bool16 TrapStyleListDragDropSource::AddDragContent(IDragDropController*) { return kFalse; }
