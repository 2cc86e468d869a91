// The operating-system services a module sees. One instance per process (a shared library), so
// that the host and every module agree on the module table and the region count.
#pragma once

#include <platform/Module.h>
#include <platform/Regions.h>
