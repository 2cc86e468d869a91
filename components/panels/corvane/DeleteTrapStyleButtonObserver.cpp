#include "DeleteTrapStyleButtonObserver.h"

#include "CorvaneID.h"

DeleteTrapStyleButtonObserver::DeleteTrapStyleButtonObserver(IQdUnknown* boss)
    : CObserver(boss, IObserver::kDefaultIID) {}

DeleteTrapStyleButtonObserver::~DeleteTrapStyleButtonObserver() = default;

void DeleteTrapStyleButtonObserver::Update(const ClassID&, ISubject*, const QdIID&, void*) {}

void DeleteTrapStyleButtonObserver::AutoAttach() {}

void DeleteTrapStyleButtonObserver::AutoDetach() {}

void DeleteTrapStyleButtonObserver::UpdateDeleteButtonState() {}
