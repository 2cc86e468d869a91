// The shell's command language: one line to one command. A pure function of the line, so that
// the fuzz target can feed it anything.
//
//   [alt|cmd|shift]... NAME [WORD]...
//
// Words are split at blanks; "double quotes" take \" \\ \n \t escapes, 'single quotes' take
// everything literally, and quotes may join parts of one word. A line whose first word starts
// with '#' is a comment. A row is named by its text or, unquoted, by #N (counted from 0).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::shell {

struct Word {
  std::string text;
  bool quoted = false;  // some part was quoted: never a modifier, a #N row or a JSON literal
  friend bool operator==(const Word&, const Word&) = default;
};

struct Modifiers {
  bool alt = false;
  bool command = false;
  bool shift = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct ParsedCommand {
  Modifiers keys;
  std::string name;  // empty for a blank line or a comment
  std::vector<Word> args;
  bool IsEmpty() const { return name.empty(); }
};

struct ParseResult {
  bool ok = true;
  ParsedCommand command;
  std::string error;  // one line, when !ok
};

ParseResult ParseCommandLine(std::string_view line);

struct SplitResult {
  bool ok = true;
  std::vector<Word> words;
  std::string error;
};
SplitResult SplitWords(std::string_view line);

// alt, cmd or shift, unquoted: a modifier key held for the command that follows.
bool IsModifierWord(const Word& word);

// The text with its ASCII letters in lower case: for names a user may type in any case (menu
// items, an alert's buttons).
std::string Lower(std::string text);

// Takes the modifier words off the front; the next word is the name. Used for the commands
// that run another command (expect-error).
ParseResult CommandFromWords(std::vector<Word> words);

// A row as the user named it: a position or a text.
struct RowRef {
  std::optional<int32_t> index;
  std::string text;
};
struct RowRefResult {
  bool ok = true;
  RowRef row;
  std::string error;
};
RowRefResult ParseRowRef(const Word& word);

// The word as it would have to be typed to come back as the same text.
std::string QuoteWord(std::string_view text);

}  // namespace kestrum::shell
