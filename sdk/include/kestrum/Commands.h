// Command sequences (one undoable user step) and the global error state.
#pragma once

#include <kestrum/QdString.h>

#include <source_location>

// clang before 15 cannot build the standard library's source_location; there the label is made
// of the same builtins.
#if defined(__cpp_lib_source_location)
using QdSourceLocation = std::source_location;
#else
struct QdSourceLocation {
  static constexpr QdSourceLocation current(const char* file = __builtin_FILE(),
                                            unsigned line = __builtin_LINE()) {
    return {file, line};
  }
  constexpr const char* file_name() const { return file; }
  constexpr unsigned line() const { return number; }
  const char* file = "";
  unsigned number = 0;
};
#endif

class KESTRUM_API ICommandSequence {
 public:
  // The text the user sees for undo and redo.
  virtual void SetName(const QdString& name) = 0;
  virtual QdString GetName() const = 0;

 protected:
  virtual ~ICommandSequence();
};

namespace CmdUtils {
// Begins a sequence: every change until it ends is one step of the undo history. Sequences
// nest; only the outermost makes a step. The label is for debugging.
KESTRUM_API ICommandSequence* BeginCommandSequence(
    QdSourceLocation label = QdSourceLocation::current());
// Ends the sequence. When the global error code is set at that moment, the host takes the
// whole sequence back, as it does for a failed command.
KESTRUM_API ErrorCode EndCommandSequence(ICommandSequence* sequence);
// Takes back every change of the sequence and ends it.
KESTRUM_API void AbortCommandSequence(ICommandSequence* sequence);
}  // namespace CmdUtils

namespace ErrorUtils {
KESTRUM_API void QdSetGlobalErrorCode(ErrorCode error, const QdString* a = nullptr,
                                      const QdString* b = nullptr, const void* c = nullptr);
KESTRUM_API ErrorCode QdGetGlobalErrorCode();
KESTRUM_API void QdClearGlobalErrorCode();
}  // namespace ErrorUtils
