// A plug-in that exports more than its entry, through a version script of its own: its build
// must fail, naming what else it exports.
#include <kestrum/PlugIn.h>
#include <platform/Module.h>

extern "C" int32_t KsModuleMain(void*, uint32_t, void*) { return 1; }

extern "C" __attribute__((visibility("default"))) int ProbeExtraExport() { return 1; }
extern "C" __attribute__((visibility("default"))) IPlugIn* GetPlugIn() { return nullptr; }
