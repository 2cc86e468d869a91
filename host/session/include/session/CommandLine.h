// The command line both programs share: the session's options (--plugin, --no-default-plugins,
// --list-plugins, --locale, --help, --version and the documents) read alike, each program's
// own options beside them.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "session/Session.h"

namespace kestrum::session {

// The program as its messages name it.
struct Program {
  std::string name;   // "kestrum", the start of every message it writes
  std::string usage;  // printed by --help, and after a bad option
};

// The lines of the usage text that tell the session's options.
extern const char* const kSessionOptionsHelp;

// One option of a program's own.
struct ProgramOption {
  std::string name;  // "--script"
  bool takesValue = false;
  // Takes the value (empty for a flag): why it is refused, or empty.
  std::function<std::string(const std::string& value)> take;
};

struct CommandLine {
  enum class Next { kStart, kListPlugIns, kExit };
  Next next = Next::kStart;
  int status = 0;  // the exit status, for kExit: 0 after --help or --version, 2 after a bad option
};

// Reads argv into options (the plug-in folders of this process too) and the program's own
// options; --help, --version and a bad option are answered on out or err.
CommandLine ReadCommandLine(const Program& program, int argc, char** argv,
                            const std::vector<ProgramOption>& own, SessionOptions& options,
                            std::ostream& out, std::ostream& err);

// "kestrum 1.0.0".
std::string VersionLine(const Program& program);

// --list-plugins: loads the modules of options as a start would, prints the path of each on out,
// one a line, and ends the session; the exit status.
int ListPlugIns(const Program& program, const SessionOptions& options, std::ostream& out,
                std::ostream& err);

}  // namespace kestrum::session
