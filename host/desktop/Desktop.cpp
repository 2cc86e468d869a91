#include "desktop/Desktop.h"

#include <platform/Regions.h>

#include <iostream>

#include "StandardHost.h"
#include "model/ModelApi.h"

namespace kestrum::desktop {

Desktop::Desktop() = default;

Desktop::~Desktop() { Finish(); }

std::string Desktop::Boot(const DesktopOptions& options) {
  host = host::CreateStandardHost();
  ui = host->Find<UISubsystem>();
  if (!ui) return "the host has no user interface";
  for (const std::string& path : options.plugIns) {
    std::string error;
    if (!host->LoadPlugIn(path, error)) return error;
  }
  if (options.locale) {
    std::vector<std::string> locales = host->Locales();
    if (std::find(locales.begin(), locales.end(), *options.locale) == locales.end())
      return "no strings for the locale " + *options.locale;
    host->SetLocale(*options.locale);
  }
  for (const std::string& path : options.documents) {
    ErrorCode code = kSuccess;
    if (!host::model::OpenDocumentFile(*host, path, true, &code))
      return host::model::LastFileError(*host);
  }
  host->RunIdleTasks();
  return {};
}

bool Desktop::Finish(std::string* report) {
  if (!host) return true;
  if (ui) {
    ui->CancelDrag();
    // Each open dialog is cancelled in turn; one that will not go is left to the host's stop.
    while (IDialog* front = ui->FrontDialog())
      if (!ui->PressCancel() || ui->FrontDialog() == front) break;
  }
  // A plug-in that went without an interface the host should give did not do its work.
  const std::string missed = host->GetJournal().DescribeMisses();
  if (!report) std::cerr << missed;
  host->Stop();
  int64 outstanding = host::Ledger::Outstanding(host->Objects());
  std::string described = outstanding ? host::Ledger::Describe(host->Objects()) : std::string();
  // What is left may belong to a module that is gone by now: it is described before the host
  // goes, and told here only when the caller asked for no report of its own to tell.
  if (outstanding && !report)
    std::cerr << "ledger: " << outstanding << " outstanding\n" << described;
  host.reset();
  ui = nullptr;
  int32_t regions = KsLiveRegionCount();
  if (report) {
    *report = missed + "ledger: " + std::to_string(outstanding) + " outstanding\n" + described;
    if (regions) *report += "regions: " + std::to_string(regions) + " still live\n";
  }
  return outstanding == 0 && regions == 0 && missed.empty();
}

void Desktop::Changed() {
  if (!host) return;
  host->RunIdleTasks();
  emit changed();
}

void Desktop::Refused(const std::string& why) { emit refused(QString::fromStdString(why)); }

void Desktop::Done(const host::UIResult& result) {
  if (!result) Refused(result.message);
  Changed();
}

}  // namespace kestrum::desktop
