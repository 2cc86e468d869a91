#include <istream>
#include <ostream>

#include "shell/Session.h"

namespace kestrum::shell {

bool RunScript(Shell& shell, std::istream& in, const std::string& name, std::ostream& err) {
  std::string line;
  int number = 0;
  while (!shell.QuitRequested() && std::getline(in, line)) {
    ++number;
    Result result = shell.RunLine(line);
    if (!result) {
      shell.Out().flush();
      err << name << ":" << number << ": " << result.message << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace kestrum::shell
