/*
 * Ties the handler to the trap-style-list flavor, the one the list's drag source promises.
 */
#include "TrapStyleListDEHandler.h"

#include "CorvaneID.h"

TrapStyleListDEHandler::TrapStyleListDEHandler(IQdUnknown* boss) : CDataExchangeHandlerFor(boss) {}

TrapStyleListDEHandler::~TrapStyleListDEHandler() = default;

uint16 TrapStyleListDEHandler::GetFlavor() const { return kQdTrapStyleListFlavor; }
