/*
 * Drives the command-line parser through tables of input: lines that split into modifiers, a name
 * and argument words, and lines refused with an exact message. A parsed word carries its text and
 * whether it was quoted, and ParseRowRef depends on that flag to tell a position from a text. The
 * last test closes the loop: text goes through QuoteWord, ParseCommandLine and ParseRowRef and
 * must come back unchanged.
 */
#include <gtest/gtest.h>

#include "shell/CommandParser.h"

namespace kestrum::shell {
namespace {

struct LineCase {
  const char* line;
  // Alt is the first flag: "alt click Heavy" expects {true, false, false}. Modifiers count only
  // when unquoted and ahead of the name, so "click alt" has alt as an argument and a quoted alt is
  // itself the command name.
  Modifiers keys;
  const char* name;
  // A word's flag is true once any part of it was quoted: ab"c d"e is the single word "abc de"
  // with true.
  std::vector<Word> args;
};

TEST(CommandParserTest, SplitsLinesIntoCommands) {
  const LineCase cases[] = {
      {"", {}, "", {}},
      {"   \t ", {}, "", {}},
      {"# a comment with \"quotes", {}, "", {}},
      {"  # indented comment", {}, "", {}},
      {"state", {}, "state", {}},
      {"state\r", {}, "state", {}},
      {"click #4", {}, "click", {{"#4", false}}},
      {"click \"#4\"", {}, "click", {{"#4", true}}},
      {"click \"Heavy Line\"", {}, "click", {{"Heavy Line", true}}},
      {"click 'Heavy \"Line\"'", {}, "click", {{"Heavy \"Line\"", true}}},
      {"set name \"a\\\"b\\\\c\\nd\"", {}, "set", {{"name", false}, {"a\"b\\c\nd", true}}},
      {"set name \"\\q\"", {}, "set", {{"name", false}, {"\\q", true}}},
      {"set name ab\"c d\"e", {}, "set", {{"name", false}, {"abc de", true}}},
      {"set name \"\"", {}, "set", {{"name", false}, {"", true}}},
      {"alt click Heavy", {true, false, false}, "click", {{"Heavy", false}}},
      {"shift cmd alt click #1", {true, true, true}, "click", {{"#1", false}}},
      {"alt alt button delete", {true, false, false}, "button", {{"delete", false}}},
      {"click alt", {}, "click", {{"alt", false}}},
      {"\"alt\" click", {}, "alt", {{"click", false}}},
      {"click Überfüllung", {}, "click", {{"Überfüllung", false}}},
      {"click a#b", {}, "click", {{"a#b", false}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    ParseResult result = ParseCommandLine(c.line);
    // Blank and comment-only lines must parse as ok too, with an empty name.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.command.keys, c.keys);
    EXPECT_EQ(result.command.name, c.name);
    EXPECT_EQ(result.command.args, c.args);
  }
}

TEST(CommandParserTest, RefusesBadLinesWithOneLine) {
  // Columns count from 1, and an unterminated quote is reported where it opens: byte 7 in the
  // first row. The lines are std::string so that the row with an embedded NUL keeps all 9 bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"click \"Heavy", "unterminated quote (\") at column 7"},
      {"click 'Heavy", "unterminated quote (') at column 7"},
      {"set name \"ab\\", "unterminated quote (\") at column 10"},
      {"alt", "alt must be followed by a command"},
      {"alt shift", "shift must be followed by a command"},
      {"\"\" state", "an empty command name"},
      {std::string("click a\0b", 9), "a control character in the line at column 8"},
      {"click \x1b[A", "a control character in the line at column 7"},
      {"click \"a\x01\"", "a control character in the line at column 9"},
      {"click \xff", "the line is not valid UTF-8 at column 7"},
      {"click \xc3", "the line is not valid UTF-8 at column 7"},
      {"click \xc0\xaf", "the line is not valid UTF-8 at column 7"},
      {"click \xed\xa0\x80", "the line is not valid UTF-8 at column 7"},
      {"click \"\xf4\x90\x80\x80\"", "the line is not valid UTF-8 at column 8"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    ParseResult result = ParseCommandLine(line);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, message);
    EXPECT_EQ(result.error.find('\n'), std::string::npos);
  }
}

TEST(CommandParserTest, NamesRowsByPositionOrText) {
  struct RowCase {
    Word word;
    bool ok;
    std::optional<int32_t> index;
    const char* text;
  };
  // An unquoted # needs a plain number that fits int32_t: 99999999999 is above 2147483647, so it
  // is refused, not taken as text.
  const RowCase cases[] = {
      {{"#0", false}, true, 0, ""},
      {{"#12", false}, true, 12, ""},
      {{"#12", true}, true, std::nullopt, "#12"},
      {{"Heavy", false}, true, std::nullopt, "Heavy"},
      {{"[Default]", false}, true, std::nullopt, "[Default]"},
      {{"#", false}, false, std::nullopt, ""},
      {{"#-1", false}, false, std::nullopt, ""},
      {{"#1x", false}, false, std::nullopt, ""},
      {{"#99999999999", false}, false, std::nullopt, ""},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.word.text);
    RowRefResult result = ParseRowRef(c.word);
    EXPECT_EQ(result.ok, c.ok) << result.error;
    if (!result.ok) continue;
    EXPECT_EQ(result.row.index, c.index);
    if (!c.index) {
      EXPECT_EQ(result.row.text, c.text);
    }
  }
}

TEST(CommandParserTest, QuotedWordsComeBackAsTheSameText) {
  // A raw control byte such as \x01 is refused even inside quotes, so the bell has to be written
  // as an escape.
  for (std::string text : {"Heavy", "Heavy Line", "say \"hi\"", "back\\slash", "#3", "", "a\nb",
                           "it's", "a\rb", "bell\x07", "tab\there", "del\x7F"}) {
    SCOPED_TRACE(text);
    ParseResult result = ParseCommandLine("click " + QuoteWord(text));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.command.args.size(), 1u);
    EXPECT_EQ(result.command.args[0].text, text);
    // Without its quoted flag, #3 would be read as index 3.
    EXPECT_TRUE(ParseRowRef(result.command.args[0]).row.text == text);
  }
}

}  // namespace
}  // namespace kestrum::shell
