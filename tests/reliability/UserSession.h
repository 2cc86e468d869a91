// Random user sessions against the real host and module: a seeded generator of user actions, the
// checks that must hold after every one of them, the end-of-session undo and redo comparison, and
// a shrinker that cuts a failing action list down to the shortest one that still fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneHarness.h"
#include "ui/UISubsystem.h"

class IDocument;

namespace reliability {

enum class Do {
  kClick,         // row `index` with `keys`
  kDoubleClick,   // row `index` with `keys`
  kMenu,          // panel menu action `index`; `text` is the file chosen by a load
  kNewButton,     // with `keys`
  kDeleteButton,  // with `keys`
  kDragToNew,     // the list's selection onto New, with `keys`
  kDragToDelete,  // the list's selection onto Delete, with `keys`
  kField,         // dialog field `field` set to `text`
  kDialogButton,  // dialog button `field`
  kOK,
  kCancel,
  kUndo,
  kRedo,
  kSelectPages,     // page range `text` in the front document
  kNewDocument,     // with `index` pages
  kOpenFile,        // file `text` of the session's folder
  kSwitchDocument,  // open document `index`; one past the last: no front document
  kCloseDocument,   // the `index`th document opened during the session
  kSave,            // the front document, to its own file
  kShowPanel,
  kHidePanel,
};

// Key bits of Action::keys.
inline constexpr int kAlt = 1;
inline constexpr int kCmd = 2;
inline constexpr int kShift = 4;

struct Action {
  Do what = Do::kClick;
  int index = 0;
  int keys = 0;
  std::string field = {};
  std::string text = {};
  int answer = 1;  // the button queued for any alert the action raises
};

// The action as C++ that builds it again, for pasting a shrunk list into a regression test.
std::string ToCode(const Action& action);
std::string ToCode(const std::vector<Action>& actions);

struct Failure {
  std::size_t step = 0;  // index of the action after which a check failed; actions.size(): the end
  std::string message;
};

struct Options {
  bool checkEnd = true;  // undo everything, compare with the start; redo, compare with the end
};

// One run: a fresh host with the module, two documents opened from files and a folder of files
// to load from. Every action is followed by every check.
class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Generates and runs `count` actions from `seed`; `actions` gets what was run.
  std::optional<Failure> RunRandom(std::uint64_t seed, int count, std::vector<Action>& actions,
                                   Options options = {});
  // Runs a given list.
  std::optional<Failure> Replay(const std::vector<Action>& actions, Options options = {});

  // Below: the steps of a run, for tests that drive a session themselves.
  // Boots the host and opens the starting documents, with the panel shown.
  bool Start(std::string& error);
  // One action, then what the host does after an event (answers, alerts and errors cleared).
  kestrum::host::UIResult Take(const Action& action);
  // Every check of a session; the failure found first.
  std::optional<std::string> Check();
  // Undoes everything and compares with the start, then redoes and compares with the end.
  std::optional<std::string> Finish();
  // What a user could tell apart: every open document's styles and pages, the application's
  // styles, the front document, the rows and the open dialog.
  std::string State(bool withUI = true);
  // The alerts the last action raised.
  const std::vector<kestrum::host::AlertRecord>& LastAlerts() const { return lastAlerts; }
  // The host's global error as the last action left it.
  ErrorCode LastError() const { return lastError; }

  kestrum::host::Host& GetHost() { return *host; }
  kestrum::host::UISubsystem& UI() { return *ui; }
  const std::filesystem::path& Folder() const { return scratch->Path(); }
  // How many actions of each kind were taken and how many of them refused, as text.
  std::string Statistics() const;

 private:
  struct Generator;
  kestrum::host::UIResult Execute(const Action& action);
  // One helper per action that does more than press a widget.
  kestrum::host::UIResult RunMenu(const Action& action, kestrum::host::ModifierKeys keys);
  kestrum::host::UIResult StepHistory(bool undo, IDocument* front);
  kestrum::host::UIResult SelectPages(IDocument* front, const std::string& range);
  kestrum::host::UIResult NewDocument(int pages);
  kestrum::host::UIResult OpenFile(const std::string& name);
  kestrum::host::UIResult SwitchDocument(int position);
  kestrum::host::UIResult CloseDocument(int position);
  kestrum::host::UIResult Save(IDocument* front);
  void Count(const Action& action, const kestrum::host::UIResult& result);
  std::optional<std::string> CheckPanel();
  std::optional<std::string> ProbeRowStyles();
  std::optional<std::string> Saved(IDocument* document, const std::string& as, std::string& bytes);
  std::vector<std::string> AppSnapshot();

  std::unique_ptr<kestrum::host::Host> host;
  kestrum::host::UISubsystem* ui = nullptr;
  std::optional<corvane_harness::ScratchFolder> scratch;
  std::vector<IDocument*> startDocuments;
  std::vector<std::string> startFiles;       // the saved bytes of each at the start
  std::optional<std::string> reopenFailure;  // a file the session saved that does not open
  std::vector<std::string> startApp;
  std::vector<IDocument*> opened;  // documents made or opened by actions, still open
  int made = 0;
  std::vector<kestrum::host::AlertRecord> lastAlerts;
  ErrorCode lastError = kSuccess;
  std::map<Do, std::pair<int, int>> taken;  // kind: (taken, refused)
  std::map<std::string, int> dialogs;       // dialogs seen open after an action, by view
};

// Shortens a failing list: the prefix up to the failure, then chunks taken out while the rest
// still fails. At most `budget` replays.
std::vector<Action> Shrink(std::vector<Action> actions, const Failure& failure, int budget = 400);

}  // namespace reliability
