// One session of the host as both front ends run it: the host started with its plug-ins, its
// locale, its undo limit and the documents named; the alerts the user is to see handed to the
// front end; new documents' names; and the report at the end. The shell and the window are
// views over it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Host.h"
#include "session/Recovery.h"
#include "ui/UISubsystem.h"

namespace kestrum::session {

struct SessionOptions {
  // Loaded first, in order: a path (with a slash), or a module name looked up in searchFolders.
  std::vector<std::string> plugIns;
  // Then every module of searchFolders not loaded already (see ChoosePlugIns).
  bool defaultPlugIns = false;
  // Where names and default modules are found, in order; the programs take PlugInFolders().
  std::vector<std::string> searchFolders;
  std::optional<std::string> locale;
  std::optional<std::string> undoLimit;  // as the undo-limit command takes it
  std::vector<std::string> documents;    // opened in order, the last in front
};

// What the end of a session tells, for standard error: the plug-in's failed checks, the
// reference ledger and the graphics regions still live.
struct EndReport {
  std::string text;
  bool balanced = true;  // nothing left behind, no check failed

  // The program's exit status after work that did or did not succeed.
  int ExitStatus(bool succeeded) const { return succeeded && balanced ? 0 : 1; }
};

// The steps undo keeps, as --undo-limit and the undo-limit command take them: a number from 1,
// or "unlimited"; nullopt for anything else, which UndoLimitError describes.
std::optional<std::size_t> ParseUndoLimit(std::string_view text);
std::string UndoLimitError(std::string_view text);

class Session {
 public:
  using AlertSink = std::function<void(const host::AlertRecord&)>;

  Session();
  // A session nobody finished ends here, and tells on standard error what it left behind.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Starts the host: the modules, the locale, the undo limit, then the documents. Refused with
  // the first thing that failed; the host then stands still, for Finish to report.
  host::UIResult Start(const SessionOptions& options);
  bool Running() const { return host != nullptr; }

  host::Host& GetHost() const { return *host; }
  host::UISubsystem& UI() const { return *ui; }

  // "Untitled-N" for the next new document, a name no open document has.
  std::string NextUntitledName();

  // The front end that shows alerts, warnings and errors: it hears, at each DeliverAlerts, the
  // ones recorded since the last, from the time it is set on. The front ends deliver once an
  // action is done; an action that ended with the host's global error set and no alert shown
  // is told then as an error alert with the error's text, once for each error set.
  void OnAlert(AlertSink sink);
  void DeliverAlerts();

  // The session's recovery copies; null when the user turned them off (KESTRUM_RECOVERY=off).
  Recovery* GetRecovery() const { return recovery.get(); }

  // Cancels a drag and the open dialogs, removes the session's recovery copies, stops the host
  // and tells what it left.
  EndReport Finish();

 private:
  std::unique_ptr<host::Host> host;
  std::unique_ptr<Recovery> recovery;
  host::UISubsystem* ui = nullptr;
  void TellRefusal();

  AlertSink alertSink;
  uint64_t errorsTold = 0;  // the host's count of errors set when the last was told
  std::size_t alertsDelivered = 0;
  int untitled = 0;
};

}  // namespace kestrum::session
