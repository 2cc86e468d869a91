#include "GreetButtonObserver.h"

#include <kestrum/Alerts.h>
#include <kestrum/HostIDs.h>
#include <kestrum/LocalText.h>
#include <kestrum/Widgets.h>

#include <string>

GreetButtonObserver::GreetButtonObserver(IQdUnknown* boss)
    : CObserver(boss, IObserver::kDefaultIID) {}

GreetButtonObserver::~GreetButtonObserver() = default;

// Called when the button's state changes; a press is what greets. The greeting names the panel
// and the count; each language puts them where its grammar wants them.
void GreetButtonObserver::Update(const ClassID& change, ISubject*, const QdIID&, void*) {
  if (change != kButtonPressedMessage) return;
  ++greetings;
  std::string panel = QdString("kGreeterPanelTitle").GetDisplayString();
  CAlert::WarningAlert(FillInLocalText(QdString("kGreeting"), panel, std::to_string(greetings)));
}

void GreetButtonObserver::AutoAttach() {
  if (auto subject = Query<ISubject>(this))
    subject->AttachObserver(this, ITriStateControlData::kDefaultIID, IObserver::kDefaultIID);
}

void GreetButtonObserver::AutoDetach() {
  if (auto subject = Query<ISubject>(this))
    subject->DetachObserver(this, ITriStateControlData::kDefaultIID, IObserver::kDefaultIID);
}
