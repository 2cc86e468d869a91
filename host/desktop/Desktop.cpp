/*
 * Keeps one session going for the window and answers its actions with signals. Boot wires up
 * texts, alerts and the recovery timer once the session has started; Changed then runs idle tasks,
 * recovery, the redraw signal and the held alerts, in that order. KeepRecoveryCopies is reached
 * from the timer and from Changed alike.
 */
#include "desktop/Desktop.h"

#include <iostream>

#include "desktop/DesktopStrings.h"
#include "desktop/QtConvert.h"
#include "model/ModelApi.h"

namespace kestrum::desktop {

Desktop::Desktop() = default;

Desktop::~Desktop() = default;

std::string Desktop::Boot(const DesktopOptions& options) {
  host::UIResult started = session.Start(options);
  if (!started) return started.message;
  AddDesktopStrings(GetHost());
  session.OnAlert([this](const host::AlertRecord& alert) { emit alerted(alert); });
  if (session::Recovery* recovery = session.GetRecovery()) {
    recoveryTimer.setSingleShot(true);
    recoveryTimer.setInterval(recovery->Delays().idle);
    connect(&recoveryTimer, &QTimer::timeout, this, &Desktop::KeepRecoveryCopies);
  }
  return {};
}

// A report asked for is filled in even when the end is balanced.
bool Desktop::Finish(std::string* report) {
  session::EndReport end = End();
  if (report)
    *report = end.text;
  else if (!end.balanced)
    std::cerr << end.text;
  return end.balanced;
}

void Desktop::KeepRecoveryCopies() {
  session::Recovery* recovery = Running() ? session.GetRecovery() : nullptr;
  if (!recovery) return;
  if (working) {
    // Tries again one idle delay later rather than dropping the copy.
    recoveryTimer.start();
    return;
  }
  if (!recovery->Due(session::Recovery::Clock::now())) {
    // A dialog holds its changes open: they are written once it closes.
    if (host::model::IsSequenceOpen(GetHost())) recoveryTimer.start();
    return;
  }
  if (std::string problem = recovery->Write(); !problem.empty())
    Refused(Text("kDesktopNoRecoveryCopy", {Q(problem)}).toStdString());
}

void Desktop::Changed() {
  if (!Running()) return;
  GetHost().RunIdleTasks();
  if (session::Recovery* recovery = session.GetRecovery()) {
    recovery->Input(session::Recovery::Clock::now());
    // Asked before the restart puts the timeout off: with actions coming faster than the idle
    // delay, the timer alone would never get here.
    KeepRecoveryCopies();
    recoveryTimer.start();
  }
  emit changed();
  // The boxes go over what the redraw left open, not over a dialog that is about to close.
  session.DeliverAlerts();
}

void Desktop::Refused(const std::string& why) { emit refused(QString::fromStdString(why)); }

void Desktop::Done(const host::UIResult& result) {
  if (!result) Refused(result.message);
  Changed();
}

}  // namespace kestrum::desktop
