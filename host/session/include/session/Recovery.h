// Recovery copies: each modified document of a session is written, a little after the user stops
// and at least every so often while changes go on, to the user's state folder, so that work
// survives a crash. The next session offers the copies of sessions that are gone.
//
// A copy is two files of the user's alone: ID.kdoc, a normal document file with the document's
// state, and ID.json beside it with what recovering it needs (the document's name, its file and
// that file's stamp, and the session's process ID and start time). ID is PID-START-N.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Host.h"

namespace kestrum::session {

// After how long without input a change is written, and how long a change waits at most while
// input goes on.
struct RecoveryDelays {
  std::chrono::milliseconds idle{3000};
  std::chrono::milliseconds most{60000};
};

// Where copies go: $XDG_STATE_HOME/kestrum/recovery, or ~/.local/state/kestrum/recovery.
std::string RecoveryFolder();
// Whether the user wants copies (KESTRUM_RECOVERY=off: not), and the delays
// (KESTRUM_RECOVERY_DELAY_MS, KESTRUM_RECOVERY_MAX_DELAY_MS); an error for a value that is not a
// number of milliseconds.
struct RecoverySettings {
  bool enabled = true;
  RecoveryDelays delays;
  std::string error;
};
RecoverySettings RecoverySettingsFromEnvironment();

// When the process started, as /proc tells it; nullopt when it does not run.
std::optional<std::string> ProcessStartTime(long pid);

// A copy left by a session that is gone.
struct RecoveryCopy {
  int number = 0;  // as offered, from 1
  std::string name;
  std::string path;  // the document's file; empty for an untitled one
  std::string stamp;
  std::int64_t savedAt = 0;  // seconds since the epoch
  std::string copyFile, infoFile;

  // "NAME (PATH) from DATE", the date in local time; an untitled one shows "(untitled)".
  std::string Describe() const;
};

class Recovery {
 public:
  using Clock = std::chrono::steady_clock;

  // Finds the copies of sessions that are gone; writes nothing yet.
  Recovery(host::Host& host, std::string folder, RecoveryDelays delays);
  ~Recovery();
  Recovery(const Recovery&) = delete;
  Recovery& operator=(const Recovery&) = delete;

  const std::string& Folder() const { return folder; }
  const RecoveryDelays& Delays() const { return delays; }

  // Copies still offered (neither recovered nor discarded), in the order numbered.
  const std::vector<RecoveryCopy>& Offered() const { return offered; }
  const RecoveryCopy* FindOffered(int number) const;

  // After input: the copies of documents saved, closed or back to their saved state go at
  // once; changes are noted for writing.
  void Input(Clock::time_point now);
  // Whether noted changes are to be written now: the user has been idle long enough, or a
  // change waited the most it may. Never while a command sequence is open.
  bool Due(Clock::time_point now) const;
  // Writes the noted changes; empty, or what could not be written.
  std::string Write();

  // Opens the copy as the document it was (modified, under its own file), which this session
  // keeps a copy of from then on; the old copy goes. Empty, or why not.
  std::string Recover(int number);
  // Removes the copy. Empty, or why not.
  std::string Discard(int number);

  // At the normal end of a session: every copy of it goes.
  void RemoveAll();

 private:
  struct Tracked {
    IDocument* document = nullptr;
    std::string id;
    std::optional<std::int64_t> written;  // the change mark of the copy on disk
  };

  std::string MakeFolder();
  void Remove(const Tracked& tracked);

  host::Host& host;
  std::string folder;
  RecoveryDelays delays;
  std::string session;  // PID-START
  int nextID = 0;
  std::vector<Tracked> tracked;
  std::vector<RecoveryCopy> offered;
  std::optional<Clock::time_point> lastInput, waitingSince;
};

}  // namespace kestrum::session
