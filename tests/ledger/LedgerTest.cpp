// The ledger in a real shell, run as a child process with a fixture module that gets its
// references wrong: a release too many stops the program where it happens, naming the boss, the
// interface and the fixture's function; a leak traced names where the reference was taken.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CorvaneHarness.h"

namespace {

using corvane_harness::ChildOutcome;
using corvane_harness::RunChild;
using corvane_harness::ScratchFolder;

struct Row {
  const char* name;
  const char* button;
  bool trace;
  int status;
  std::string headline;  // the report's first lines, as printed
  const char* caller;    // the fixture's function, a frame of the stack; null: no stack
  bool callerFirst;      // the first frame shown (a reference is taken inside the host)
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const std::string kCaller = std::string(" at ") + LEDGER_FIXTURE_SOURCE + ":";

std::vector<Row> Rows() {
  return {
      {"ReleaseOfTheHostsOwnReference", "release-session", false, 70,
       "ledger: over-release of kSessionBoss (0x1) through IID 102 (0x66): only its owner's 1 "
       "reference(s) are left\n",
       "LedgerFixtureReleaseSession()", true},
      {"ReleaseOfADestroyedBoss", "release-twice", false, 70,
       "ledger: over-release of kLedgerThingBoss (0x7E40) through IID 282 (0x11A): the boss was "
       "destroyed already\n",
       "LedgerFixtureReleaseTwice()", true},
      {"LeakTraced", "leak", true, 1,
       "ledger: 1 outstanding\nboss 32320 (kLedgerThingBoss): 1 reference(s) outstanding\n"
       "  reference 1 taken at:\n",
       "LedgerFixtureLeak()", false},
      {"LeakUntraced", "leak", false, 1,
       "ledger: 1 outstanding\nboss 32320 (kLedgerThingBoss): 1 reference(s) outstanding\n",
       nullptr, false},
  };
}

class LedgerTest : public testing::TestWithParam<Row> {
 protected:
  ChildOutcome RunShell(const std::string& script, bool trace) {
    const std::string scriptFile = (folder / "mistake.ks").string();
    std::ofstream(scriptFile) << script;
    std::vector<std::string> env = {"HOME=" + folder.Path().string()};
    if (trace) env.push_back("KESTRUM_LEDGER=trace");
    return RunChild(
        {KESTRUM_SHELL, "--no-default-plugins", "--plugin", LEDGER_FIXTURE, "--script", scriptFile},
        env, folder.Path());
  }

  ScratchFolder folder{"ledger", GetParam().name};
};

TEST_P(LedgerTest, ReportsTheMistake) {
  const Row& row = GetParam();
  // What the session printed before the mistake is not lost with it.
  ChildOutcome run =
      RunShell(std::string("echo before the mistake\nbutton ") + row.button + "\n", row.trace);
#if defined(__SANITIZE_ADDRESS__)
  // Sanitized, the call through a destroyed object is stopped before it reaches the ledger:
  // UBSan names the object's type at the fixture's line.
  const std::string sanitizer = std::string(LEDGER_FIXTURE_SOURCE) + ":";
  if (row.callerFirst && run.err.rfind(sanitizer, 0) == 0) {
    EXPECT_NE(run.err.find("runtime error: member call"), std::string::npos) << run.err;
    EXPECT_NE(run.status, 0);
    return;
  }
#endif
  EXPECT_EQ(run.status, row.status) << run.err;
  EXPECT_EQ(run.out, "before the mistake\n");
  ASSERT_EQ(run.err.substr(0, row.headline.size()), row.headline) << run.err;
  if (!row.caller) {
    EXPECT_EQ(run.err, row.headline);
    return;
  }
  // The fixture's function, with its file and line; for a release, as the first frame shown:
  // the ledger's own frames are left out.
  const std::string stack = run.err.substr(row.headline.size());
  const size_t caller = stack.find(std::string(row.caller) + kCaller);
  ASSERT_NE(caller, std::string::npos) << stack;
  if (row.callerFirst) {
    EXPECT_EQ(stack.find('\n'), stack.find('\n', caller)) << "not the first frame:\n" << stack;
  }
}

INSTANTIATE_TEST_SUITE_P(Mistakes, LedgerTest, testing::ValuesIn(Rows()),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
