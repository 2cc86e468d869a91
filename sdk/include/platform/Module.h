// Module services: the entry that hears attach and detach, the module's file name, last error.
#pragma once

#include <platform/PlatformApi.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Module entry -------------------------------------------------------------------------------

enum {
  KS_PROCESS_DETACH = 0,
  KS_PROCESS_ATTACH = 1,
  KS_THREAD_ATTACH = 2,
  KS_THREAD_DETACH = 3,
};

typedef int32_t (*KsModuleEntryProc)(void* instance, uint32_t reason, void* reserved);

// Every module defines this (hidden); the module-entry stub calls it at load and unload.
int32_t KsModuleMain(void* instance, uint32_t reason, void* reserved);

// Called by the module-entry stub only. The instance is the module's load base.
KS_PLATFORM_API void KsPlatformRegisterModule(void* instance, KsModuleEntryProc entry);
KS_PLATFORM_API void KsPlatformUnregisterModule(void* instance);

// Delivers a reason to a registered module's entry; -1 when the instance is unknown.
KS_PLATFORM_API int32_t KsCallModuleEntry(void* instance, uint32_t reason);

// The instance of the registered module loaded from this file, or null.
KS_PLATFORM_API void* KsFindModuleInstance(const char* absolutePath);

// ---- Errors and module file name ----------------------------------------------------------------

enum {
  KS_ERROR_SUCCESS = 0,
  KS_ERROR_INVALID_PARAMETER = 87,
  KS_ERROR_INSUFFICIENT_BUFFER = 122,
  KS_ERROR_MOD_NOT_FOUND = 126,
};

// Per thread, as the system's own last error is.
KS_PLATFORM_API uint32_t KsGetLastError(void);
KS_PLATFORM_API void KsSetLastError(uint32_t error);

// Writes the module's absolute path as UTF-16. Returns the units written without the NUL; when
// the buffer is too small, writes size-1 units and a NUL, returns size and sets
// KS_ERROR_INSUFFICIENT_BUFFER. Returns 0 for an unknown instance.
KS_PLATFORM_API uint32_t GetModuleFileNameW(void* instance, char16_t* buffer, uint32_t size);

#ifdef __cplusplus
}
#endif
