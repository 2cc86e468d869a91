// The module's start-up code, linked into every module: it plays the part of the C runtime that
// hands the module its instance and calls its entry at load and unload.
#include <dlfcn.h>
#include <platform/KsPlatform.h>

namespace {

void* g_instance = nullptr;

__attribute__((constructor)) void AttachModule() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&KsModuleMain), &info) == 0) return;
  g_instance = info.dli_fbase;
  KsPlatformRegisterModule(g_instance, &KsModuleMain);
  KsModuleMain(g_instance, KS_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void DetachModule() {
  if (g_instance == nullptr) return;
  KsModuleMain(g_instance, KS_PROCESS_DETACH, nullptr);
  KsPlatformUnregisterModule(g_instance);
  g_instance = nullptr;
}

}  // namespace

// Referenced from the link line (see platform/CMakeLists.txt) so that the archive member holding
// the constructors is always pulled into the module.
extern "C" const int KsModuleEntryLinked = 1;
