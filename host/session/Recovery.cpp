/*
 * Keeps copies of modified documents in a private folder, so that a later session can offer what
 * an ended one left behind. Input notes which documents need a copy and since when, Due tells
 * whether the wait is over, and Write saves those that changed since their last copy. A copy is a
 * pair of files: ID.kdoc holds the document, ID.json says where it came from and which process
 * wrote it. The constructor collects the pairs of ended sessions, and Recover and Discard take
 * them by number. Write uses the document pointers Input kept, so Input must run between a
 * document's closing and the next Write.
 */
#include "session/Recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "model/ModelApi.h"

namespace kestrum::session {

namespace {

using nlohmann::json;

// ReadInfo passes over an info file whose format or version differs, so raising the version means
// that copies already on disk are no longer offered.
constexpr const char* kInfoFormat = "kestrum-recovery";
constexpr int kInfoVersion = 1;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Milliseconds from the environment; false for a value that is not a number of them.
bool Milliseconds(const char* name, std::chrono::milliseconds& out, std::string& error) {
  const std::string text = Env(name);
  // An unset or empty variable is no error and leaves out as it was, which keeps the default
  // delay.
  if (text.empty()) return true;
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "1500" passes, while "1500ms" stops at the m and is
  // refused, as is a value too large for long long.
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) {
    error = std::string(name) + " is a number of milliseconds (0 or more), not " + text;
    return false;
  }
  out = std::chrono::milliseconds(value);
  return true;
}

// Makes each missing folder of path, private to the user; an existing last one becomes so.
bool MakeFolders(const std::string& path, std::string& error) {
  // Each prefix that ends before a slash or at the end of the path is made in turn: "/a/b" gives
  // "/a" at 2 and "/a/b" at 4. A leading slash is never a prefix of its own, as the loop starts at
  // 1.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error =
          host::model::FileMessage("kFileCannotMake", {part, host::model::SystemErrorText(errno)});
      return false;
    }
  }
  // mkdir also answers EEXIST for a plain file, so only this check proves that the path is a
  // folder.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = host::model::FileMessage("kSaveNotAFolder", {path});
    return false;
  }
  if ((info.st_mode & 07777) != 0700 && chmod(path.c_str(), 0700) != 0) {
    error = host::model::FileMessage("kFileCannotMakePrivate",
                                     {path, host::model::SystemErrorText(errno)});
    return false;
  }
  return true;
}

// Writes text to path through a private temporary and a rename.
bool WritePrivate(const std::string& path, const std::string& text, std::string& error) {
  // The temporary lies beside its target because rename replaces a file in one step only within
  // one file system.
  std::string tmp = path + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    error =
        host::model::FileMessage("kFileCannotWrite", {path, host::model::SystemErrorText(errno)});
    return false;
  }
  bool ok = fchmod(fd, 0600) == 0;
  // write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
  // done until all the text is out.
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n > 0) done += static_cast<size_t>(n);
  }
  // Synced before the rename, so that the final name does not come to stand for data that has not
  // reached the disk.
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    error =
        host::model::FileMessage("kFileCannotWrite", {path, host::model::SystemErrorText(errno)});
    unlink(tmp.c_str());
  }
  return ok;
}

// Removes a copy's files and what a session killed while writing them left beside them: the
// temporaries WritePrivate names PATH.XXXXXX.
void RemoveCopyFiles(const std::string& infoFile, const std::string& copyFile) {
  unlink(copyFile.c_str());
  const std::string::size_type slash = infoFile.find_last_of('/');
  const std::string dirPath = slash == std::string::npos ? "." : infoFile.substr(0, slash);
  const std::string base = slash == std::string::npos ? infoFile : infoFile.substr(slash + 1);
  if (DIR* dir = opendir(dirPath.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The 7 are the dot and the six characters mkstemp fills in: for 42-900-1.json it matches
      // 42-900-1.json.Ab3xYz but not 42-900-1.json itself.
      if (name.size() == base.size() + 7 && name.compare(0, base.size() + 1, base + ".") == 0)
        unlinkat(dirfd(dir), name.c_str(), 0);
    }
    closedir(dir);
  }
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The sizes are compared first because the subtraction is unsigned and would wrap for a text
  // shorter than end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether the session that wrote a copy still runs: the same process, started at the same time
// (a process ID is used again once its process is gone).
bool SessionRuns(long pid, const std::string& start) {
  std::optional<std::string> now = ProcessStartTime(pid);
  return now && *now == start;
}

// The copy an info file tells of; nullopt for one that is not a copy's, or of a live session.
std::optional<RecoveryCopy> ReadInfo(const std::string& folder, const std::string& file) {
  std::ifstream in(folder + "/" + file);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, text that is not JSON gives a discarded value, which is_object then turns
  // away.
  json info = json::parse(text.str(), nullptr, false);
  if (!info.is_object() || info.value("format", "") != kInfoFormat ||
      info.value("version", 0) != kInfoVersion)
    return std::nullopt;
  try {
    // A live session still owns its copies; offering them here would let two sessions work on the
    // same files.
    if (SessionRuns(info.at("pid").get<long>(), info.at("start_time").get<std::string>()))
      return std::nullopt;
    RecoveryCopy copy;
    copy.name = info.at("name").get<std::string>();
    if (!info.at("path").is_null()) copy.path = info.at("path").get<std::string>();
    if (!info.at("stamp").is_null()) copy.stamp = info.at("stamp").get<std::string>();
    copy.savedAt = info.at("saved").get<std::int64_t>();
    copy.copyFile = folder + "/" + info.at("copy").get<std::string>();
    copy.infoFile = folder + "/" + file;
    // An info file whose document file is missing or unreadable is not offered, since there would
    // be nothing to open.
    if (access(copy.copyFile.c_str(), R_OK) != 0) return std::nullopt;
    return copy;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::string RecoveryFolder() {
  std::string state = Env("XDG_STATE_HOME");
  // A relative one is to be ignored, as for every folder of that kind.
  if (state.empty() || state.front() != '/') state = Env("HOME") + "/.local/state";
  return state + "/kestrum/recovery";
}

// Reports the first bad value in error and reads no further. The delays are checked even when
// recovery is off.
RecoverySettings RecoverySettingsFromEnvironment() {
  RecoverySettings settings;
  const std::string wanted = Env("KESTRUM_RECOVERY");
  if (wanted == "off") {
    settings.enabled = false;
  } else if (!wanted.empty() && wanted != "on") {
    settings.error = "KESTRUM_RECOVERY is on or off, not " + wanted;
    return settings;
  }
  if (Milliseconds("KESTRUM_RECOVERY_DELAY_MS", settings.delays.idle, settings.error))
    Milliseconds("KESTRUM_RECOVERY_MAX_DELAY_MS", settings.delays.most, settings.error);
  return settings;
}

// The start time stays text, since it is only compared for equality and built into IDs. nullopt
// means that there is no such process or that its entry cannot be read.
std::optional<std::string> ProcessStartTime(long pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  // The command's name is in parentheses and may hold anything; the fields follow the last.
  size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // state is the 3rd field, starttime the 22nd.
  for (int number = 3; number <= 22; ++number)
    if (!(fields >> field)) return std::nullopt;
  return field;
}

// An empty path marks a document that had no file; the time is shown in the user's time zone.
std::string RecoveryCopy::Describe() const {
  std::time_t when = static_cast<std::time_t>(savedAt);
  std::tm local{};
  localtime_r(&when, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  return name + " (" + (path.empty() ? std::string("untitled") : path) + ") from " + date;
}

Recovery::Recovery(host::Host& h, std::string f, RecoveryDelays d)
    : host(h), folder(std::move(f)), delays(d) {
  const long pid = static_cast<long>(getpid());
  // The session's ID, such as 42-900 for process 42 started at 900. Write splits it again at the
  // first dash, which works because a process ID has none.
  session = std::to_string(pid) + "-" + ProcessStartTime(pid).value_or("0");
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> files;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (EndsWith(name, ".json")) files.push_back(name);
  }
  closedir(dir);
  // Files that ReadInfo rejects are left on disk untouched.
  for (const std::string& file : files)
    if (std::optional<RecoveryCopy> copy = ReadInfo(folder, file)) offered.push_back(*copy);
  // Oldest first, with the file name settling equal times, so that the same files get the same
  // numbers in the next session.
  std::sort(offered.begin(), offered.end(), [](const RecoveryCopy& a, const RecoveryCopy& b) {
    return a.savedAt != b.savedAt ? a.savedAt < b.savedAt : a.infoFile < b.infoFile;
  });
  // Numbers are given once. After copy 1 of 3 is taken, the others are still 2 and 3, so look a
  // copy up with FindOffered and not by its index.
  for (size_t i = 0; i < offered.size(); ++i) offered[i].number = static_cast<int>(i) + 1;
}

// Deletes no files: copies still on disk stay for a later session to offer unless RemoveAll ran
// before.
Recovery::~Recovery() = default;

const RecoveryCopy* Recovery::FindOffered(int number) const {
  auto it = std::find_if(offered.begin(), offered.end(),
                         [&](const RecoveryCopy& copy) { return copy.number == number; });
  return it == offered.end() ? nullptr : &*it;
}

void Recovery::Remove(const Tracked& t) {
  // Without a written mark no copy of this document was completed, so there is no pair to remove.
  if (!t.written) return;
  // The info file goes first: if the session dies between the two steps, what is left is a
  // document file that is never offered.
  unlink((folder + "/" + t.id + ".json").c_str());
  unlink((folder + "/" + t.id + ".kdoc").c_str());
}

void Recovery::Input(Clock::time_point now) {
  lastInput = now;
  std::vector<IDocument*> open = host::model::Documents(host);
  // Closed, saved or undone to the saved state: the copy has nothing to keep.
  std::erase_if(tracked, [&](const Tracked& t) {
    // The search comes first because a closed document's pointer must not be followed; IsModified
    // is called only on one found among the open documents.
    bool keep =
        std::find(open.begin(), open.end(), t.document) != open.end() && t.document->IsModified();
    if (!keep) Remove(t);
    return !keep;
  });
  // waitingSince keeps the time of the first input that found something unwritten, and later
  // inputs do not move it. It is cleared once no modified document differs from its copy.
  bool waiting = false;
  for (IDocument* document : open) {
    if (!document->IsModified()) continue;
    auto it = std::find_if(tracked.begin(), tracked.end(),
                           [&](const Tracked& t) { return t.document == document; });
    // A new entry has no written mark, so it differs from any change mark and counts as waiting at
    // once.
    if (it == tracked.end())
      it = tracked.insert(tracked.end(), {document, session + "-" + std::to_string(++nextID), {}});
    waiting = waiting || it->written != host::model::ChangeMark(host, document);
  }
  if (!waiting)
    waitingSince.reset();
  else if (!waitingSince)
    waitingSince = now;
}

bool Recovery::Due(Clock::time_point now) const {
  // lastInput can be read below because Input sets it before it ever sets waitingSince. No copy is
  // due while a sequence is open, however long the wait has been.
  if (!waitingSince || host::model::IsSequenceOpen(host)) return false;
  // With idle at 5 s and most at 60 s, a pause of 5 s makes a copy due; someone who types every
  // second never pauses that long, and gets one 60 s after waitingSince.
  return now - *lastInput >= delays.idle || now - *waitingSince >= delays.most;
}

std::string Recovery::MakeFolder() {
  std::string error;
  MakeFolders(folder, error);
  return error;
}

std::string Recovery::Write() {
  // Cleared even if a write fails below. The failed document keeps its old mark, so the next Input
  // finds it waiting and starts the wait anew.
  waitingSince.reset();
  std::string problems;
  bool folderMade = false;
  for (Tracked& t : tracked) {
    // Taken before the copy is written and stored only when both files are done, so a copy never
    // counts as newer than it is.
    const std::int64_t mark = host::model::ChangeMark(host, t.document);
    if (t.written == mark) continue;
    if (!folderMade) {
      // The folder is made only when there is something to write. Without it no copy can succeed,
      // so its error ends the whole call, while a single document's error lets the others go on.
      if (std::string error = MakeFolder(); !error.empty()) return error;
      folderMade = true;
    }
    const std::string base = folder + "/" + t.id;
    const host::model::DocumentOrigin origin = host::model::OriginOf(host, t.document);
    // The document file comes before the info file, so a new info file never names a copy that is
    // not there yet.
    if (host::model::WriteDocumentCopy(host, t.document, base + ".kdoc") != kSuccess) {
      problems += (problems.empty() ? "" : "; ") + host::model::LastFileError(host);
      continue;
    }
    const std::string::size_type dash = session.find('-');
    json info = {{"format", kInfoFormat},
                 {"version", kInfoVersion},
                 {"name", origin.name},
                 {"path", origin.path.empty() ? json() : json(origin.path)},
                 {"stamp", origin.stamp.empty() ? json() : json(origin.stamp)},
                 {"pid", std::stol(session.substr(0, dash))},
                 {"start_time", session.substr(dash + 1)},
                 {"saved", static_cast<std::int64_t>(std::time(nullptr))},
                 {"copy", t.id + ".kdoc"}};
    std::string error;
    if (!WritePrivate(base + ".json", info.dump(2) + "\n", error)) {
      problems += (problems.empty() ? "" : "; ") + error;
      unlink((base + ".kdoc").c_str());
      continue;
    }
    t.written = mark;
  }
  return problems;
}

// Returns an empty text once the document is open, and otherwise the reason, with the offer still
// standing.
std::string Recovery::Recover(int number) {
  const RecoveryCopy* copy = FindOffered(number);
  if (!copy) return "no recovery copy " + std::to_string(number);
  IDocument* document =
      host::model::OpenDocumentCopy(host, copy->copyFile, {copy->name, copy->path, copy->stamp});
  if (!document) return host::model::LastFileError(host);
  // This session keeps it from now on: its own copy is written before the old one goes.
  Input(Clock::now());
  std::string problem = Write();
  // Any problem, even with another document's copy, keeps the old files on disk, where a later
  // session can find them.
  if (problem.empty()) {
    unlink(copy->infoFile.c_str());
    RemoveCopyFiles(copy->infoFile, copy->copyFile);
  }
  // copy points into offered, so it is used for the last time here; the erase moves the later
  // entries.
  offered.erase(offered.begin() + (copy - offered.data()));
  return {};
}

std::string Recovery::Discard(int number) {
  const RecoveryCopy* copy = FindOffered(number);
  if (!copy) return "no recovery copy " + std::to_string(number);
  // An info file already gone counts as removed. On any other failure nothing else is touched and
  // the copy remains on offer.
  if (unlink(copy->infoFile.c_str()) != 0 && errno != ENOENT)
    return host::model::FileMessage("kFileCannotRemove",
                                    {copy->infoFile, host::model::SystemErrorText(errno)});
  RemoveCopyFiles(copy->infoFile, copy->copyFile);
  offered.erase(offered.begin() + (copy - offered.data()));
  return {};
}

// Removes only the copies this session wrote; those still offered from earlier sessions keep their
// files.
void Recovery::RemoveAll() {
  for (const Tracked& t : tracked) Remove(t);
  tracked.clear();
  waitingSince.reset();
}

}  // namespace kestrum::session
