// A plug-in source that reaches past the contract into the host's own headers. The build must
// refuse it: a plug-in that compiled against the stand-in's internals would not load into the
// real host.
#include <kestrum/PlugIn.h>

#include "core/Host.h"

extern "C" int32_t KsModuleMain(void*, uint32_t, void*) { return 1; }
