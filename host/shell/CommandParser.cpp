/*
 * Turns a line of text into a command name, its arguments and its modifier keys, or into an error
 * message. ParseCommandLine splits the line with SplitWords and hands the words to
 * CommandFromWords, which expect-error also calls directly with words already split. Each word
 * carries a quoted flag, because a quoted word is never a modifier or a row position. QuoteWord
 * goes the other way and writes text so that SplitWords reads it as one word. Nothing is kept
 * between calls.
 */
#include "shell/CommandParser.h"

#include <cctype>
#include <charconv>

namespace kestrum::shell {
namespace {

// Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 could be negative, pass for
// a control character and index kHex out of range.
unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Columns count bytes from 1, so a two-byte character moves the column on by two.
std::string At(size_t position) { return " at column " + std::to_string(position + 1); }

// Length of the UTF-8 sequence starting at text[i], 0 when it is not a valid one.
size_t SequenceLength(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  size_t length = c < 0x80           ? 1
                  : (c >> 5) == 0x6  ? 2
                  : (c >> 4) == 0xE  ? 3
                  : (c >> 3) == 0x1E ? 4
                                     : 0;
  // Tested before the loop below, which would otherwise read past the end of a sequence cut short.
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // Drops the length bits of the first byte; each later byte then adds six bits. For C3 A9: 0x03
  // shifted by six, with 0x29, is 0xE9.
  uint32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
  for (size_t k = 1; k < length; ++k) code = (code << 6) | (byte(i + k) & 0x3F);
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  // C0 AF, for example, decodes to 0x2F, below the 0x80 that two bytes must reach.
  if (code < kMinimum[length] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) return 0;
  return length;
}

std::optional<Modifiers> AddModifier(Modifiers keys, const Word& word) {
  if (word.quoted) return std::nullopt;
  if (word.text == "alt")
    keys.alt = true;
  else if (word.text == "cmd")
    keys.command = true;
  else if (word.text == "shift")
    keys.shift = true;
  else
    return std::nullopt;
  return keys;
}

}  // namespace

// Lets expect-error step over modifiers while it counts its nesting.
bool IsModifierWord(const Word& word) { return AddModifier({}, word).has_value(); }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

SplitResult SplitWords(std::string_view line) {
  SplitResult result;
  // Clears the words read so far, so a failed split never hands on half a line.
  auto fail = [&](std::string message) {
    result.ok = false;
    result.words.clear();
    result.error = std::move(message);
    return result;
  };
  size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    // Only before the first word: a later #3 is a row position, and a # inside a word is text.
    if (result.words.empty() && line[i] == '#') break;  // a comment
    Word word;
    // Quoted and bare pieces that touch make one word: a"b c"d becomes ab cd.
    while (i < line.size() && !IsBlank(line[i])) {
      char c = line[i];
      if (c == '"' || c == '\'') {
        size_t open = i++;
        // Marks the whole word, even if only part of it is in quotes. With "" it is also what
        // tells an empty word from none.
        word.quoted = true;
        bool closed = false;
        while (i < line.size()) {
          char d = line[i];
          if (d == c) {
            closed = true;
            ++i;
            break;
          }
          // Backslash escapes work in double quotes only; single quotes keep the backslash as
          // text.
          if (c == '"' && d == '\\' && i + 1 < line.size()) {
            char e = line[i + 1];
            if (e == 'n')
              word.text += '\n';
            else if (e == 't')
              word.text += '\t';
            else if (e == 'r')
              word.text += '\r';
            else if (e == '"' || e == '\\')
              word.text += e;
            else if (e == 'x' && i + 3 < line.size() && std::isxdigit(Byte(line[i + 2])) &&
                     std::isxdigit(Byte(line[i + 3]))) {
              // Any other control character, as two hex digits.
              word.text +=
                  static_cast<char>(std::stoi(std::string(line.substr(i + 2, 2)), nullptr, 16));
              // \x41 is four characters long, the other escapes two.
              i += 4;
              continue;
            } else
              word.text.append({'\\', e});
            i += 2;
            continue;
          }
          size_t length = SequenceLength(line, i);
          if (length == 0) return fail("the line is not valid UTF-8" + At(i));
          if (length == 1 && static_cast<unsigned char>(d) < 0x20 && d != '\t')
            return fail("a control character in the line" + At(i));
          word.text.append(line.substr(i, length));
          i += length;
        }
        // Names the column of the opening quote, since the scan itself has reached the end of the
        // line.
        if (!closed) return fail(std::string("unterminated quote (") + c + ")" + At(open));
        continue;
      }
      size_t length = SequenceLength(line, i);
      if (length == 0) return fail("the line is not valid UTF-8" + At(i));
      if (length == 1 && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F))
        return fail("a control character in the line" + At(i));
      word.text.append(line.substr(i, length));
      i += length;
    }
    result.words.push_back(std::move(word));
  }
  return result;
}

// Leading modifiers set keys until the first other word, which is the name: alt shift click #2
// gives both keys, the name click and the argument #2. Arguments keep their quoted flags.
ParseResult CommandFromWords(std::vector<Word> words) {
  ParseResult result;
  size_t first = 0;
  while (first < words.size()) {
    auto keys = AddModifier(result.command.keys, words[first]);
    if (!keys) break;
    result.command.keys = *keys;
    ++first;
  }
  // No words at all, as from a blank or comment line, is no error and leaves the name empty.
  // Modifiers alone are refused, naming the last one.
  if (first == words.size()) {
    if (first > 0) {
      result.ok = false;
      result.error = words[first - 1].text + " must be followed by a command";
    }
    return result;
  }
  if (words[first].text.empty()) {
    result.ok = false;
    result.error = "an empty command name";
    return result;
  }
  result.command.name = std::move(words[first].text);
  for (size_t k = first + 1; k < words.size(); ++k) result.command.args.push_back(words[k]);
  return result;
}

ParseResult ParseCommandLine(std::string_view line) {
  SplitResult split = SplitWords(line);
  if (!split.ok) {
    ParseResult result;
    result.ok = false;
    result.error = split.error;
    return result;
  }
  return CommandFromWords(std::move(split.words));
}

RowRefResult ParseRowRef(const Word& word) {
  RowRefResult result;
  // Quoting is how a row whose text starts with # is named: "#3" in quotes is text, #3 bare is
  // index 3.
  if (word.quoted || word.text.empty() || word.text[0] != '#') {
    result.row.text = word.text;
    return result;
  }
  std::string_view digits = std::string_view(word.text).substr(1);
  int32_t index = -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // Refuses a lone #, #2x, #-1 and numbers too large for int32_t.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || index < 0) {
    result.ok = false;
    result.error = "not a row position: " + word.text + " (write #0, #1, ... or quote the text)";
    return result;
  }
  result.row.index = index;
  return result;
}

std::string QuoteWord(std::string_view text) {
  // Unquoted, an empty text would vanish and a leading # would read as a comment or a row
  // position.
  bool plain = !text.empty() && text[0] != '#';
  for (char c : text)
    if (IsBlank(c) || c == '"' || c == '\'' || c == '\\' || Byte(c) < 0x20 || c == 0x7F)
      plain = false;
  if (plain) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    if (c == '\r') {
      quoted += "\\r";
      continue;
    }
    // A tab stays as it is, since SplitWords takes one inside quotes; 0x1B is written as \x1B,
    // high digit first.
    if ((Byte(c) < 0x20 && c != '\t') || c == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      quoted += "\\x";
      quoted += kHex[Byte(c) >> 4];
      quoted += kHex[Byte(c) & 0xF];
      continue;
    }
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace kestrum::shell
