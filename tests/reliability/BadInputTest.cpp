// Bad input through the dialogs and the host's entry points: names, number fields and page
// ranges that either work or are refused with their message, with nothing lost either way.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CorvaneID.h"
#include "UserSession.h"
#include "model/ModelApi.h"

namespace reliability {
namespace {

namespace model = kestrum::host::model;

constexpr int kThinRow = 3;  // of the starting front document

// kEither accepts both results, but whichever happens must be complete: the checks for a success
// or for a refusal still run in full.
enum class Outcome { kWorks, kRefused, kEither };

// Drives one user session per test and ends each with the session's own consistency checks,
// whatever the test did.
class BadInputTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test's body, though TearDown still runs.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
  }
  void TearDown() override {
    // A test that stopped at an assertion can leave its dialog open, so it is cancelled before the
    // closing checks.
    if (session.UI().IsDialogOpen()) session.Take({.what = Do::kCancel});
    auto failed = session.Check();
    EXPECT_FALSE(failed) << *failed;
    failed = session.Finish();
    EXPECT_FALSE(failed) << *failed;
  }

  // The assertion leaves only this helper, not the test. Where a dialog must have opened, the
  // tests therefore assert that themselves straight after.
  void Take(const Action& action) {
    auto result = session.Take(action);
    ASSERT_TRUE(result) << ToCode(action) << ": " << result.message;
  }
  // Looked up anew on each call, so after a switch of documents it gives the one now in front.
  IDocument* Front() { return model::FrontDocument(session.GetHost()); }
  std::vector<kestrum::host::StyleInfo> Styles() {
    return model::Styles(session.GetHost(), Front());
  }
  int Count(const std::string& name) {
    int count = 0;
    // Compares whole strings byte for byte and adds one for each match, so "WIDE" does not count
    // "Wide".
    for (const auto& style : Styles()) count += style.name == name;
    return count;
  }

  // The front document saved and read back as the file's JSON.
  nlohmann::json SavedFront() {
    // The starting front document's own file, so this helper only serves while that document is in
    // front.
    const auto path = session.Folder() / "Alpha.kdoc";
    EXPECT_EQ(model::SaveDocument(session.GetHost(), Front()), kSuccess)
        << model::LastFileError(session.GetHost());
    std::ifstream in(path);
    // With exceptions off, text that does not parse gives a discarded value, which the caller has
    // to test for before reading from it.
    return nlohmann::json::parse(in, nullptr, false);
  }

  // A refused entry: one alert, the dialog still open, the data as before.
  void ExpectRefused(const std::string& before) {
    // Reads the alerts of the last action, so it must be called directly after the refused one,
    // before a cancel. `before` has to be taken once the fields are filled, since only the refused
    // press may be compared.
    EXPECT_EQ(session.LastAlerts().size(), 1u) << "the refusal is told";
    if (!session.LastAlerts().empty()) {
      EXPECT_FALSE(session.LastAlerts()[0].text.empty());
    }
    EXPECT_TRUE(session.UI().IsDialogOpen());
    EXPECT_EQ(session.State(false), before);
  }

  Session session;
};

TEST_F(BadInputTest, StyleNamesWorkOrAreRefused) {
  const struct {
    const char* what;
    // A std::string, not a char pointer, so that a name can hold a NUL: the last row passes its
    // length, 3 + 1 + 6 = 10, without which the text would end at "nul".
    std::string name;
    Outcome outcome;
  } cases[] = {
      {"empty", "", Outcome::kRefused},
      {"blanks only", "   ", Outcome::kEither},
      {"10,000 characters", std::string(10000, 'L'), Outcome::kEither},
      {"double quotes", "Say \"hi\"", Outcome::kWorks},
      {"a single quote", "It's", Outcome::kWorks},
      {"a backslash", "back\\slash", Outcome::kWorks},
      {"a newline", "two\nlines", Outcome::kEither},
      {"a tab", "tab\there", Outcome::kEither},
      {"non-ASCII letters", "Überfüllung groß", Outcome::kWorks},
      {"CJK", "名前", Outcome::kWorks},
      {"differs only in case from Wide", "WIDE", Outcome::kEither},
      {"taken exactly", "Wide", Outcome::kRefused},
      {"a fixed style's stored name", "[Default]", Outcome::kRefused},
      {"a fixed style's name in other case", "[default]", Outcome::kEither},
      {"a string key", "kEmptyStyleName", Outcome::kWorks},
      {"invalid UTF-8", "bad \xff\xfe bytes", Outcome::kEither},
      {"a NUL inside", std::string("nul\0inside", 10), Outcome::kEither},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Take({.what = Do::kMenu, .index = static_cast<int>(kNewTrapStyleActionID)});
    ASSERT_TRUE(session.UI().IsDialogOpen());
    Take({.what = Do::kField, .field = "name", .text = c.name});
    // Taken after the typing and before OK, so a difference can only come from the OK.
    const std::string before = session.State(false);
    // Styles made by earlier rows stay in the document, and "Wide" is there from the start, so the
    // checks below compare with this count and not with zero.
    const int had = Count(c.name);
    Take({.what = Do::kOK});
    // OK can end three ways: the dialog stays open (refused by the dialog), it closes with an
    // error set (refused by the host), or it closes without one (worked).
    const bool closed = !session.UI().IsDialogOpen();
    // The host may refuse what the dialog let through: then its error tells, and nothing is
    // made, not even an empty undo step.
    const bool refusedByHost = closed && session.LastError() != kSuccess;
    const bool worked = closed && !refusedByHost;
    if (c.outcome != Outcome::kEither) {
      // A refusal by the host counts as a refusal here, so a row marked kWorks fails on it just as
      // on an alert.
      EXPECT_EQ(worked, c.outcome == Outcome::kWorks);
    }
    if (refusedByHost) {
      EXPECT_EQ(session.State(false), before);
    } else if (worked) {
      // For "WIDE", `had` is 0 because the count respects case, so a success must bring it to 1. A
      // name that was cut or altered on the way would leave it at 0.
      EXPECT_EQ(Count(c.name), had + 1) << "the style has exactly the typed name";
      bool shown = false;
      for (const auto& row : session.UI().ListRows(kTrapStyleListWidgetID))
        shown = shown || row.text == c.name;
      EXPECT_TRUE(shown);
      const nlohmann::json saved = SavedFront();
      // Stops here because indexing a discarded value below would be meaningless.
      ASSERT_FALSE(saved.is_discarded()) << "the saved file is a document";
      int inFile = 0;
      for (const auto& style : saved["styles"]) inFile += style["name"] == c.name;
      EXPECT_EQ(inFile, had + 1) << "the name survives a save";
    } else {
      ExpectRefused(before);
      // The refusal left the dialog open; closing it lets the next row open its own from the menu.
      Take({.what = Do::kCancel});
    }
    // Checked after each row, so damage is reported against the name that caused it.
    auto failed = session.Check();
    ASSERT_FALSE(failed) << *failed;
  }
}

TEST_F(BadInputTest, NamesThatDifferOnlyInCaseAreDifferentStyles) {
  ITrapStyleTable* table = model::StyleTable(session.GetHost(), Front());
  const int32 upper = table->FindStyleByName(QdString("Thin"));
  const int32 lower = table->FindStyleByName(QdString("thin"));
  // An index from zero up means found; -1, as expected for "THIN" below, means no style has
  // exactly that name.
  ASSERT_GE(upper, 0);
  ASSERT_GE(lower, 0);
  EXPECT_NE(upper, lower);
  EXPECT_EQ(table->FindStyleByName(QdString("THIN")), -1);
  // Renaming one to the other's name is refused as taken.
  Take({.what = Do::kDoubleClick, .index = kThinRow + 1});
  ASSERT_TRUE(session.UI().IsDialogOpen());
  // The dialog was opened on the row after "Thin", which is "thin", so this gives it a name that
  // differs in case from its own and is held by its neighbour.
  Take({.what = Do::kField, .field = "name", .text = "Thin"});
  const std::string before = session.State(false);
  Take({.what = Do::kOK});
  ExpectRefused(before);
}

TEST_F(BadInputTest, NumberFieldsTakeOnlyNumbersInTheirRange) {
  const struct {
    const char* what;
    std::string text;
    Outcome outcome;
    // Rows that are refused leave this at 0, where it is not read.
    double stored = 0;  // real1, when it works
  } cases[] = {
      {"text", "abc", Outcome::kRefused},
      {"empty", "", Outcome::kRefused},
      {"blanks", "   ", Outcome::kRefused},
      {"trailing text", "2abc", Outcome::kRefused},
      {"huge", "1e308", Outcome::kRefused},
      {"beyond a double", "1e400", Outcome::kRefused},
      {"not a number", "nan", Outcome::kRefused},
      {"infinite", "inf", Outcome::kRefused},
      {"negative", "-1", Outcome::kRefused},
      {"above the maximum", "8.5", Outcome::kRefused},
      {"negative zero", "-0", Outcome::kWorks, 0},
      {"the maximum", "8", Outcome::kWorks, 8},
      {"with its unit", "2.5 pt", Outcome::kWorks, 2.5},
      {"a decimal comma", "1,5", Outcome::kRefused},
      {"hexadecimal", "0x4", Outcome::kEither},
      {"tiny", "1e-300", Outcome::kWorks, 1e-300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Take({.what = Do::kDoubleClick, .index = kThinRow});
    ASSERT_TRUE(session.UI().IsDialogOpen());
    Take({.what = Do::kField, .field = "width", .text = c.text});
    const std::string before = session.State(false);
    Take({.what = Do::kOK});
    const bool worked = !session.UI().IsDialogOpen();
    if (c.outcome != Outcome::kEither) {
      EXPECT_EQ(worked, c.outcome == Outcome::kWorks);
    }
    // Stays at -1 if the style has vanished, which the range check below then catches.
    double width = -1;
    for (const auto& style : Styles())
      if (style.name == "Thin") width = style.settings.real1;
    if (worked) {
      if (c.outcome == Outcome::kWorks) {
        // The comparison allows a few units in the last place. It takes -0 and 0 as equal, yet
        // 1e-300 rounded down to 0 would fail.
        EXPECT_DOUBLE_EQ(width, c.stored);
      }
      // This also holds the kEither row to the range: however "0x4" is read, a stored width must
      // lie in 0 to 8. A NaN fails both comparisons.
      EXPECT_TRUE(width >= 0 && width <= 8) << width;
    } else {
      ExpectRefused(before);
      Take({.what = Do::kCancel});
    }
    auto failed = session.Check();
    ASSERT_FALSE(failed) << *failed;
  }
}

TEST_F(BadInputTest, PageRangesWorkOrAreRefused) {
  // The second document has pages 1, 2, A1, A2, A3: absolute numbers 1 to 5.
  Take({.what = Do::kSwitchDocument, .index = 1});
  const struct {
    std::string text;
    // Labels in document order, because the pages are read back in that order. A plus sign means
    // an absolute number: "+3" is the third page, labelled A1, and "+6" is past the last of five.
    std::vector<std::string> pages;  // labels assigned; empty: refused
  } cases[] = {
      {"", {}},
      {"0", {}},
      {"-1", {}},
      {"99999", {}},
      {"3-1", {}},
      {"a-b", {}},
      {"1,,2", {}},
      {",", {}},
      {"1-", {}},
      {"B1", {}},
      {"A9", {}},
      {"+0", {}},
      {"+6", {}},
      {"2", {"2"}},
      {"1-2", {"1", "2"}},
      {"A1-A3", {"A1", "A2", "A3"}},
      {"A2", {"A2"}},
      {"1,A3", {"1", "A3"}},
      {"+3", {"A1"}},
      {"+1-+5", {"1", "2", "A1", "A2", "A3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    // The host's parser, the page selection and the Assign dialog agree.
    UIDList parsed;
    std::string error;
    const bool parses = model::ParsePageRange(Front(), c.text, parsed, error);
    EXPECT_EQ(parses, !c.pages.empty()) << error;
    if (!parses) {
      EXPECT_FALSE(error.empty());
    }

    const auto selectedBefore = model::SelectedPages(session.GetHost(), Front());
    const bool selects = model::SelectPageRange(session.GetHost(), Front(), c.text, error);
    // Selecting must accept exactly what the parser accepts, and a refused range must leave the
    // earlier selection standing.
    EXPECT_EQ(selects, parses);
    if (!selects) {
      EXPECT_EQ(model::SelectedPages(session.GetHost(), Front()), selectedBefore);
    }

    Take({.what = Do::kMenu, .index = static_cast<int>(kAssignTrapStyleActionID)});
    ASSERT_TRUE(session.UI().IsDialogOpen());
    Take({.what = Do::kField, .field = "style", .text = "Thin"});
    Take({.what = Do::kField, .field = "pages-range", .text = ""});
    Take({.what = Do::kField, .field = "range", .text = c.text});
    // Taken with the fields already filled, so only the press of Assign lies between this and the
    // comparison.
    const std::string before = session.State(false);
    Take({.what = Do::kDialogButton, .field = "assign"});
    std::vector<std::string> assigned;
    // Read while the dialog is still open: Assign acts on the document at once and does not wait
    // for OK.
    for (const auto& page : model::Pages(session.GetHost(), Front()))
      if (page.style == "Thin") assigned.push_back(page.label);
    if (c.pages.empty()) {
      EXPECT_EQ(session.LastAlerts().size(), 1u) << "the refusal is told";
      EXPECT_EQ(session.State(false), before);
      EXPECT_TRUE(assigned.empty());
    } else {
      // The whole list must match, so pages assigned by earlier rows may not linger. After "1-2"
      // the next row expects A1 to A3 alone, which holds because the Cancel ending each row takes
      // its assignments back.
      EXPECT_EQ(assigned, c.pages);
    }
    EXPECT_TRUE(session.UI().IsDialogOpen());
    Take({.what = Do::kCancel});
    auto failed = session.Check();
    ASSERT_FALSE(failed) << *failed;
  }
}

}  // namespace
}  // namespace reliability
