// The host as the shell and the tests run it: the core with every subsystem installed.
#pragma once

#include <memory>

#include "core/Host.h"

namespace kestrum::host {

KESTRUM_API std::unique_ptr<Host> CreateStandardHost();

}  // namespace kestrum::host
