// A plug-in whose author forgot KESTRUM_PLUGIN_ENTRY: its build must fail, naming the macro.
#include <kestrum/PlugIn.h>
#include <platform/Module.h>

extern "C" int32_t KsModuleMain(void*, uint32_t, void*) { return 1; }

int ProbeWithoutEntry() { return 0; }
