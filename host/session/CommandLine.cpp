/*
 * Reads a program's arguments into SessionOptions and tells the caller what to do next: start,
 * list the modules, or exit with a status. ReadCommandLine handles the options common to the
 * programs itself and hands the others to the take function of the matching ProgramOption.
 * ListPlugIns runs a short session of its own for the listing, from the options the reader filled.
 */
#include "session/CommandLine.h"

#include <algorithm>
#include <ostream>

#include "session/PlugInSearch.h"

namespace kestrum::session {

const char* const kSessionOptionsHelp =
    "  --plugin PATH|NAME    load this module first: a path, or a name (corvane, corvane.so)\n"
    "                        found in KESTRUM_PLUGIN_PATH's folders, then in the program's\n"
    "                        lib/kestrum/plugins; every module of those folders loads after it\n"
    "  --no-default-plugins  load only the modules named\n"
    "  --list-plugins        print the path of each module loaded, and end\n"
    "  --locale NAME         en_US, de_DE, or en_XA: every translated text bracketed and\n"
    "                        lengthened\n";

std::string VersionLine(const Program& program) { return program.name + " " + KESTRUM_VERSION; }

CommandLine ReadCommandLine(const Program& program, int argc, char** argv,
                            const std::vector<ProgramOption>& own, SessionOptions& options,
                            std::ostream& out, std::ostream& err) {
  // A refusal prints the usage to err and exits with 2, while --help prints it to out and exits
  // with 0.
  auto refuse = [&](const std::string& why) {
    err << program.name << ": " << why << "\n" << program.usage;
    return CommandLine{CommandLine::Next::kExit, 2};
  };
  bool defaults = true;
  bool list = false;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" and an empty argument count as documents. After "--" everything does, so a file
    // named --odd can still be opened.
    if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
      options.documents.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsDone = true;
    } else if (arg == "--help" || arg == "-h") {
      out << program.usage;
      return {CommandLine::Next::kExit, 0};
    } else if (arg == "--version") {
      out << VersionLine(program) << "\n";
      return {CommandLine::Next::kExit, 0};
    } else if (arg == "--no-default-plugins") {
      defaults = false;
    } else if (arg == "--list-plugins") {
      list = true;
    } else {
      // mine may be own.end() past the next check, but only for a session option, so test session
      // before using mine.
      auto mine = std::find_if(own.begin(), own.end(),
                               [&](const ProgramOption& option) { return option.name == arg; });
      bool session = arg == "--plugin" || arg == "--locale";
      if (!session && mine == own.end()) return refuse("unknown option " + arg);
      std::string value;
      if (session || mine->takesValue) {
        // The next argument is the value whatever it looks like: "--locale --list-plugins" asks
        // for a locale of that name.
        if (i + 1 >= argc) return refuse(arg + " needs a value");
        value = argv[++i];
      }
      if (arg == "--plugin") {
        options.plugIns.push_back(value);
      } else if (arg == "--locale") {
        options.locale = value;
      } else if (std::string why = mine->take(value); !why.empty()) {
        return refuse(why);
      }
    }
  }
  // Set only once every argument is read; an early exit leaves these fields as the caller had
  // them.
  options.defaultPlugIns = defaults;
  options.searchFolders = PlugInFolders();
  return {list ? CommandLine::Next::kListPlugIns : CommandLine::Next::kStart, 0};
}

int ListPlugIns(const Program& program, const SessionOptions& options, std::ostream& out,
                std::ostream& err) {
  // Only what chooses modules is copied, so the listing opens no documents.
  SessionOptions modules;
  modules.plugIns = options.plugIns;
  modules.defaultPlugIns = options.defaultPlugIns;
  modules.searchFolders = options.searchFolders;
  Session session;
  host::UIResult started = session.Start(modules);
  if (started) {
    for (const auto& loaded : session.GetHost().PlugIns()) out << loaded->path << "\n";
  } else {
    err << program.name << ": " << started.message << "\n";
  }
  // Flushed before the report goes to err, to keep the two in order on a shared terminal.
  out.flush();
  EndReport report = session.Finish();
  err << report.text;
  return report.ExitStatus(started.ok);
}

}  // namespace kestrum::session
