#include "AssignTrapStyelDialogController.h"

#include "CorvaneID.h"

AssignTrapStyelDialogController::AssignTrapStyelDialogController(IQdUnknown* boss)
    : CDialogController(boss) {}

AssignTrapStyelDialogController::~AssignTrapStyelDialogController() = default;

void AssignTrapStyelDialogController::InitializeDialogFields(IActiveContext*) {}

WidgetID AssignTrapStyelDialogController::ValidateDialogFields(IActiveContext*) {
  return kInvalidWidgetID;
}

void AssignTrapStyelDialogController::ApplyDialogFields(IActiveContext*, const WidgetID&) {}

WidgetID AssignTrapStyelDialogController::GetSelectedPageChoice() { return kInvalidWidgetID; }
