// A module that tells its test which entry reasons it was given, including the detach that
// arrives while dlclose unloads it.
#include <platform/KsPlatform.h>

#include <vector>

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Observer = void (*)(void* context, uint32_t reason);

// Reasons heard before anyone observed: the attach comes during dlopen.
std::vector<uint32_t>& Pending() {
  static std::vector<uint32_t> pending;
  return pending;
}

Observer g_observer = nullptr;
void* g_context = nullptr;
void* g_instance = nullptr;

}  // namespace

extern "C" int32_t KsModuleMain(void* instance, uint32_t reason, void*) {
  g_instance = instance;
  if (g_observer != nullptr) {
    g_observer(g_context, reason);
  } else {
    Pending().push_back(reason);
  }
  return 1;
}

// Replays what came before and forwards what comes after.
FIXTURE_EXPORT void FixtureObserve(Observer observer, void* context) {
  g_observer = observer;
  g_context = context;
  for (uint32_t reason : Pending()) observer(context, reason);
  Pending().clear();
}

FIXTURE_EXPORT void* FixtureInstance() { return g_instance; }

FIXTURE_EXPORT void* GetPlugIn() { return nullptr; }
