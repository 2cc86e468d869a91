// Injected faults: the host allocator failing the k-th allocation, for every k, across the opening
// of each dialog and each operation; saves that fail; loads of files that cannot be used. No
// crash, no leak, nothing half-changed, the old file whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "CorvaneID.h"
#include "UserSession.h"
#include "core/ObjectModel.h"
#include "model/ModelApi.h"

namespace reliability {
namespace {

namespace model = kestrum::host::model;
using kestrum::host::Allocator;

// Rows of the starting front document: 0 [No Trap Style], 1 [Default], 2 kFormatColon (unused),
// 3 Thin, 4 thin (unused), 5 Wide, 6 Überfüllung.
constexpr int kUnusedRow = 2;
// These row numbers hold for the list as a session starts. A step that adds, renames or removes a
// style can shift them, so the cases use them early in their steps.
constexpr int kThinRow = 3;
constexpr int kWideRow = 5;

// An Action carries a menu command in the same int field that holds a row number for a click.
int Menu(ActionID action) { return static_cast<int>(action); }

// One operation to be tried under failing allocations. Both lists are replayed from a fresh
// session for each k, so they must do the same work each time, or the k counted in the first run
// would point at another allocation.
struct FaultCase {
  const char* what;
  std::vector<Action> before;     // brings the session to where the operation starts
  std::vector<Action> operation;  // the allocations of these fail, one k at a time
};

// Opening a dialog and pressing its OK are often separate cases. Steps placed in `before` run
// without faults, so the failures fall on the part named. Some operations end with a dialog still
// open, which the test cancels after its comparison.
const FaultCase kFaultCases[] = {
    {"opening the new-style dialog",
     {},
     {{.what = Do::kMenu, .index = Menu(kNewTrapStyleActionID)}}},
    {"OK in the new-style dialog",
     {{.what = Do::kMenu, .index = Menu(kNewTrapStyleActionID)},
      {.what = Do::kField, .field = "name", .text = "Fresh"}},
     {{.what = Do::kOK}}},
    {"opening the duplicate dialog",
     {{.what = Do::kClick, .index = kThinRow}},
     {{.what = Do::kMenu, .index = Menu(kDuplicateTrapStyleActionID)}}},
    {"OK in the duplicate dialog",
     {{.what = Do::kClick, .index = kThinRow},
      {.what = Do::kMenu, .index = Menu(kDuplicateTrapStyleActionID)}},
     {{.what = Do::kOK}}},
    {"opening the edit dialog by a double click",
     {},
     {{.what = Do::kDoubleClick, .index = kWideRow}}},
    {"the edit dialog with a rename and OK",
     {{.what = Do::kClick, .index = kWideRow}},
     {{.what = Do::kMenu, .index = Menu(kEditTrapStyleActionID)},
      {.what = Do::kField, .field = "name", .text = "Aardvark"},
      {.what = Do::kField, .field = "width", .text = "2"},
      {.what = Do::kOK}}},
    {"deleting an unused style, confirmed",
     {{.what = Do::kClick, .index = kUnusedRow}},
     {{.what = Do::kDeleteButton, .answer = 1}}},
    {"deleting a used style: the replacement dialog opens",
     {{.what = Do::kClick, .index = kThinRow}},
     {{.what = Do::kDeleteButton, .keys = kAlt}}},
    {"the replacement dialog and OK",
     {{.what = Do::kClick, .index = kThinRow}},
     {{.what = Do::kDeleteButton, .keys = kAlt}, {.what = Do::kOK}}},
    {"dragging a used style onto Delete",
     {{.what = Do::kClick, .index = kWideRow}},
     {{.what = Do::kDragToDelete, .keys = kAlt}, {.what = Do::kOK}}},
    {"dragging a style onto New",
     {{.what = Do::kClick, .index = kWideRow}},
     {{.what = Do::kDragToNew}, {.what = Do::kOK}}},
    {"the New button", {}, {{.what = Do::kNewButton}}},
    {"loading styles from a closed file",
     {},
     {{.what = Do::kMenu, .index = Menu(kLoadTrapStylesActionID), .text = "Library.kdoc"}}},
    {"opening the Assign dialog",
     {},
     {{.what = Do::kMenu, .index = Menu(kAssignTrapStyleActionID)}}},
    {"the Assign dialog, two presses and OK",
     {},
     {{.what = Do::kMenu, .index = Menu(kAssignTrapStyleActionID)},
      {.what = Do::kField, .field = "style", .text = "Wide"},
      {.what = Do::kDialogButton, .field = "assign"},
      {.what = Do::kField, .field = "range", .text = "2-3"},
      {.what = Do::kDialogButton, .field = "assign"},
      {.what = Do::kOK}}},
    {"an Alt click assigning to the selected pages",
     {{.what = Do::kSelectPages, .text = "1-3"}},
     {{.what = Do::kClick, .index = kWideRow, .keys = kAlt}}},
    {"selecting the unused styles",
     {},
     {{.what = Do::kMenu, .index = Menu(kSelectUnusedTrapStylesActionID)}}},
    {"switching the row size",
     {{.what = Do::kClick, .index = kThinRow}},
     {{.what = Do::kMenu, .index = Menu(kPanelRowSizeActionID)}}},
    {"a new style, undo and redo",
     {},
     {{.what = Do::kNewButton}, {.what = Do::kUndo}, {.what = Do::kRedo}}},
};

class AllocationFaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  // An assertion can end the test while a failure is still armed; without this the next test would
  // inherit it.
  void TearDown() override { Allocator::Reset(); }

  // The results of the actions are dropped on purpose. After a failed allocation a dialog may not
  // have opened, and the steps meant for it are then refused; what counts is the state at the end.
  static void Run(Session& session, const std::vector<Action>& actions) {
    for (const Action& action : actions) session.Take(action);
  }
};

// Every k, or in CI every k up to 40 and then every fifth: KESTRUM_LONG=1 takes them all.
bool Tried(int64 k) {
  // Unset, empty, or starting with 0 all mean the shorter run.
  const char* full = std::getenv("KESTRUM_LONG");
  // In the shorter run k = 39 is tried, 41 is not, and 45 is.
  return (full && *full && *full != '0') || k < 40 || k % 5 == 0;
}

// Runs the operation once without faults to learn its start state, its end state and its number of
// allocations, then once more for each chosen k with that one allocation failing.
TEST_P(AllocationFaultTest, NoCrashNoLeakNothingHalfChanged) {
  const FaultCase& c = GetParam();
  std::string before, after;
  int64 allocations = 0;
  {
    // Lives in a block of its own, so this session is gone before the loop starts the next one.
    Session session;
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    Run(session, c.before);
    before = session.State(false);
    // Read after the preparing steps, so that only allocations made by the operation itself are
    // counted.
    const int64 start = Allocator::Allocations();
    Run(session, c.operation);
    allocations = Allocator::Allocations() - start;
    // Includes a dialog the operation leaves open, if State shows it, because the loop also
    // compares before cancelling.
    after = session.State(false);
    ASSERT_FALSE(session.Check()) << *session.Check();
  }
  RecordProperty("allocations", std::to_string(allocations));
  // Leaves the test here, as the loop would have no k to try and would pass without checking
  // anything.
  if (allocations == 0) GTEST_SKIP() << "the operation allocates nothing: nothing can fail";
  // k counts from zero: with three allocations the failing one is in turn the first, second and
  // third.
  for (int64 k = 0; k < allocations; ++k) {
    if (!Tried(k)) continue;
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(allocations) +
                 " fails");
    Session session;
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    Run(session, c.before);
    // Lets k allocations through, fails one, and then lets the rest succeed. The code under test
    // therefore carries on after the failure with a working allocator and has to unwind or finish
    // properly.
    Allocator::FailAfter(k, 1);
    Run(session, c.operation);
    // Must come before the checks, which run host code: if the operation stopped short of its k-th
    // allocation, the failure would still be armed and would strike there.
    Allocator::Reset();
    // A utility the host could not make is missed as a mis-wired one would be: expected here.
    session.GetHost().GetJournal().ForgetMisses();
    auto failed = session.Check();
    ASSERT_FALSE(failed) << *failed;
    const std::string now = session.State(false);
    // Only the two ends are accepted. For the edit case that rules out a style with its new name
    // but its old width, and for the case with undo and redo a document left at the undone step
    // would pass only because it equals the start.
    EXPECT_TRUE(now == before || now == after) << "half changed:\n--- before\n"
                                               << before << "--- after\n"
                                               << after << "--- now\n"
                                               << now;
    // Comes after the comparison, because cancelling could hide a half-made change by taking it
    // back.
    if (session.UI().IsDialogOpen()) session.Take({.what = Do::kCancel});
    failed = session.Finish();
    ASSERT_FALSE(failed) << *failed;
  }
}

// Each row becomes a test of its own, so a failure in one operation does not stop the others.
INSTANTIATE_TEST_SUITE_P(Operations, AllocationFaultTest, ::testing::ValuesIn(kFaultCases));

// ---- Saves that fail
// ------------------------------------------------------------------------------

std::string Read(const std::filesystem::path& path) {
  // Read as raw bytes, so two results are equal only if the files are. A file that cannot be
  // opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Limits the size of files the process may write while alive, as a full disk would.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit is lowered: by default, writing past the limit kills
  // the process, whereas with the signal ignored the write merely fails with an error.
  explicit FileSizeLimit(rlim_t bytes) {
    old = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged process
    // may raise the soft one again.
    rlimit small = saved;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  // Undone in the reverse order, so there is no moment with the low limit and the deadly signal
  // both in force.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old);
  }

 private:
  // The limit and the handler found at construction, put back by the destructor.
  rlimit saved{};
  sighandler_t old{};
};

// For each way of failing, a modified document is saved, and the error, the message, the old file
// and the document are checked. Then the obstacle is removed and the same save has to work.
TEST(FailingSaveTest, LeavesTheOldFileWholeAndTheDocumentModified) {
  struct Case {
    const char* what;
    // Makes the save fail; gives the path to save to (empty: the document's own file).
    std::function<std::string(const std::filesystem::path& folder)> arrange;
    // Set where the obstacle is a file permission, which root passes through.
    bool needsNonRoot = false;
  };
  // Declared outside the lambda because the limit has to outlast it and cover the save. It must
  // also come before `cases`, whose first row captures it by reference.
  std::unique_ptr<FileSizeLimit> limit;
  const Case cases[] = {
      {"the disk fills up while writing",
       [&](const std::filesystem::path&) {
         // Writing may begin but fails beyond byte 64, so the save is broken off part of the way
         // rather than refused at the start.
         limit = std::make_unique<FileSizeLimit>(64);
         return std::string();
       }},
      {"the folder is gone",
       [](const std::filesystem::path& folder) {
         // The folder "gone" is not created, so there is nowhere to put the file.
         return (folder / "gone" / "Alpha.kdoc").string();
       }},
      {"a folder stands where the file would go",
       [](const std::filesystem::path& folder) {
         // The save cannot put a file in place of this directory.
         std::filesystem::create_directories(folder / "Taken.kdoc");
         return (folder / "Taken.kdoc").string();
       }},
      {"the folder is read-only",
       [](const std::filesystem::path& folder) {
         // Files in the folder can still be read and listed, but none can be created, renamed or
         // removed there.
         std::filesystem::permissions(
             folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         return std::string();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsNonRoot && ::geteuid() == 0) {
      std::cout << "skipped, running as root: " << c.what << "\n";
      // Goes on to the next row; a skip would end the whole test and lose the rows that can run as
      // root.
      continue;
    }
    Session session;
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    // Gives the document a change that is not yet in its file, so the old file and the state in
    // memory really differ.
    session.Take({.what = Do::kNewButton});
    IDocument* document = model::FrontDocument(session.GetHost());
    ASSERT_TRUE(document->IsModified());
    const auto own = session.Folder() / "Alpha.kdoc";
    // The old contents are read before the obstacle is set up, while the folder is still as the
    // session made it.
    const std::string old = Read(own);
    const std::string state = session.State();

    // Set up last, just before the save, because the size limit applies to everything the process
    // writes and the permissions to everything in the folder.
    const std::string path = c.arrange(session.Folder());
    const ErrorCode code = model::SaveDocument(session.GetHost(), document, path);
    // Both obstacles are lifted at once, whichever row it is; lifting one that was not set changes
    // nothing. The checks, the second save and the clean-up of the folder need them gone.
    limit.reset();
    std::filesystem::permissions(session.Folder(), std::filesystem::perms::owner_all);

    EXPECT_NE(code, kSuccess);
    const std::string& message = model::LastFileError(session.GetHost());
    EXPECT_NE(message.find(path.empty() ? own.filename().string()
                                        : std::filesystem::path(path).filename().string()),
              std::string::npos)
        << "the message names the file: " << message;
    // Checked even when the save went to another path, since that too must leave the document's
    // own file alone.
    EXPECT_EQ(Read(own), old) << "the old file is whole";
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(session.State(), state);
    // Searching backwards from position 0 can match only at the start of the name, so the result
    // is 0 exactly for names that begin with ".Alpha".
    for (const auto& entry : std::filesystem::directory_iterator(session.Folder()))
      EXPECT_NE(entry.path().filename().string().rfind(".Alpha", 0), 0u)
          << "a temporary file is left: " << entry.path();
    auto failed = session.Check();
    EXPECT_FALSE(failed) << *failed;
    // Saving again where it can works, and the document is then saved.
    EXPECT_EQ(model::SaveDocument(session.GetHost(), document), kSuccess)
        << model::LastFileError(session.GetHost());
    EXPECT_FALSE(document->IsModified());
  }
}

// ---- Loads that fail
// ------------------------------------------------------------------------------

struct BadFile {
  const char* what;
  // The name within the session's folder. The menu action takes it as the user's choice, and the
  // messages must contain it.
  const char* name;
  // Writes the file into the folder (nothing: it does not exist).
  std::function<void(const std::filesystem::path&)> write;
  // Where this is empty the search succeeds in any message, so those rows only require that the
  // file is named.
  const char* reason;  // a word the message gives
};

// A row with a null writer leaves the folder as the session set it up. The rows that write JSON
// keep the format and version fields valid, so that the refusal comes from the one thing wrong
// with the contents.
const BadFile kBadFiles[] = {
    {"malformed", "Malformed.kdoc", nullptr, "line"},
    {"of a future version", "Future.kdoc", nullptr, "version"},
    {"missing", "Missing.kdoc", nullptr, "no such file"},
    {"a folder", "Folder.kdoc",
     [](const std::filesystem::path& p) { std::filesystem::create_directories(p); }, "folder"},
    {"empty", "Empty0.kdoc", [](const std::filesystem::path& p) { std::ofstream{p}; }, ""},
    {"invalid UTF-8 in a style name", "Bytes.kdoc",
     [](const std::filesystem::path& p) {
       // The two bytes are raw in the file, not JSON escapes, and no UTF-8 text contains them.
       std::ofstream(p) << "{\"format\": \"kestrum-document\", \"version\": 1, \"sections\": "
                           "[{\"pages\": 1}], \"styles\": [{\"name\": \"bad \xff\xfe name\"}]}";
     },
     ""},
    {"a page naming an unknown style", "Unknown.kdoc",
     [](const std::filesystem::path& p) {
       // The file lists no styles at all, so the name on its page refers to nothing, and the
       // message has to quote it.
       std::ofstream(p) << "{\"format\": \"kestrum-document\", \"version\": 1, \"sections\": "
                           "[{\"pages\": 1}], \"pages\": [{\"style\": \"Nowhere\"}]}";
     },
     "Nowhere"},
    {"a style twice", "Twice.kdoc",
     [](const std::filesystem::path& p) {
       std::ofstream(p) << "{\"format\": \"kestrum-document\", \"version\": 1, \"sections\": "
                           "[{\"pages\": 1}], \"styles\": [{\"name\": \"A\"}, {\"name\": \"A\"}]}";
     },
     "twice"},
};

// Puts the bad file in the session's folder and, after each test, requires the session to be
// exactly as it was before the attempt.
class BadLoadTest : public ::testing::TestWithParam<BadFile> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    // Only known once the session has started, because the folder belongs to it.
    path = session.Folder() / GetParam().name;
    // An empty std::function tests false; calling it would throw.
    if (GetParam().write) GetParam().write(path);
    state = session.State();
  }
  void TearDown() override {
    // Compared before Finish, while the session is still running.
    EXPECT_EQ(session.State(), state) << "nothing changed";
    auto failed = session.Check();
    EXPECT_FALSE(failed) << *failed;
    failed = session.Finish();
    EXPECT_FALSE(failed) << *failed;
  }

  void ExpectClearMessage(const std::string& message) {
    EXPECT_NE(message.find(GetParam().name), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
  }

  Session session;
  std::filesystem::path path;
  std::string state;
};

TEST_P(BadLoadTest, OpeningTheFileIsRefusedWithItsReason) {
  // Starts as success, so the check below proves that the call itself set an error.
  ErrorCode code = kSuccess;
  EXPECT_EQ(model::OpenDocumentFile(session.GetHost(), path.string(), true, &code), nullptr);
  EXPECT_NE(code, kSuccess);
  ExpectClearMessage(model::LastFileError(session.GetHost()));
}

// The host tells the user why the chosen file would not open; nothing is loaded.
TEST_P(BadLoadTest, LoadingStylesFromItLoadsNothing) {
  auto result = session.Take(
      {.what = Do::kMenu, .index = Menu(kLoadTrapStylesActionID), .text = GetParam().name});
  // The menu action counts as carried out although nothing was loaded: the user learns of the
  // failure from the one error alert.
  EXPECT_TRUE(result) << result.message;
  ASSERT_EQ(session.LastAlerts().size(), 1u);
  EXPECT_EQ(session.LastAlerts()[0].kind, "error");
  ExpectClearMessage(session.LastAlerts()[0].text);
  ExpectClearMessage(model::LastFileError(session.GetHost()));
  // A sequence left open by the failed load would show here.
  EXPECT_FALSE(model::IsSequenceOpen(session.GetHost()));
}

// The file passes the choice and is gone when it is opened, so each row, whatever was wrong with
// its contents, must now fail as a missing file.
TEST_P(BadLoadTest, TheFileRemovedBetweenTheChoiceAndTheOpening) {
  auto& answers = session.GetHost().Answers();
  const std::string chosen = path.string();
  // Stands in for the file chooser, and removes the chosen file just before answering with it. The
  // path is captured by value, so the answer does not depend on the fixture.
  answers.askFile = [chosen](const std::vector<kestrum::host::FileFilter>&, const std::string&) {
    // Also removes the row that is a directory, and does nothing for the row whose file was
    // missing from the start.
    std::filesystem::remove_all(chosen);
    return std::optional<std::optional<std::string>>(chosen);
  };
  auto result = session.UI().RunMenuItem(kTrapStylePanelWidgetID, kLoadTrapStylesActionID);
  // Taken out before the first assertion, so a failing check cannot leave the deleting answer in
  // place for the teardown.
  answers.askFile = nullptr;
  EXPECT_TRUE(result) << result.message;
  ASSERT_EQ(answers.alerts.size(), 1u);
  EXPECT_EQ(answers.alerts[0].kind, "error");
  const std::string& message = model::LastFileError(session.GetHost());
  // The menu item was run on the UI directly, so the alerts are read from the host's answers. The
  // user must see the same text that the host keeps as its last error.
  EXPECT_EQ(answers.alerts[0].text, message);
  EXPECT_NE(message.find(GetParam().name), std::string::npos) << message;
  // The row's own reason is not looked for here, since the contents could no longer be read.
  EXPECT_NE(message.find("no such file"), std::string::npos) << message;
}

// Rows of the tables carry lambdas and lists: their descriptions name them.
void PrintTo(const BadFile& file, std::ostream* out) { *out << file.what; }
// The test library finds these functions through the argument's type, so they have to stay in the
// same namespace as the two structs.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.what; }

// Three tests for each of the eight rows, each with its own session and folder contents.
INSTANTIATE_TEST_SUITE_P(Files, BadLoadTest, ::testing::ValuesIn(kBadFiles));

}  // namespace
}  // namespace reliability
