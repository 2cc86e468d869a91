// Lines a hostile user could type, run by the shell in this process with the real module loaded:
// each is refused with its message, leaves the state as it was, and the ledger balances.
#include <gtest/gtest.h>
#include <kestrum/Check.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FailingAllocation.h"
#include "shell/Runners.h"
#include "shell/Shell.h"
#include "shell/StatePrinter.h"

namespace kestrum::shell {
namespace {

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class ShellLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot({}); }
  void TearDown() override {
    StopFailingAllocations();
    std::ostringstream err;
    EXPECT_TRUE(shell->Finish(err)) << err.str();
  }

  void Boot(std::optional<std::string> locale, bool expectBooted = true) {
    if (shell) {
      std::ostringstream err;
      EXPECT_TRUE(shell->Finish(err)) << err.str();
    }
    shell = std::make_unique<Shell>(out, false, false);
    ShellOptions options;
    options.plugIns = {CORVANE_MODULE};
    options.locale = std::move(locale);
    booted = shell->Boot(options);
    if (expectBooted) {
      ASSERT_TRUE(booted) << booted.message;
    }
  }

  Result Line(const std::string& line) { return shell->RunLine(line); }

  // The line is refused with exactly this message and changes nothing.
  void ExpectRefused(const std::string& line, const std::string& message) {
    nlohmann::json before = BuildState(*shell);
    Result result = Line(line);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.message, message);
    EXPECT_EQ(BuildState(*shell), before);
  }

  std::ostringstream out;
  std::unique_ptr<Shell> shell;
  Result booted;
};

TEST_F(ShellLimitsTest, DeepOrEndlessLinesAreRefusedNotRecursedInto) {
  const std::string deep = Repeat("[", 100000) + Repeat("]", 100000);
  const struct {
    std::string line;
    std::string message;
  } rows[] = {
      {"expect-json /panel '" + deep + "'",
       "not JSON: nested deeper than 64 levels at column 65 of the value"},
      {"expect /panel " + deep,
       "not a value to expect: nested deeper than 64 levels at column 65 of the value"},
      {"expect-json /panel '{\"a\": 1e999}'",
       "not JSON: the number 1e999 is too large at column 7 of the value"},
      {"expect-json /panel '" + std::string(100, 'x') + "'",
       "not JSON: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line.substr(0, 40));
    ExpectRefused(row.line, row.message);
  }
  // Each level runs the next inside itself: 8,000 of them must not take 8,000 stack frames.
  ExpectRefused(Repeat("expect-error q ", 8000) + "undo",
                "expect-error nested more than 4 times in one line");
  ExpectRefused(Repeat("expect-error q alt ", 5) + "undo",
                "expect-error nested more than 4 times in one line");
  // Two levels are still a test of a test.
  EXPECT_TRUE(Line("expect-error \"to fail, it succeeded\" expect-error x echo hello"));
}

TEST_F(ShellLimitsTest, NumbersBeyondWhatTheyCountAreRefused) {
  std::string manySections;
  for (int i = 0; i < 101; ++i) manySections += " S" + std::to_string(i) + "x:9999";
  const struct {
    std::string line;
    std::string message;
  } rows[] = {
      {"resize nan nan", "not a size: nan nan"},
      {"resize inf 200", "not a size: inf 200"},
      {"resize 300 1e999", "not a size: 300 1e999"},
      {"new A:2:2147483647",
       "section 1 would number its last page 2147483648, past the highest page number "
       "2147483647"},
      {"new A:1:2147483647 B:1:2147483647 C:9999:2147483640",
       "section 3 would number its last page 2147493638, past the highest page number "
       "2147483647"},
      {"new" + manySections,
       "the sections hold more than 1000000 pages, the most a document holds"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line.substr(0, 40));
    ExpectRefused(row.line, row.message);
  }
  // The highest page number itself is a page.
  ASSERT_TRUE(Line("new A:1:2147483647"));
  EXPECT_EQ(BuildState(*shell)["documents"][0]["pages"][0]["label"], "A2147483647");
}

TEST_F(ShellLimitsTest, AbsoluteNumbersAndLabelsInOneRange) {
  ASSERT_TRUE(Line("new :6:5 A:2"));  // pages 5 to 10, then A1 and A2
  const struct {
    const char* range;
    nlohmann::json selected;
  } rows[] = {
      {"1-5", {"5", "6", "7", "8", "9"}},  // 1 is no label: the first five pages
      {"5-7", {"5", "6", "7"}},            // labels at both ends
      {"2", {"6"}},
      {"7", {"7"}},
      {"+1-7", {"5", "6", "7", "8", "9", "10", "A1"}},
      {"9-A1", {"9", "10", "A1"}},
      {"3-5,1-4,3-5,A2", {"7", "8", "9", "5", "6", "A2"}},  // each page once, in the order named
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.range);
    ASSERT_TRUE(Line(std::string("select-pages ") + row.range));
    EXPECT_EQ(BuildState(*shell)["documents"][0]["selected_pages"], row.selected);
  }
  ExpectRefused("select-pages 5-+3", "The page range 5-+3 runs backwards");
  out.str("");
  ASSERT_TRUE(Line("help select-pages"));
  EXPECT_EQ(out.str(),
            "select-pages RANGE|none\n"
            "  select pages of the front document: 3, 1-3, A1-A3, 1,4-5\n"
            "  A number is the page with that label; a number no page carries, and +N always, "
            "is the Nth page of the document. Both ends of a range are read alike: where one is "
            "the Nth page, a number at the other end is too, so 1-5 is the first five pages "
            "even in a section numbered from 5. Pages named twice are selected once.\n");
}

TEST_F(ShellLimitsTest, ACheckThePlugInMissedFailsTheRunAndIsNamed) {
  KsCheckFailed("widgetUtils", "/somewhere/Panel.cpp", 7);
  std::ostringstream err;
  EXPECT_FALSE(shell->Finish(err));
  EXPECT_EQ(err.str(), "check failed: widgetUtils (Panel.cpp:7)\nledger: 0 outstanding\n");
}

TEST_F(ShellLimitsTest, ALocaleThatIsNotUtf8IsNamedAsTheOption) {
  Boot(std::string("de\xff_DE"), false);
  EXPECT_FALSE(booted);
  EXPECT_EQ(booted.message, "--locale: the name is not valid UTF-8");
  for (std::string name : {"xx_XX", ""}) {
    SCOPED_TRACE(name);
    Boot(name, false);
    EXPECT_FALSE(booted);
    EXPECT_EQ(booted.message.rfind("--locale: no strings for the locale " + name + " (known: ", 0),
              0u)
        << booted.message;
  }
  Boot(std::string("de_DE"));
  EXPECT_EQ(BuildState(*shell)["panel"]["rows"][0], "[Ohne Überfüllung]");
}

TEST_F(ShellLimitsTest, AScriptLineWithoutEndIsCutAtItsLimit) {
  std::istringstream script("echo one\n" + std::string(kMaxScriptLine + 1, 'e') + "\necho two\n");
  std::ostringstream err;
  EXPECT_FALSE(RunScript(*shell, script, "endless.ks", err));
  EXPECT_EQ(err.str(), "endless.ks:2: the line is longer than 1048576 bytes\n");
  EXPECT_EQ(out.str().find("two"), std::string::npos);
}

#ifndef KESTRUM_SANITIZED
TEST_F(ShellLimitsTest, RunningOutOfMemoryInACommandChangesNothing) {
  // Pages enough that each command below needs a block of memory for them: a step keeps what
  // it changed, so the click gives every page another style.
  ASSERT_TRUE(Line("new A:9999 B:9999"));
  ASSERT_TRUE(Line("select-pages A1-B9999"));
  const struct {
    const char* line;
    const char* command;
  } rows[] = {{"select-pages 1-19998", "select-pages"},
              {"alt click #0", "click"},
              {"button new", "button"},
              {"new 9999", "new"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    nlohmann::json before = BuildState(*shell);
    FailAllocationsOfAtLeast(32 * 1024);
    Result result = Line(row.line);
    StopFailingAllocations();
    EXPECT_GT(FailedAllocations(), 0) << "the command needs no large block";
    EXPECT_FALSE(result);
    EXPECT_EQ(result.message, std::string("out of memory: ") + row.command + " was not done");
    nlohmann::json after = BuildState(*shell);
    before.erase("alerts");
    after.erase("alerts");
    EXPECT_EQ(after, before) << nlohmann::json::diff(before, after).dump().substr(0, 500);
  }
  // And the session goes on.
  EXPECT_TRUE(Line("select-pages 1-19998"));
  EXPECT_TRUE(Line("alt click #0"));
  // No step of a failed command was left open to swallow the next ones.
  EXPECT_EQ(BuildState(*shell)["undo"], nlohmann::json({"Apply Trap Style"}));
  EXPECT_TRUE(Line("undo"));
}

// Cut off inside the host's table, after part of the change was made there: deleting the
// document's default style moves the default first and then needs memory for the pages that
// used the style. None of it is kept, and OK can be pressed again.
TEST_F(ShellLimitsTest, RunningOutOfMemoryHalfWayThroughATableChangeKeepsNoneOfIt) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kestrum-half-way-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "heavy.kdoc").string();
  // Every page on a style of the user's that is also the default.
  ASSERT_TRUE(Line("new A:9999 B:9999"));
  ASSERT_TRUE(Line("button new"));
  ASSERT_TRUE(Line("select-pages A1-B9999"));
  ASSERT_TRUE(Line("alt click \"Trap Style 1\""));
  ASSERT_TRUE(Line("save " + file));
  ASSERT_TRUE(Line("close"));
  {
    std::ifstream in(file);
    nlohmann::json document = nlohmann::json::parse(in);
    document["default_style"] = "Trap Style 1";
    std::ofstream(file) << document.dump();
  }
  ASSERT_TRUE(Line("open " + file));
  ASSERT_EQ(BuildState(*shell)["styles"]["items"][2]["default"], true);
  ASSERT_TRUE(Line("click \"Trap Style 1\""));
  ASSERT_TRUE(Line("answer yes"));
  ASSERT_TRUE(Line("button delete"));
  ASSERT_EQ(BuildState(*shell)["dialog"]["resource"], 1600);

  nlohmann::json before = BuildState(*shell);
  FailAllocationsOfAtLeast(32 * 1024);
  Result result = Line("ok");
  StopFailingAllocations();
  EXPECT_GT(FailedAllocations(), 0) << "the change needs no large block";
  EXPECT_FALSE(result);
  EXPECT_EQ(result.message, "out of memory: ok was not done");
  nlohmann::json after = BuildState(*shell);
  before.erase("alerts");
  after.erase("alerts");
  // Compared whole, but told as the difference: the state lists twenty thousand pages.
  EXPECT_TRUE(after == before) << nlohmann::json::diff(before, after).dump().substr(0, 500);
  EXPECT_EQ(after["styles"]["items"][2]["default"], true);
  EXPECT_EQ(after["styles"]["items"][1]["default"], false);

  // With memory enough, the same OK deletes the style and moves the default, as one step.
  EXPECT_TRUE(Line("ok"));
  nlohmann::json done = BuildState(*shell);
  EXPECT_EQ(done["styles"]["items"][1]["default"], true);
  EXPECT_EQ(done["undo"], nlohmann::json({"Delete Trap Styles"}));
  EXPECT_TRUE(Line("undo"));
  EXPECT_EQ(BuildState(*shell)["styles"]["items"][2]["default"], true);
  std::filesystem::remove_all(folder);
}
#endif

}  // namespace
// A pointer into the state is answered by building only its part: the part must be what the
// whole state holds there, and a place the whole state lacks must be missing too.
TEST_F(ShellLimitsTest, StateAtAPointerIsThatPartOfTheWholeState) {
  ASSERT_TRUE(Line("new :2:5 B:3"));
  ASSERT_TRUE(Line("button new"));
  ASSERT_TRUE(Line("select-pages B2-B3"));
  const nlohmann::json whole = BuildState(*shell);
  const char* pointers[] = {"",
                            "/documents",
                            "/documents/0",
                            "/documents/0/pages",
                            "/documents/0/pages/0",
                            "/documents/0/pages/4/label",
                            "/documents/0/pages/3/style",
                            "/documents/0/selected_pages",
                            "/documents/0/selected_pages/1",
                            "/documents/0/name",
                            "/styles",
                            "/styles/owner",
                            "/styles/items/2",
                            "/styles/items/2/settings",
                            "/panel/rows/0",
                            "/undo",
                            "/error",
                            "/documents/1",
                            "/documents/0/pages/5",
                            "/documents/0/pages/01",
                            "/documents/0/pages/-",
                            "/documents/0/pages/x/label",
                            "/styles/items/99",
                            "/nothing",
                            "/documents/0/size"};
  for (const char* pointer : pointers) {
    SCOPED_TRACE(pointer);
    std::optional<nlohmann::json> part = StateAt(*shell, pointer);
    nlohmann::json::json_pointer at(pointer);
    if (whole.contains(at)) {
      ASSERT_TRUE(part.has_value());
      EXPECT_EQ(*part, whole.at(at));
    } else {
      EXPECT_FALSE(part.has_value());
    }
  }
  // Written as it is made, the whole state reads as the state dumped at once.
  std::ostringstream written;
  WriteState(*shell, written);
  EXPECT_EQ(written.str(), Show(whole, 2));
}

// Labels are made from the sections when asked for: prefix, start and position, or the
// position alone with absolute numbering; a long one shows its start.
TEST_F(ShellLimitsTest, PageLabelsFollowFromTheirSections) {
  ASSERT_TRUE(Line("new :2:5 A:1 Long" + std::string(300, 'x') + ":2:9"));
  const nlohmann::json expected = {"5", "6", "A1", "Long" + std::string(252, 'x') + "...",
                                   "Long" + std::string(252, 'x') + "..."};
  nlohmann::json labels = nlohmann::json::array();
  const nlohmann::json state = BuildState(*shell);
  for (const auto& page : state["documents"][0]["pages"]) labels.push_back(page["label"]);
  EXPECT_EQ(labels, expected);
  out.str("");
  ASSERT_TRUE(Line("pages"));
  EXPECT_EQ(out.str().substr(0, 32), "  5\t[Default]\n  6\t[Default]\n  A1");
}

}  // namespace kestrum::shell
