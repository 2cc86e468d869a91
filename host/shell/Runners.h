// The two ways the shell takes commands: a script, which stops at the first failure, and a
// person at the prompt.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "shell/Shell.h"

namespace kestrum::shell {

// The longest script line read: far more than a command needs.
inline constexpr std::size_t kMaxScriptLine = std::size_t{1} << 20;

// One line of in without its newline; false at the end of input, or when the line runs past
// max (tooLong set): a stream of bytes without newlines must not be read into memory whole.
bool ReadBoundedLine(std::istream& in, std::string& line, std::size_t max, bool& tooLong);

// Runs the lines of in; false after printing "NAME:LINE: what was wrong" on err.
bool RunScript(Shell& shell, std::istream& in, const std::string& name, std::ostream& err);

// Reads commands until quit or end of input. With a terminal: line editing, history,
// completion, modal questions asked of the person and progress bars. False after printing
// "<stdin>:LINE: the line is longer than ..." on err, when a line of a pipe or file has no end.
bool RunInteractive(Shell& shell, bool terminal, std::ostream& err);

// Lets the person answer modal alerts and file dialogs, and draws progress bars.
void InstallPersonHooks(Shell& shell, bool terminal);

}  // namespace kestrum::shell
