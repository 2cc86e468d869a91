#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "model/DocumentFile.h"
#include "model/DocumentFileShared.h"
#include "model/Model.h"
#include "model/StyleSettingsTable.h"

namespace kestrum::host {

namespace {

using nlohmann::json;

json Serialize(DocumentModel& doc) {
  json top = {{"format", kDocumentFormat}, {"version", kDocumentVersion}, {"name", doc.Name()}};
  json sections = json::array();
  for (const SectionModel& s : doc.Sections())
    sections.push_back({{"prefix", s.prefix}, {"start", s.start}, {"pages", s.pages}});
  top["sections"] = sections;
  const WorkspaceState& state = doc.Workspace().State();
  json styles = json::array();
  for (size_t i = 0; i < state.styles.size(); ++i) {
    const StyleSettings& s = state.styles[i].settings;
    json entry = {{"name", s.name}};
    if (i < static_cast<size_t>(kFixedStyleCount)) entry["fixed"] = true;
    ForEachSetting(s, [&](const StyleSettingField& field, const auto& value) {
      entry[field.fileKey] = value;
    });
    styles.push_back(entry);
  }
  top["styles"] = styles;
  const StyleRecord* d = doc.Workspace().FindStyle(state.defaultStyle);
  top["default_style"] = d ? d->settings.name : std::string(kDefaultTrapStyleName);
  top["pages"] = json::array();
  return top;
}

// The file's text: Serialize's, indented by two, with the pages written straight in. A page is
// one small object, and building 100,000 of them as JSON values cost several times the writing.
std::string DocumentText(DocumentModel& doc) {
  std::string text = Serialize(doc).dump(2);
  const WorkspaceState& state = doc.Workspace().State();
  if (state.pageStyles.empty()) return text + "\n";
  std::unordered_map<UID, std::string> styleText;
  for (const StyleRecord& r : state.styles) styleText.emplace(r.uid, json(r.settings.name).dump());
  std::string pages = "\"pages\": [";
  pages.reserve(state.pageStyles.size() * 48);
  for (size_t i = 0; i < state.pageStyles.size(); ++i) {
    auto found = styleText.find(state.pageStyles[i]);
    pages += i == 0 ? "\n    {\n      \"style\": " : ",\n    {\n      \"style\": ";
    pages += found == styleText.end() ? std::string_view("null") : std::string_view(found->second);
    pages += "\n    }";
  }
  pages += "\n  ]";
  // At the top level a key starts a line; inside strings a line break is escaped.
  const std::string empty = "\n  \"pages\": []";
  size_t at = text.find(empty);
  if (at != std::string::npos) text.replace(at + 3, empty.size() - 3, pages);
  return text + "\n";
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
      return "the file would be larger than the system allows";
    case ENOSPC:
      return "the disk is full";
    case EDQUOT:
      return "the disk quota is used up";
    case EACCES:
    case EPERM:
      return "no permission to write there";
    case EROFS:
      return "the disk is read-only";
    case ENAMETOOLONG:
      return "the name is too long";
    default:
      return std::strerror(error);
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
  auto refuse = [&](const std::string& why) { return path + ": cannot be saved: " + why; };
  if (path.empty()) return std::string("cannot save: the file name is empty");
  const std::string example = documentName + "." + kDocumentExtension;
  auto folder = [&](const std::string& at) {
    std::string inside = at.empty() || at.back() == '/' ? at : at + "/";
    return refuse("it is a folder; give a file name in it, such as " + inside + example);
  };
  const std::string named = KsFile(path).GetFileName();
  if (path.back() == '/' || named == "." || named == "..") return folder(path);
  // Through symbolic links to the file they name, which keeps the links as they are.
  std::string p = path;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (lstat(p.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    if (hops == 40) return refuse("too many symbolic links");
    std::string link(PATH_MAX, '\0');
    ssize_t n = readlink(p.c_str(), link.data(), link.size());
    if (n <= 0) return refuse(n < 0 ? Reason(errno) : std::string("a symbolic link names nothing"));
    link.resize(static_cast<size_t>(n));
    p = link.front() == '/' ? link : DirOf(p) + "/" + link;
  }
  const std::string dir = DirOf(p), base = KsFile(p).GetFileName();
  if (base.empty() || base == "." || base == "..") return folder(path);
  struct stat info {};
  if (stat(p.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return folder(path);
    if (!S_ISREG(info.st_mode)) return refuse("it is not a plain file");
  }
  if (stat(dir.c_str(), &info) != 0)
    return refuse(errno == ENOENT ? "the folder " + dir + " does not exist" : Reason(errno));
  if (!S_ISDIR(info.st_mode)) return refuse(dir + " is not a folder");
  if (base.size() > NAME_MAX)
    return refuse("the file name is longer than " + std::to_string(NAME_MAX) + " bytes");
  std::string canonicalDir = Canonical(dir);
  target = (canonicalDir == "/" ? "" : canonicalDir) + "/" + base;
  return std::nullopt;
}

bool ChangedOnDisk(const DocumentModel& doc, const std::string& target) {
  if (!doc.Stamp() || doc.File().GetPath() != target) return false;
  std::optional<DiskStamp> now = StampOf(target);
  return now && *now != *doc.Stamp();
}

ErrorCode WriteDocumentFile(DocumentModel& doc, const std::string& path, std::string& message) {
  std::string text;
  try {
    text = DocumentText(doc);
  } catch (const nlohmann::json::exception& e) {
    message = path + ": cannot be saved: " + e.what();
    return kFileWriteError;
  }
  const std::string dir = DirOf(path);
  RemoveStaleTemporaries(dir);
  // A short name of the host's own, whatever the length of the file's: the process that wrote
  // it tells a stale one from one being written.
  std::string tmp = dir + "/" + kTemporaryPrefix + std::to_string(getpid()) + "-XXXXXX";
  int fd = mkstemp(tmp.data());
  const bool made = fd >= 0;
  // Whatever step fails, the temporary goes: the old file stays as it was.
  auto fail = [&](int e) {
    if (fd >= 0) close(fd);
    if (made) unlink(tmp.c_str());
    message = path + ": cannot be saved: " + Reason(e);
    return kFileWriteError;
  };
  if (fd < 0) return fail(errno);
  for (size_t done = 0; done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<size_t>(n);
  }
  // The data reaches the disk before the name points at it, so a crash leaves one whole file.
  struct stat written {};
  if (fchmod(fd, 0644) != 0 || fsync(fd) != 0 || fstat(fd, &written) != 0) return fail(errno);
  const int closed = close(fd);
  fd = -1;
  if (closed != 0 || rename(tmp.c_str(), path.c_str()) != 0) return fail(errno);
  if (int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY); folder >= 0) {
    fsync(folder);
    close(folder);
  }
  doc.SetFile(KsFile(Canonical(path)));
  doc.SetStamp(StampFrom(written));
  doc.MarkSaved();
  return kSuccess;
}

}  // namespace kestrum::host
