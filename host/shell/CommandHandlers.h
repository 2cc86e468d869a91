// The handlers of the shell's commands, by family, and the helpers their files share. Only the
// command table and the families' own files include this.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "shell/Shell.h"

namespace kestrum::shell::commands {

// The index is not checked, so a handler must know the argument is there: State tests for an empty
// list first. The reference lives as long as c, and the word's quoted flag is left behind.
inline const std::string& Arg(const ParsedCommand& c, size_t i) { return c.args[i].text; }

// The whole text must be one decimal int32: "3x" stops early, "99999999999" is out of range, and
// "+3" or " 3" does not start a number, so each gives nullopt. "-3" is accepted.
inline std::optional<int32> ToInt(std::string_view text) {
  int32 value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The braces fill the host's type by position, so the order alt, command, shift has to match it.
inline host::ModifierKeys Keys(const ParsedCommand& c) {
  return {c.keys.alt, c.keys.command, c.keys.shift};
}

// Documents
Result New(Shell& shell, const ParsedCommand& c);
Result Open(Shell& shell, const ParsedCommand& c);
Result Save(Shell& shell, const ParsedCommand& c);
Result Close(Shell& shell, const ParsedCommand& c);
Result Front(Shell& shell, const ParsedCommand& c);
Result Pages(Shell& shell, const ParsedCommand& c);
Result SelectPages(Shell& shell, const ParsedCommand& c);
Result Recover(Shell& shell, const ParsedCommand& c);
Result Discard(Shell& shell, const ParsedCommand& c);

// Panel
Result Panel(Shell& shell, const ParsedCommand& c);
Result ShowPanel(Shell& shell, const ParsedCommand& c);
Result HidePanel(Shell& shell, const ParsedCommand& c);
Result Click(Shell& shell, const ParsedCommand& c);
Result DoubleClick(Shell& shell, const ParsedCommand& c);
Result Button(Shell& shell, const ParsedCommand& c);
Result Drag(Shell& shell, const ParsedCommand& c);
Result Menu(Shell& shell, const ParsedCommand& c);
Result SavedRows(Shell& shell, const ParsedCommand& c);
Result Resize(Shell& shell, const ParsedCommand& c);

// Dialogs, and the answers queued for alerts and file dialogs
Result Dialog(Shell& shell, const ParsedCommand& c);
Result Set(Shell& shell, const ParsedCommand& c);
Result Press(Shell& shell, const ParsedCommand& c);
Result Ok(Shell& shell, const ParsedCommand& c);
Result Cancel(Shell& shell, const ParsedCommand& c);
Result Answer(Shell& shell, const ParsedCommand& c);
Result Choose(Shell& shell, const ParsedCommand& c);

// Undo
Result Undo(Shell& shell, const ParsedCommand& c);
Result Redo(Shell& shell, const ParsedCommand& c);
Result History(Shell& shell, const ParsedCommand& c);
Result UndoLimit(Shell& shell, const ParsedCommand& c);

// The host's settings
Result Locale(Shell& shell, const ParsedCommand& c);
Result SessionData(Shell& shell, const ParsedCommand& c);

// Script checks
Result State(Shell& shell, const ParsedCommand& c);
// An unquoted 3 is compared as a number, a quoted one as a string; an unquoted word that is no
// JSON at all is compared as plain text.
Result Expect(Shell& shell, const ParsedCommand& c);
// Parses its value even when quoted, so objects with blanks in them can be written.
Result ExpectJson(Shell& shell, const ParsedCommand& c);
Result ExpectCount(Shell& shell, const ParsedCommand& c);
// Runs the words after its first argument as a command, and succeeds only if that is refused with
// a message containing the first argument and the state, alerts aside, stays equal.
Result ExpectError(Shell& shell, const ParsedCommand& c);

}  // namespace kestrum::shell::commands
