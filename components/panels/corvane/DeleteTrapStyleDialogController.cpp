#include "DeleteTrapStyleDialogController.h"

#include "CorvaneID.h"

DeleteTrapStyleDialogController::DeleteTrapStyleDialogController(IQdUnknown* boss)
    : CDialogController(boss) {}

DeleteTrapStyleDialogController::~DeleteTrapStyleDialogController() = default;

void DeleteTrapStyleDialogController::InitializeDialogFields(IActiveContext*) {}

void DeleteTrapStyleDialogController::ApplyDialogFields(IActiveContext*, const WidgetID&) {}
