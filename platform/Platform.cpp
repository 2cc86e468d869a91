/*
 * Keeps one process-wide table of loaded modules and one set of live regions, and answers queries
 * about both through a C interface. A module enters the table with its instance and entry point;
 * calls by instance, searches by path and file name queries then read that record until it is
 * unregistered. Both collections share one mutex, while the last error is kept per thread.
 */
#include <dlfcn.h>
#include <platform/KsPlatform.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "Utf16.h"

// CreateRectRgn orders the corners, so left <= right and top <= bottom hold for every region it
// hands out.
struct KsRegion {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

namespace {

struct ModuleRecord {
  KsModuleEntryProc entry;
  std::string path;
  // Converted once at registration, so a file name query only has to copy it.
  std::u16string wide_path;
};

struct State {
  std::mutex mutex;
  std::map<void*, ModuleRecord> modules;
  std::unordered_set<KsRegion*> regions;
};

// Never destroyed: module destructors run from _dl_fini, after this library's static
// destructors would already have run at exit.
State& GetState() {
  static State* state = new State;
  return *state;
}

thread_local uint32_t t_last_error = KS_ERROR_SUCCESS;

std::string RealPath(const char* path) {
  if (path == nullptr) return {};
  char resolved[PATH_MAX];
  // A path that cannot be resolved is kept as given, so it can still match the identical string.
  if (realpath(path, resolved) == nullptr) return path;
  return resolved;
}

}  // namespace

extern "C" {

void KsPlatformRegisterModule(void* instance, KsModuleEntryProc entry) {
  if (instance == nullptr || entry == nullptr) return;
  // dladdr gives the string passed to dlopen, which may be relative to a directory that changes.
  Dl_info info{};
  std::string path;
  // When dladdr fails the path stays empty, but the module is still registered and can be called
  // by instance.
  if (dladdr(reinterpret_cast<void*>(entry), &info) != 0) path = RealPath(info.dli_fname);
  ModuleRecord record{entry, path, kestrum::platform::Utf8ToUtf16(path)};
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  // Registering an instance again replaces its entry and paths.
  state.modules.insert_or_assign(instance, std::move(record));
}

void KsPlatformUnregisterModule(void* instance) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.modules.erase(instance);
}

int32_t KsCallModuleEntry(void* instance, uint32_t reason) {
  KsModuleEntryProc entry = nullptr;
  {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    auto it = state.modules.find(instance);
    if (it == state.modules.end()) return -1;
    entry = it->second.entry;
  }
  // Unlocked: the entry may well call back into the platform.
  return entry(instance, reason, nullptr);
}

void* KsFindModuleInstance(const char* absolutePath) {
  if (absolutePath == nullptr) return nullptr;
  const std::string wanted = RealPath(absolutePath);
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  for (const auto& [instance, record] : state.modules) {
    if (record.path == wanted) return instance;
  }
  return nullptr;
}

uint32_t KsGetLastError(void) { return t_last_error; }

void KsSetLastError(uint32_t error) { t_last_error = error; }

uint32_t GetModuleFileNameW(void* instance, char16_t* buffer, uint32_t size) {
  std::u16string path;
  {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    auto it = state.modules.find(instance);
    if (it == state.modules.end()) {
      t_last_error = KS_ERROR_MOD_NOT_FOUND;
      return 0;
    }
    // Copied under the lock, because the record may be unregistered as soon as the lock is
    // released.
    path = it->second.wide_path;
  }
  if (buffer == nullptr || size == 0) {
    t_last_error = KS_ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  // The size counts the terminator: a path of 10 units needs a size of 11. With a size of 10 the
  // caller gets 9 units and a terminator, and the answer is 10.
  if (path.size() < size) {
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = u'\0';
    t_last_error = KS_ERROR_SUCCESS;
    return static_cast<uint32_t>(path.size());
  }
  // Truncated but still terminated; the caller learns of it from the answer and the last error.
  std::copy_n(path.begin(), size - 1, buffer);
  buffer[size - 1] = u'\0';
  t_last_error = KS_ERROR_INSUFFICIENT_BUFFER;
  return size;
}

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Corners may come in either order: (30, 5, 10, 20) is stored as left 10, top 5, right 30,
  // bottom 20.
  auto* region = new (std::nothrow) KsRegion{std::min(left, right), std::min(top, bottom),
                                             std::max(left, right), std::max(top, bottom)};
  if (region == nullptr) return nullptr;
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  try {
    state.regions.insert(region);
  } catch (const std::bad_alloc&) {
    // The set does not hold the region yet, so it must be freed here or it would leak.
    delete region;
    return nullptr;
  }
  return region;
}

int32_t DeleteObject(void* object) {
  auto* region = static_cast<KsRegion*>(object);
  {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    // Only handles we handed out are touched, so a stale or foreign pointer is answered, not freed.
    if (region == nullptr || state.regions.erase(region) == 0) return 0;
  }
  // Erasing the handle under the lock lets just one of two competing calls get here; the other
  // returns 0.
  delete region;
  return 1;
}

int32_t KsLiveRegionCount(void) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return static_cast<int32_t>(state.regions.size());
}

int32_t KsRegionBounds(HRGN region, int32_t out[4]) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  // Membership is tested before the handle is dereferenced, and the lock is held while the bounds
  // are copied so that DeleteObject cannot free the region meanwhile.
  if (out == nullptr || state.regions.count(region) == 0) return 0;
  out[0] = region->left;
  out[1] = region->top;
  out[2] = region->right;
  out[3] = region->bottom;
  return 1;
}

}  // extern "C"
