// The host as the shell and the tests run it: the core with every subsystem installed.
#pragma once

#include <memory>
#include <string>

#include "core/Host.h"

namespace kestrum::host {

KESTRUM_API std::unique_ptr<Host> CreateStandardHost();

// The front ends' default module: `relative` to the running program's folder, or its file name
// alone when the program cannot tell where it is.
KESTRUM_API std::string PathBesideProgram(const std::string& relative);

}  // namespace kestrum::host
