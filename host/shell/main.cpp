// kestrum [--plugin PATH|NAME]... [--no-default-plugins] [--list-plugins] [--locale NAME]
//         [--undo-limit STEPS] [--script FILE|-] [--no-panel] [--panel-rows small|normal]
//         [DOCUMENT...]
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "session/CommandLine.h"
#include "shell/Runners.h"
#include "shell/Shell.h"

namespace {

namespace fs = std::filesystem;
namespace session = kestrum::session;
using kestrum::shell::Shell;
using kestrum::shell::ShellOptions;

// The session's option help stands between the usage and the shell's own option. The first literal
// is wrapped in std::string because two literals cannot be joined with +.
const session::Program& Kestrum() {
  static const session::Program program{
      "kestrum",
      std::string(
          "usage: kestrum [--plugin PATH|NAME]... [--no-default-plugins] [--list-plugins]\n"
          "               [--locale NAME] [--undo-limit STEPS|unlimited] [--script FILE|-]\n"
          "               [--no-panel] [--panel-rows small|normal] [DOCUMENT...]\n"
          "       kestrum --help | --version\n") +
          session::kSessionOptionsHelp +
          "  --panel-rows SIZE     start the panel from saved preferences in small or normal "
          "rows;\n"
          "                        the row-size menu item is checked while the panel differs\n"
          "                        from them\n"};
  return program;
}

bool WantsColor() {
  const char* term = std::getenv("TERM");
  // NO_COLOR turns colour off by being set, even to an empty value. An unset TERM does not, and
  // the test for null keeps strcmp from being called with it.
  return isatty(STDOUT_FILENO) && !std::getenv("NO_COLOR") && !(term && !std::strcmp(term, "dumb"));
}

}  // namespace

int main(int argc, char** argv) {
  ShellOptions options;
  std::optional<std::string> script;
  // Each entry gives the option, whether it takes a value, and a handler that returns an error
  // text, empty when the value is accepted. The handlers write to options and script by reference.
  std::vector<session::ProgramOption> own = {
      {"--undo-limit", true,
       [&](const std::string& value) {
         // Kept as typed; this handler does not check the number.
         options.undoLimit = value;
         return std::string();
       }},
      {"--script", true,
       [&](const std::string& value) {
         script = value;
         return std::string();
       }},
      {"--panel-rows", true,
       [&](const std::string& value) {
         if (value != "small" && value != "normal")
           return "--panel-rows takes small or normal, not " + value;
         options.panelRows = value;
         return std::string();
       }},
      {"--no-panel", false,
       [&](const std::string&) {
         options.showPanel = false;
         return std::string();
       }},
  };
  session::CommandLine line =
      session::ReadCommandLine(Kestrum(), argc, argv, own, options, std::cout, std::cerr);
  if (line.next == session::CommandLine::Next::kExit) return line.status;
  // Comes after all options are read, so the list takes them into account, and returns before a
  // Shell exists.
  if (line.next == session::CommandLine::Next::kListPlugIns)
    return session::ListPlugIns(Kestrum(), options, std::cout, std::cerr);

  // Declared out here because the script is read from it long after the block that opens it.
  std::ifstream file;
  if (script && *script != "-") {
    // A folder would read as no lines and succeed. Devices and pipes are read: /dev/null is an
    // empty script, and a device without end stops at the longest line a script may have.
    std::error_code error;
    // The overload with an error code does not throw: for a missing path it returns false, and the
    // open below reports the problem. All this happens before Boot, so an unreadable script ends
    // the program with status 1 and no session started.
    if (fs::is_directory(*script, error)) {
      std::cerr << "kestrum: the script " << *script << " is a folder, not a script\n";
      return 1;
    }
    file.open(*script);
    if (!file) {
      std::cerr << "kestrum: cannot read the script " << *script << ": " << std::strerror(errno)
                << "\n";
      return 1;
    }
  }

  // False for piped input as well as for a script. With piped input and no script the Shell is
  // still made interactive, as that depends on the script alone.
  bool terminal = !script && isatty(STDIN_FILENO);
  Shell shell(std::cout, !script, WantsColor());
  kestrum::shell::Result booted = shell.Boot(options);
  bool ok = booted.ok;
  if (booted) {
    // Null when the session has no recovery. The offers go to standard error, which keeps them out
    // of the output of commands.
    if (session::Recovery* recovery = shell.GetSession().GetRecovery())
      for (const session::RecoveryCopy& copy : recovery->Offered())
        std::cerr << "recovery: " << copy.Describe() << ": recover " << copy.number
                  << " or discard " << copy.number << "\n";
  }
  if (!booted) {
    std::cerr << "kestrum: " << booted.message << "\n";
  } else if (script) {
    std::istream& in = *script == "-" ? std::cin : file;
    ok = kestrum::shell::RunScript(shell, in, *script == "-" ? "<stdin>" : *script, std::cerr);
  } else {
    // The hooks go in after a successful Boot and before the first command; a script runs without
    // them.
    kestrum::shell::InstallPersonHooks(shell, terminal);
    ok = kestrum::shell::RunInteractive(shell, terminal, std::cerr);
  }
  // Flushed first, so that the commands' output comes before the report when both streams go to
  // one place.
  std::cout.flush();
  // Reached after a failed Boot too. ok carries a failure of Boot or of the run into the exit
  // status, together with what the report found.
  session::EndReport report = shell.End();
  std::cerr << report.text;
  return report.ExitStatus(ok);
}
