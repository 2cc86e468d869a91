#include "TrapStyleDialogController.h"

#include "CorvaneID.h"

TrapStyleDialogController::TrapStyleDialogController(IQdUnknown* boss) : CDialogController(boss) {}

TrapStyleDialogController::~TrapStyleDialogController() = default;

void TrapStyleDialogController::InitializeDialogFields(IActiveContext*) {}

WidgetID TrapStyleDialogController::ValidateDialogFields(IActiveContext*) {
  return kInvalidWidgetID;
}

void TrapStyleDialogController::ApplyDialogFields(IActiveContext*, const WidgetID&) {}
