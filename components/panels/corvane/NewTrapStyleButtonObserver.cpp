#include "NewTrapStyleButtonObserver.h"

#include "CorvaneID.h"

NewTrapStyleButtonObserver::NewTrapStyleButtonObserver(IQdUnknown* boss)
    : CObserver(boss, IObserver::kDefaultIID) {}

NewTrapStyleButtonObserver::~NewTrapStyleButtonObserver() = default;

void NewTrapStyleButtonObserver::Update(const ClassID&, ISubject*, const QdIID&, void*) {}

void NewTrapStyleButtonObserver::AutoAttach() {}

void NewTrapStyleButtonObserver::AutoDetach() {}
