// kestrum [--plugin PATH]... [--locale NAME] [--undo-limit STEPS] [--script FILE|-]
//         [--no-panel] [--panel-rows small|normal] [DOCUMENT...]
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "StandardHost.h"
#include "shell/Runners.h"
#include "shell/Shell.h"

namespace {

namespace fs = std::filesystem;
using kestrum::shell::Shell;
using kestrum::shell::ShellOptions;

constexpr const char* kUsage =
    "usage: kestrum [--plugin PATH]... [--locale NAME] [--undo-limit STEPS|unlimited]\n"
    "               [--script FILE|-] [--no-panel] [--panel-rows small|normal] [DOCUMENT...]\n"
    "  --locale NAME      en_US, de_DE, or en_XA: every translated text bracketed and lengthened\n"
    "  --panel-rows SIZE  start the panel from saved preferences in small or normal rows; the\n"
    "                     row-size menu item is checked while the panel differs from them\n";

// The module the build puts beside the shell: build/<preset>/components/panels/corvane.
std::string DefaultPlugIn() {
  return kestrum::host::PathBesideProgram("../../components/panels/corvane/corvane.so");
}

bool WantsColor() {
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && !std::getenv("NO_COLOR") && !(term && !std::strcmp(term, "dumb"));
}

}  // namespace

int main(int argc, char** argv) {
  ShellOptions options;
  std::optional<std::string> script;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= argc) {
        std::cerr << "kestrum: " << name << " needs a value\n" << kUsage;
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
      options.documents.push_back(arg);
    } else if (arg == "--") {
      optionsDone = true;
    } else if (arg == "--plugin") {
      auto v = value("--plugin");
      if (!v) return 2;
      // fs::absolute throws on an empty path; the loader says what is wrong with it.
      options.plugIns.push_back(v->empty() ? *v : fs::absolute(*v).string());
    } else if (arg == "--locale") {
      auto v = value("--locale");
      if (!v) return 2;
      options.locale = *v;
    } else if (arg == "--undo-limit") {
      auto v = value("--undo-limit");
      if (!v) return 2;
      options.undoLimit = *v;
    } else if (arg == "--script") {
      auto v = value("--script");
      if (!v) return 2;
      script = *v;
    } else if (arg == "--panel-rows") {
      auto v = value("--panel-rows");
      if (!v) return 2;
      if (*v != "small" && *v != "normal") {
        std::cerr << "kestrum: --panel-rows takes small or normal, not " << *v << "\n" << kUsage;
        return 2;
      }
      options.panelRows = *v;
    } else if (arg == "--no-panel") {
      options.showPanel = false;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "kestrum: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
  }
  if (options.plugIns.empty()) options.plugIns.push_back(DefaultPlugIn());

  std::ifstream file;
  if (script && *script != "-") {
    // A folder would read as no lines and succeed. Devices and pipes are read: /dev/null is an
    // empty script, and a device without end stops at the longest line a script may have.
    std::error_code error;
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

  bool terminal = !script && isatty(STDIN_FILENO);
  Shell shell(std::cout, !script, WantsColor());
  kestrum::shell::Result booted = shell.Boot(options);
  bool ok = booted.ok;
  if (!booted) {
    std::cerr << "kestrum: " << booted.message << "\n";
  } else if (script) {
    std::istream& in = *script == "-" ? std::cin : file;
    ok = kestrum::shell::RunScript(shell, in, *script == "-" ? "<stdin>" : *script, std::cerr);
  } else {
    kestrum::shell::InstallPersonHooks(shell, terminal);
    kestrum::shell::RunInteractive(shell, terminal);
  }
  std::cout.flush();
  bool balanced = shell.Finish(std::cerr);
  return ok && balanced ? 0 : 1;
}
