#include "NewTrapStyleButtonObserver.h"

#include <kestrum/Alerts.h>
#include <kestrum/Commands.h>
#include <kestrum/HostIDs.h>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

NewTrapStyleButtonObserver::NewTrapStyleButtonObserver(IQdUnknown* boss)
    : CObserver(boss, IObserver::kDefaultIID) {}

NewTrapStyleButtonObserver::~NewTrapStyleButtonObserver() = default;

// Called when the button is pressed (or its state otherwise changes).
void NewTrapStyleButtonObserver::Update(const ClassID& change, ISubject*, const QdIID&, void*) {
  const bool16 alt = IsOptionAltKeyPressed();
  if (change != kButtonPressedMessage) return;
  auto state = Query<ITriStateControlData>(this);
  if (!state || !state->IsSelected()) return;

  if (alt) {
    // The dialog creates the style on OK, in its own sequence.
    TrapStylePanelUtils::OpenTrapStyleDialog(TrapStylePanelUtils::TrapStyleDialogMode::kNew);
    return;
  }

  ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
  if (sequence) sequence->SetName(QdString("New Trap Style"));
  if (auto table = Adopt(TrapStylePanelUtils::QueryActiveTrapStyleTable())) {
    const QdString name = table->MakeUniqueName(QdString());
    const ErrorCode error = table->AddStyle(1, name);
    if (error != kSuccess) ErrorUtils::QdSetGlobalErrorCode(error, nullptr, nullptr, nullptr);
  }
  // Ended whatever happened: with the error set, the host takes the step back.
  CmdUtils::EndCommandSequence(sequence);
}

void NewTrapStyleButtonObserver::AutoAttach() {
  if (auto subject = Query<ISubject>(this))
    subject->AttachObserver(this, ITriStateControlData::kDefaultIID, IObserver::kDefaultIID);
}

void NewTrapStyleButtonObserver::AutoDetach() {
  if (auto subject = Query<ISubject>(this))
    subject->DetachObserver(this, ITriStateControlData::kDefaultIID, IObserver::kDefaultIID);
}
