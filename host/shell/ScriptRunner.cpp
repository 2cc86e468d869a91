/*
 * Runs a script line by line through Shell::RunLine until a command fails, quit is requested or
 * the input ends, reading from the stream's buffer so that a line's length stays bounded.
 */
#include <istream>
#include <ostream>

#include "shell/Runners.h"

namespace kestrum::shell {

bool ReadBoundedLine(std::istream& in, std::string& line, std::size_t max, bool& tooLong) {
  line.clear();
  std::streambuf* buffer = in.rdbuf();
  bool any = false;
  for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
    any = true;
    if (c == '\n') return true;
    // A line of exactly max bytes passes if its newline comes next.
    if (line.size() == max) {
      tooLong = true;
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
  // A last line without a newline still counts; false here means that nothing was left to read.
  return any;
}

bool RunScript(Shell& shell, std::istream& in, const std::string& name, std::ostream& err) {
  std::string line;
  int number = 0;
  bool tooLong = false;
  while (!shell.QuitRequested()) {
    // Before waiting for more of a pipe, what the commands so far printed is shown.
    if (in.rdbuf()->in_avail() <= 0) shell.Out().flush();
    if (!ReadBoundedLine(in, line, kMaxScriptLine, tooLong)) break;
    ++number;
    Result result = shell.RunLine(line);
    if (!result) {
      shell.Out().flush();
      err << name << ":" << number << ": " << result.message << "\n";
      return false;
    }
  }
  if (tooLong) {
    err << name << ":" << number + 1 << ": the line is longer than " << kMaxScriptLine
        << " bytes\n";
    return false;
  }
  return true;
}

}  // namespace kestrum::shell
