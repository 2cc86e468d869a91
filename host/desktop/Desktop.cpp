#include "desktop/Desktop.h"

#include <iostream>

#include "desktop/DesktopStrings.h"

namespace kestrum::desktop {

Desktop::Desktop() = default;

Desktop::~Desktop() = default;

std::string Desktop::Boot(const DesktopOptions& options) {
  host::UIResult started = session.Start(options);
  if (!started) return started.message;
  AddDesktopStrings(GetHost());
  session.OnAlert([this](const host::AlertRecord& alert) { emit alerted(alert); });
  return {};
}

bool Desktop::Finish(std::string* report) {
  session::EndReport end = End();
  if (report)
    *report = end.text;
  else if (!end.balanced)
    std::cerr << end.text;
  return end.balanced;
}

void Desktop::Changed() {
  if (!Running()) return;
  GetHost().RunIdleTasks();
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
