#include "GreetButtonObserver.h"

#include <kestrum/Alerts.h>
#include <kestrum/HostIDs.h>
#include <kestrum/Widgets.h>

GreetButtonObserver::GreetButtonObserver(IQdUnknown* boss)
    : CObserver(boss, IObserver::kDefaultIID) {}

GreetButtonObserver::~GreetButtonObserver() = default;

// Called when the button's state changes; a press is what greets.
void GreetButtonObserver::Update(const ClassID& change, ISubject*, const QdIID&, void*) {
  if (change != kButtonPressedMessage) return;
  CAlert::WarningAlert(QdString("kGreeting"));
}

void GreetButtonObserver::AutoAttach() {
  if (auto subject = Query<ISubject>(this))
    subject->AttachObserver(this, ITriStateControlData::kDefaultIID, IObserver::kDefaultIID);
}

void GreetButtonObserver::AutoDetach() {
  if (auto subject = Query<ISubject>(this))
    subject->DetachObserver(this, ITriStateControlData::kDefaultIID, IObserver::kDefaultIID);
}
