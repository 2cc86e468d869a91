#include "session/Session.h"

#include <kestrum/Alerts.h>
#include <platform/Regions.h>

#include <algorithm>
#include <charconv>
#include <iostream>

#include "StandardHost.h"
#include "core/LocalTexts.h"
#include "model/ModelApi.h"
#include "session/PlugInSearch.h"

namespace kestrum::session {

std::optional<std::size_t> ParseUndoLimit(std::string_view text) {
  if (text == "unlimited") return host::kUnlimitedUndo;
  std::size_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

std::string UndoLimitError(std::string_view text) {
  return "the undo limit is a number of steps (1 or more) or unlimited, not " + std::string(text);
}

namespace {

// What the user is told of an action the host refused without a word from the plug-in: the
// global error's text, by code, where the host knows nothing more particular.
struct ErrorText {
  ErrorCode code;
  const char* key;
  const char* en;
  const char* de;
};
constexpr ErrorText kErrorTexts[] = {
    {kFailure, "kErrorFailure", "The action could not be done.",
     "Die Aktion konnte nicht ausgeführt werden."},
    {kOutOfMemoryError, "kErrorOutOfMemory", "There was not enough memory; nothing was changed.",
     "Der Speicher reichte nicht aus; es wurde nichts geändert."},
    {kInvalidParameterError, "kErrorInvalidParameter",
     "The action was refused: what it was given is not valid.",
     "Die Aktion wurde abgelehnt: Die Angaben sind ungültig."},
    {kNameInUseError, "kErrorNameInUse", "The name is in use already.",
     "Der Name wird bereits verwendet."},
    {kNotAllowedError, "kErrorNotAllowed", "The action is not allowed here.",
     "Die Aktion ist hier nicht erlaubt."},
    {kFileNotFoundError, "kErrorFileNotFound", "The file was not found.",
     "Die Datei wurde nicht gefunden."},
    {kFileReadError, "kErrorFileRead", "The file could not be read.",
     "Die Datei konnte nicht gelesen werden."},
    {kFileFormatError, "kErrorFileFormat", "The file is not a document this program reads.",
     "Die Datei ist kein Dokument, das dieses Programm lesen kann."},
    {kFileVersionError, "kErrorFileVersion", "The file is of a version this program does not read.",
     "Die Datei hat eine Version, die dieses Programm nicht lesen kann."},
    {kFileWriteError, "kErrorFileWrite", "The file could not be written.",
     "Die Datei konnte nicht geschrieben werden."},
};

}  // namespace

Session::Session() = default;

Session::~Session() {
  if (!host) return;
  EndReport report = Finish();
  if (!report.balanced) std::cerr << report.text;
}

host::UIResult Session::Start(const SessionOptions& options) {
  if (host) return host::UIResult::Refused("the session has started already");
  RecoverySettings recoverySettings = RecoverySettingsFromEnvironment();
  if (!recoverySettings.error.empty()) return host::UIResult::Refused(recoverySettings.error);
  host = host::CreateStandardHost();
  ui = host->Find<host::UISubsystem>();
  if (!ui) return host::UIResult::Refused("the host has no user interface");
  for (const ErrorText& text : kErrorTexts) {
    host->AddStrings("en_US", text.key, text.en);
    host->AddStrings("de_DE", text.key, text.de);
  }

  PlugInChoice modules =
      ChoosePlugIns(options.plugIns, options.defaultPlugIns, options.searchFolders);
  if (!modules.error.empty()) return host::UIResult::Refused(modules.error);
  for (const std::string& path : modules.paths) {
    std::string error;
    if (!host->LoadPlugIn(path, error)) return host::UIResult::Refused(error);
  }
  if (options.locale) {
    if (std::string refused = host->SetLocale(*options.locale); !refused.empty())
      return host::UIResult::Refused("--locale: " + refused);
  }
  if (options.undoLimit) {
    std::optional<std::size_t> steps = ParseUndoLimit(*options.undoLimit);
    if (!steps) return host::UIResult::Refused(UndoLimitError(*options.undoLimit));
    host::model::SetUndoLimit(*host, *steps);
  }
  for (const std::string& path : options.documents) {
    ErrorCode code = kSuccess;
    if (!host::model::OpenDocumentFile(*host, path, true, &code))
      return host::UIResult::Refused(host::model::LastFileError(*host));
  }
  host->RunIdleTasks();
  if (recoverySettings.enabled)
    recovery = std::make_unique<Recovery>(*host, RecoveryFolder(), recoverySettings.delays);
  return host::UIResult::Ok();
}

std::string Session::NextUntitledName() {
  while (true) {
    std::string name =
        host::LocalText(*host, "kUntitledDocumentName", {std::to_string(++untitled)});
    std::vector<IDocument*> open = host::model::Documents(*host);
    if (std::none_of(open.begin(), open.end(), [&](IDocument* document) {
          return document->GetName().GetUTF8String() == name;
        }))
      return name;
  }
}

void Session::OnAlert(AlertSink sink) {
  alertSink = std::move(sink);
  alertsDelivered = host ? host->Answers().alerts.size() : 0;
}

void Session::TellRefusal() {
  const ErrorCode error = host->GlobalError();
  if (error == kSuccess || host->GlobalErrorsSet() == errorsTold) return;
  errorsTold = host->GlobalErrorsSet();
  // Told already, by the plug-in's own alert; a cancel is the user's own doing.
  if (alertsDelivered < host->Answers().alerts.size() || error == kCancelledError) return;
  std::string text = host->ErrorDetail();
  for (const ErrorText& known : kErrorTexts)
    if (text.empty() && known.code == error) text = host->Translate(known.key).value_or(known.en);
  if (text.empty())
    text = host->Translate("kErrorFailure").value_or("") + " (" + std::to_string(error) + ")";
  host->SetErrorDetail({});
  QdString shown(text);
  shown.SetTranslatable(kFalse);
  CAlert::ErrorAlert(shown);
}

void Session::DeliverAlerts() {
  if (!host) return;
  const std::vector<host::AlertRecord>& alerts = host->Answers().alerts;
  // A test may have cleared the record; what is recorded from then on is new.
  alertsDelivered = std::min(alertsDelivered, alerts.size());
  TellRefusal();
  while (alertsDelivered < alerts.size()) {
    // A copy: the front end may raise alerts of its own while it shows this one.
    host::AlertRecord alert = alerts[alertsDelivered++];
    if (alertSink) alertSink(alert);
  }
}

EndReport Session::Finish() {
  EndReport report;
  if (!host) return report;
  if (ui) {
    ui->CancelDrag();
    // Each open dialog is cancelled in turn; one that will not go is left to the host's stop.
    while (IDialog* front = ui->FrontDialog())
      if (!ui->PressCancel() || ui->FrontDialog() == front) break;
  }
  // A normal end: what the copies kept is saved, or the user chose to let it go.
  if (recovery) recovery->RemoveAll();
  recovery.reset();
  // A plug-in that went without an interface the host should give did not do its work.
  const std::string missed = host->GetJournal().DescribeMisses();
  host->Stop();
  int64 outstanding = host::Ledger::Outstanding(host->Objects());
  // What is left may belong to a module that is gone by now: it is described before the host
  // goes.
  report.text = missed + "ledger: " + std::to_string(outstanding) + " outstanding\n";
  if (outstanding != 0) report.text += host::Ledger::Describe(host->Objects());
  host.reset();
  ui = nullptr;
  alertSink = nullptr;
  int32_t regions = KsLiveRegionCount();
  if (regions != 0) report.text += "regions: " + std::to_string(regions) + " still live\n";
  report.balanced = outstanding == 0 && regions == 0 && missed.empty();
  return report;
}

}  // namespace kestrum::session
