// The fourteen registration records of the module, in one table.
#include "ImplementationRegistration.h"

#include "AssignTrapStyelDialogController.h"
#include "AssignTrapStyleDialogObserver.h"
#include "CorvaneID.h"
#include "DeleteTrapStyleButtonDragDrop.h"
#include "DeleteTrapStyleButtonObserver.h"
#include "DeleteTrapStyleDialogController.h"
#include "NewTrapStyleButtonDragDrop.h"
#include "NewTrapStyleButtonObserver.h"
#include "TrapStyleDialogController.h"
#include "TrapStyleListBoxObserver.h"
#include "TrapStyleListDEHandler.h"
#include "TrapStyleListDragDropSource.h"
#include "TrapStyleListboxEventHandler.h"
#include "TrapStylePanel.h"
#include "TrapStylePanelMenuComponent.h"

const ImplementationRegistration* gRegistrationList = nullptr;

ImplementationRegistration::ImplementationRegistration(ImplementationID implementation,
                                                       ImplementationCreateProc createProc,
                                                       ImplementationDestroyProc destroyProc,
                                                       ImplementationSizeProc sizeProc,
                                                       ImplementationReadWriteProc readWriteProc)
    : id(implementation),
      create(createProc),
      destroy(destroyProc),
      size(sizeProc),
      readWrite(readWriteProc),
      fifth(nullptr),
      sixth(nullptr),
      next(gRegistrationList) {
  gRegistrationList = this;
}

namespace {

template <class T>
ImplementationRegistration Record(ImplementationID id,
                                  ImplementationReadWriteProc readWrite = nullptr) {
  return ImplementationRegistration(id, &CreateImplementation<T>, &DestroyImplementation<T>,
                                    &ImplementationSize<T>, readWrite);
}

// The panel's persisted state is its base view's; the host reaches it through the record.
void PanelReadWrite(IQdImplementation* object, IQdStream* stream, ImplementationID id) {
  static_cast<TrapStylePanel*>(object)->ReadWrite(stream, id);
}

}  // namespace

// Each record links itself at the head of the list when it is built, so a copy would link a
// dead object: the records are built in place from the prvalue Record returns.
const ImplementationRegistration gRegistrations[] = {
    Record<TrapStylePanelMenuComponent>(kTrapStylePanelMenuComponentImpl),
    Record<TrapStyleDialogController>(kTrapStyleDialogControllerImpl),
    Record<NewTrapStyleButtonObserver>(kNewTrapStyleButtonObserverImpl),
    Record<NewTrapStyleButtonDragDrop>(kNewTrapStyleButtonDragDropImpl),
    Record<DeleteTrapStyleButtonObserver>(kDeleteTrapStyleButtonObserverImpl),
    Record<DeleteTrapStyleButtonDragDrop>(kDeleteTrapStyleButtonDragDropImpl),
    Record<TrapStyleListDragDropSource>(kTrapStyleListDragDropSourceImpl),
    Record<TrapStyleListDEHandler>(kTrapStyleListDEHandlerImpl),
    Record<TrapStyleListBoxObserver>(kTrapStyleListBoxObserverImpl),
    Record<TrapStylePanel>(kTrapStylePanelImpl, &PanelReadWrite),
    Record<AssignTrapStyelDialogController>(kAssignTrapStyleDialogControllerImpl),
    Record<DeleteTrapStyleDialogController>(kDeleteTrapStyleDialogControllerImpl),
    Record<TrapStyleListboxEventHandler>(kTrapStyleListboxEventHandlerImpl),
    Record<AssignTrapStyleDialogObserver>(kAssignTrapStyleDialogObserverImpl),
};
