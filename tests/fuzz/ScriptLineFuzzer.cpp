// The shell's commands: any lines, run one after another in a fresh shell with the real module,
// each give a result, and the reference ledger balances at the end.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "shell/Shell.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace kestrum::shell;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // A fuzzer must not write over whatever a path names.
  if (text.find("save") != std::string::npos) return 0;
  std::ostringstream out;
  Shell shell(out, false, false);
  ShellOptions options;
  options.plugIns = {CORVANE_MODULE};
  Result booted = shell.Boot(options);
  if (!booted) {
    std::fprintf(stderr, "the shell does not boot: %s\n", booted.message.c_str());
    std::abort();
  }
  std::istringstream lines(text);
  std::string line;
  for (int count = 0; count < 64 && !shell.QuitRequested() && std::getline(lines, line); ++count) {
    Result result = shell.RunLine(line);
    if (!result && (result.message.empty() || result.message.find("internal error") == 0)) {
      std::fprintf(stderr, "line %d gave no reason, or an internal error: %s\n", count + 1,
                   result.message.c_str());
      std::abort();
    }
  }
  std::ostringstream err;
  if (!shell.Finish(err)) {
    std::fprintf(stderr, "%s", err.str().c_str());
    std::abort();
  }
  return 0;
}
