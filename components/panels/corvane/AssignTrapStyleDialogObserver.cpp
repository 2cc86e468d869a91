#include "AssignTrapStyleDialogObserver.h"

#include "CorvaneID.h"

AssignTrapStyleDialogObserver::AssignTrapStyleDialogObserver(IQdUnknown* boss)
    : CDialogObserver(boss) {}

AssignTrapStyleDialogObserver::~AssignTrapStyleDialogObserver() = default;

void AssignTrapStyleDialogObserver::AutoAttach() { CDialogObserver::AutoAttach(); }

void AssignTrapStyleDialogObserver::AutoDetach() { CDialogObserver::AutoDetach(); }

void AssignTrapStyleDialogObserver::Update(const ClassID& change, ISubject* subject,
                                           const QdIID& protocol, void* changedBy) {
  CDialogObserver::Update(change, subject, protocol, changedBy);
}
