#include "TrapStyleListBoxObserver.h"

#include "CorvaneID.h"

TrapStyleListBoxObserver::TrapStyleListBoxObserver(IQdUnknown* boss)
    : CObserver(boss, IObserver::kDefaultIID) {}

TrapStyleListBoxObserver::~TrapStyleListBoxObserver() = default;

void TrapStyleListBoxObserver::Update(const ClassID&, ISubject*, const QdIID&, void*) {}

void TrapStyleListBoxObserver::AutoAttach() {}

void TrapStyleListBoxObserver::AutoDetach() {}

void TrapStyleListBoxObserver::LazyUpdate(ISubject*, const QdIID&, const LazyNotificationData*) {}

void TrapStyleListBoxObserver::RebuildList() {}

void TrapStyleListBoxObserver::AttachToDocumentStyles(IDocument*) {}

void TrapStyleListBoxObserver::AttachToSessionStyles() {}

void TrapStyleListBoxObserver::DetachFromDocumentStyles(IDocument*) {}

void TrapStyleListBoxObserver::DetachFromSessionStyles() {}

void TrapStyleListBoxObserver::ForwardListChange(ClassID, QdIID) {}
