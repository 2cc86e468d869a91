#include "TrapStyleListboxEventHandler.h"

#include "CorvaneID.h"

TrapStyleListboxEventHandler::TrapStyleListboxEventHandler(IQdUnknown* boss)
    : HbListBoxEventHandler(boss) {}

TrapStyleListboxEventHandler::~TrapStyleListboxEventHandler() = default;

bool16 TrapStyleListboxEventHandler::ButtonDblClk(IEvent*) { return kTrue; }
