// A check for what a plug-in cannot work without: an interface the host should always give.
#pragma once

#include <kestrum/KestrumTypes.h>

// Tells the host that a check failed. The host records it, so that a boss wired without an
// interface fails a test instead of quietly doing nothing.
KESTRUM_API void KsCheckFailed(const char* condition, const char* file, int line);

// KS_CHECK_OR_RETURN(condition[, value]): when the condition is false, tells the host and
// returns the value (nothing from a void function).
#define KS_CHECK_OR_RETURN(condition, ...)           \
  do {                                               \
    if (!(condition)) {                              \
      KsCheckFailed(#condition, __FILE__, __LINE__); \
      return __VA_ARGS__;                            \
    }                                                \
  } while (0)
