#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_map>

#include "core/LocalTexts.h"
#include "model/DocumentFile.h"
#include "model/DocumentFileShared.h"
#include "model/Model.h"
#include "model/StyleSettingsTable.h"

namespace kestrum::host {

namespace {

using nlohmann::json;

// Where the file's text goes: a descriptor, through a buffer, so that a document's text is never
// held whole (a million pages write 50 MB of it). The first failed write is kept and ends it.
class BufferedFile {
 public:
  explicit BufferedFile(int descriptor) : fd(descriptor) { buffer.reserve(kBuffer); }
  BufferedFile& operator<<(std::string_view text) {
    if (error != 0) return *this;
    if (buffer.size() + text.size() > kBuffer) Flush();
    if (text.size() >= kBuffer)
      Write(text);
    else
      buffer += text;
    return *this;
  }
  // False with the error of the write that failed.
  bool Flush() {
    if (error == 0 && !buffer.empty()) Write(buffer);
    buffer.clear();
    return error == 0;
  }
  int Error() const { return error; }

 private:
  static constexpr size_t kBuffer = size_t{1} << 16;
  void Write(std::string_view text) {
    for (size_t done = 0; done < text.size() && error == 0;) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        error = errno;
      else
        done += static_cast<size_t>(n);
    }
  }
  int fd;
  int error = 0;
  std::string buffer;
};

// A value as the library prints it indented by two, at depth `levels` of the document.
void WriteValue(BufferedFile& out, const json& value, int levels) {
  const std::string text = value.dump(2);
  const std::string indent(static_cast<size_t>(levels) * 2, ' ');
  size_t from = 0;
  // Inside strings a line break is escaped: every one of the text starts a line of it.
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    out << std::string_view(text).substr(from, at + 1 - from) << indent;
    from = at + 1;
  }
  out << std::string_view(text).substr(from);
}

// A member of the top-level object; an array of count elements, each written by element.
void WriteKey(BufferedFile& out, const char* key, bool first) {
  out << (first ? "{\n  \"" : ",\n  \"") << key << "\": ";
}
template <class Element>
void WriteArray(BufferedFile& out, size_t count, Element&& element) {
  if (count == 0) {
    out << "[]";
    return;
  }
  out << "[";
  for (size_t i = 0; i < count; ++i) {
    out << (i == 0 ? "\n    " : ",\n    ");
    element(i);
  }
  out << "\n  ]";
}

// The file's text, member by member in the library's order of keys, indented by two: the same
// text the library gives for the whole document, written as it is made. A page is one small
// object, and building 100,000 of them as JSON values cost several times the writing.
void WriteDocumentText(DocumentModel& doc, BufferedFile& out, WorkProgress* progress) {
  const WorkspaceState& state = doc.Workspace().State();
  const StyleRecord* d = doc.Workspace().FindStyle(state.defaultStyle);
  // Names are checked as they are written: one that is not UTF-8 throws before the end.
  WriteKey(out, "default_style", true);
  out << json(d ? d->settings.name : std::string(kDefaultTrapStyleName)).dump();
  WriteKey(out, "format", false);
  out << json(kDocumentFormat).dump();
  WriteKey(out, "name", false);
  out << json(doc.Name()).dump();
  WriteKey(out, "pages", false);
  // The text of each style the pages use, made when first met: a table of 250,000 styles
  // whose pages use a few holds the text of those few.
  std::unordered_map<UID, std::string> styleText;
  WriteArray(out, state.pageStyles.size(), [&](size_t i) {
    const UID uid = state.pageStyles[i];
    auto found = styleText.find(uid);
    if (found == styleText.end()) {
      const StyleRecord* r = doc.Workspace().FindStyle(uid);
      found = styleText.emplace(uid, r ? json(r->settings.name).dump() : std::string("null")).first;
    }
    out << "{\n      \"style\": " << found->second << "\n    }";
    if (progress) progress->Step(static_cast<int64>(i) + 1);
  });
  styleText.clear();
  WriteKey(out, "sections", false);
  const auto& sections = doc.Sections();
  WriteArray(out, sections.size(), [&](size_t i) {
    const SectionModel& s = sections[i];
    WriteValue(out, {{"prefix", s.prefix}, {"start", s.start}, {"pages", s.pages}}, 2);
  });
  WriteKey(out, "styles", false);
  WriteArray(out, state.styles.size(), [&](size_t i) {
    const StyleSettings& s = state.styles[i].settings;
    json entry = {{"name", s.name}};
    if (i < static_cast<size_t>(kFixedStyleCount)) entry["fixed"] = true;
    ForEachSetting(s, [&](const StyleSettingField& field, const auto& value) {
      entry[field.fileKey] = value;
    });
    WriteValue(out, entry, 2);
  });
  WriteKey(out, "version", false);
  out << json(kDocumentVersion).dump() << "\n}\n";
}

constexpr const char* kTemporaryPrefix = ".kestrum-save-";

std::string DirOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Why a file could not be made or written, as the user reads it.
std::string Reason(int error) {
  switch (error) {
    case EFBIG:
      return FileText("kSaveFileTooBig");
    case ENOSPC:
      return FileText("kSaveDiskFull");
    case EDQUOT:
      return FileText("kSaveQuotaUsed");
    case EACCES:
    case EPERM:
      return FileText("kSaveNoPermission");
    case EROFS:
      return FileText("kSaveReadOnly");
    case ENAMETOOLONG:
      return FileText("kSaveNameLong");
    default:
      return SystemReason(error);
  }
}

// A temporary of a save by a process that no longer runs, left a while ago.
bool IsStaleTemporary(const std::string& name, const struct stat& info) {
  const std::string prefix = kTemporaryPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0 || !S_ISREG(info.st_mode)) return false;
  size_t at = prefix.size(), digits = 0;
  pid_t pid = 0;
  while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])) && digits < 10) {
    pid = pid * 10 + (name[at++] - '0');
    ++digits;
  }
  if (digits == 0 || at >= name.size() || name[at] != '-' || name.size() - at - 1 != 6)
    return false;
  if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) return false;
  // A save under another process namespace may still be writing it: only old ones go.
  return time(nullptr) - info.st_mtim.tv_sec > 60;
}

std::optional<DiskStamp> StampOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return StampFrom(info);
}

// Removes the temporaries of saves by processes that no longer run.
void RemoveStaleTemporaries(const std::string& dir) {
  DIR* folder = opendir(dir.c_str());
  if (!folder) return;
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    struct stat info {};
    if (fstatat(dirfd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        IsStaleTemporary(name, info))
      unlinkat(dirfd(folder), name.c_str(), 0);
  }
  closedir(folder);
}

}  // namespace

std::optional<std::string> SaveTarget(const std::string& path, const std::string& documentName,
                                      std::string& target) {
  auto refuse = [&](const std::string& why) { return FileText("kFileCannotSave", {path, why}); };
  if (path.empty()) return FileText("kFileNameEmpty");
  const std::string example = documentName + "." + kDocumentExtension;
  auto folder = [&](const std::string& at) {
    std::string inside = at.empty() || at.back() == '/' ? at : at + "/";
    return refuse(FileText("kSaveIsFolder", {inside + example}));
  };
  const std::string named = KsFile(path).GetFileName();
  if (path.back() == '/' || named == "." || named == "..") return folder(path);
  // Through symbolic links to the file they name, which keeps the links as they are.
  std::string p = path;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (lstat(p.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    if (hops == 40) return refuse(FileText("kSaveTooManyLinks"));
    std::string link(PATH_MAX, '\0');
    ssize_t n = readlink(p.c_str(), link.data(), link.size());
    if (n <= 0) return refuse(n < 0 ? Reason(errno) : FileText("kSaveLinkToNothing"));
    link.resize(static_cast<size_t>(n));
    p = link.front() == '/' ? link : DirOf(p) + "/" + link;
  }
  const std::string dir = DirOf(p), base = KsFile(p).GetFileName();
  if (base.empty() || base == "." || base == "..") return folder(path);
  struct stat info {};
  if (stat(p.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return folder(path);
    if (!S_ISREG(info.st_mode)) return refuse(FileText("kSaveNotPlainFile"));
  }
  if (stat(dir.c_str(), &info) != 0)
    return refuse(errno == ENOENT ? FileText("kSaveNoFolder", {dir}) : Reason(errno));
  if (!S_ISDIR(info.st_mode)) return refuse(FileText("kSaveNotAFolder", {dir}));
  if (base.size() > NAME_MAX)
    return refuse(FileText("kSaveNameTooLong", {std::to_string(NAME_MAX)}));
  std::string canonicalDir = Canonical(dir);
  target = (canonicalDir == "/" ? "" : canonicalDir) + "/" + base;
  return std::nullopt;
}

namespace {

// What the user is told of a file changed on disk, in the user's locale.
std::string Said(const char* key, const std::vector<std::string>& values) {
  return FileText(key, values);
}

}  // namespace

std::optional<DiskChange> ChangeOnDisk(const DocumentModel& doc, const std::string& requested,
                                       const std::string& target) {
  const std::string& own = doc.File().GetPath();
  if (!doc.Stamp() || own.empty()) return std::nullopt;
  // The file named, its folder resolved but not the name itself, which may be a link now.
  const std::string folder = Canonical(DirOf(requested));
  const std::string named = (folder == "/" ? "" : folder) + "/" + KsFile(requested).GetFileName();
  // The document's own path now leads elsewhere: a link put in place of its file.
  if (named == own && target != own)
    return DiskChange{Said("kFileLeadsElsewhereQuestion", {own, target}),
                      Said("kFileLeadsElsewhere", {own, target}), true};
  if (own != target) return std::nullopt;
  std::optional<DiskStamp> now = StampOf(target);
  if (!now || *now == *doc.Stamp()) return std::nullopt;
  return DiskChange{Said("kFileChangedElsewhereQuestion", {own}),
                    Said("kFileChangedElsewhere", {own}), false};
}

namespace {

// What a lstat of path gives: absent, or the stamp of what is there now.
struct PathState {
  bool exists = false;
  bool link = false;
  DiskStamp stamp;
  friend bool operator==(const PathState&, const PathState&) = default;
};

PathState StateOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return {};
  return {true, S_ISLNK(info.st_mode), StampFrom(info)};
}

std::string GroupName(gid_t group) {
  if (const struct group* entry = getgrgid(group)) return entry->gr_name;
  return std::to_string(group);
}

// Gives the new file at fd what the file it replaces has: owner (where the user may set it),
// group, permission bits and extended attributes (access lists among them); a new file gets
// the user's default. Empty, or why one of them cannot be kept.
std::string KeepAccess(int fd, const std::string& path, const struct stat* old) {
  if (!old) {
    const mode_t mask = umask(0);
    umask(mask);
    return fchmod(fd, 0666 & ~mask) == 0 ? std::string() : Reason(errno);
  }
  struct stat now {};
  if (fstat(fd, &now) != 0) return Reason(errno);
  // Only a privileged user may give a file away; anyone else's file becomes theirs, as a copy
  // would.
  if (geteuid() == 0 && now.st_uid != old->st_uid && fchown(fd, old->st_uid, -1) != 0)
    return FileText("kSaveOwnerNotKept", {Reason(errno)});
  if (now.st_gid != old->st_gid && fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0)
    return FileText("kSaveGroupNotKept", {GroupName(old->st_gid), Reason(errno)});
  // After the owner: changing it clears the set-ID bits.
  if (fchmod(fd, old->st_mode & 07777) != 0)
    return FileText("kSavePermissionsNotKept", {Reason(errno)});
  ssize_t size = listxattr(path.c_str(), nullptr, 0);
  if (size < 0)
    return errno == ENOTSUP ? std::string() : FileText("kSaveAttributesUnread", {Reason(errno)});
  std::string names(static_cast<size_t>(size), '\0');
  size = listxattr(path.c_str(), names.data(), names.size());
  if (size < 0) return FileText("kSaveAttributesUnread", {Reason(errno)});
  names.resize(static_cast<size_t>(size));
  for (size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
    const char* name = names.c_str() + at;
    ssize_t length = getxattr(path.c_str(), name, nullptr, 0);
    if (length < 0) return FileText("kSaveAttributeUnread", {name, Reason(errno)});
    std::string value(static_cast<size_t>(length), '\0');
    length = getxattr(path.c_str(), name, value.data(), value.size());
    if (length < 0) return FileText("kSaveAttributeUnread", {name, Reason(errno)});
    value.resize(static_cast<size_t>(length));
    if (fsetxattr(fd, name, value.data(), value.size(), 0) == 0) continue;
    const int error = errno;
    // One the system gave the new file already (a security label) needs no setting.
    std::string given(value.size() + 1, '\0');
    ssize_t has = fgetxattr(fd, name, given.data(), given.size());
    if (has == length && given.compare(0, value.size(), value) == 0) continue;
    return FileText("kSaveAttributeNotKept", {name, Reason(error)});
  }
  return {};
}

}  // namespace

namespace {

// Puts text at path through a temporary in the same folder; the old file stays whole on any
// failure. A private file is the user's alone (0600); otherwise it keeps the access of the file
// it replaces. written: the new file's status.
ErrorCode ReplaceFile(DocumentModel& doc, const std::string& path, bool privateFile,
                      struct stat& written, std::string& message,
                      WorkProgress* progress = nullptr) {
  const std::string dir = DirOf(path);
  RemoveStaleTemporaries(dir);
  // What the path holds now: the replace goes ahead only onto the same.
  const PathState before = StateOf(path);
  struct stat old {};
  const bool replacing = before.exists && !before.link && stat(path.c_str(), &old) == 0;
  // A short name of the host's own, whatever the length of the file's: the process that wrote
  // it tells a stale one from one being written.
  std::string tmp = dir + "/" + kTemporaryPrefix + std::to_string(getpid()) + "-XXXXXX";
  int fd = mkstemp(tmp.data());
  const bool made = fd >= 0;
  // Whatever step fails, the temporary goes: the old file stays as it was.
  auto fail = [&](int e) {
    if (fd >= 0) close(fd);
    if (made) unlink(tmp.c_str());
    message = FileText("kFileCannotSave", {path, Reason(e)});
    return kFileWriteError;
  };
  if (fd < 0) return fail(errno);
  try {
    BufferedFile out(fd);
    WriteDocumentText(doc, out, progress);
    if (!out.Flush()) return fail(out.Error());
  } catch (const nlohmann::json::exception& e) {
    fail(0);
    message = path + ": cannot be saved: " + e.what();
    return kFileWriteError;
  } catch (...) {
    // Out of memory part-way: the temporary goes, the old file stays.
    fail(0);
    throw;
  }
  // Who may read and write the file stays as it was, or nothing is replaced.
  if (privateFile) {
    if (fchmod(fd, 0600) != 0) return fail(errno);
  } else if (std::string lost = KeepAccess(fd, path, replacing ? &old : nullptr); !lost.empty()) {
    fail(0);
    message = FileText("kFileNothingReplaced", {path, lost});
    return kFileWriteError;
  }
  // The data reaches the disk before the name points at it, so a crash leaves one whole file.
  if (fsync(fd) != 0 || fstat(fd, &written) != 0) return fail(errno);
  const int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  // Right before the replace: another program may have put a link or a file there meanwhile.
  if (StateOf(path) != before) {
    fail(0);
    message = FileText("kFileNothingReplaced", {path, FileText("kSaveChangedWhileSaving")});
    return kFileWriteError;
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) return fail(errno);
  if (int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY); folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return kSuccess;
}

}  // namespace

ErrorCode WriteDocumentFile(DocumentModel& doc, const std::string& path, std::string& message) {
  WorkProgress progress("save", doc.Name(),
                        static_cast<int64>(doc.Workspace().State().pageStyles.size()));
  struct stat written {};
  if (ErrorCode code = ReplaceFile(doc, path, false, written, message, &progress); code != kSuccess)
    return code;
  doc.SetFile(KsFile(Canonical(path)));
  doc.SetStamp(StampFrom(written));
  doc.MarkSaved();
  return kSuccess;
}

ErrorCode WriteDocumentCopy(DocumentModel& doc, const std::string& path, std::string& message) {
  struct stat written {};
  return ReplaceFile(doc, path, true, written, message);
}

}  // namespace kestrum::host
