/*
 * Decides which plug-in modules a session loads, and in what order. PlugInFolders lists the
 * folders to search, those of the path variable before the program's own, and ChoosePlugIns takes
 * the named modules first, then the rest of those folders. Folder order is precedence: the first
 * folder holding a file name wins.
 */
#include "session/PlugInSearch.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

namespace kestrum::session {

namespace {

namespace fs = std::filesystem;

// The same folder or file however it is written: by its canonical path where it has one.
std::string Identity(const fs::path& path) {
  // weakly_canonical also resolves paths whose last parts do not exist, so a missing folder still
  // compares equal to its other spellings.
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(path, error);
  return error ? path.string() : canonical.string();
}

bool IsModuleFile(const fs::path& path) {
  std::error_code error;
  return path.extension() == ".so" && fs::is_regular_file(path, error);
}

// A folder's modules by file name, as a listing that does not depend on the file system's order.
std::vector<fs::path> ModulesIn(const std::string& folder) {
  std::vector<fs::path> modules;
  std::error_code error;
  // The error_code forms keep a missing or unreadable folder from throwing; it just adds no
  // modules.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (IsModuleFile(it->path())) modules.push_back(it->path());
  std::sort(modules.begin(), modules.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  return modules;
}

std::string Searched(const std::vector<std::string>& folders) {
  if (folders.empty()) return "no folder to search";
  std::string text = "searched ";
  for (size_t i = 0; i < folders.size(); ++i) text += (i ? ", " : "") + folders[i];
  return text;
}

}  // namespace

std::vector<std::string> PlugInFolders(std::string_view pathVariable,
                                       const std::string& programFolder) {
  std::vector<std::string> folders;
  std::set<std::string> seen;
  auto add = [&](const std::string& folder) {
    if (seen.insert(Identity(folder)).second) folders.push_back(folder);
  };
  // Empty parts are skipped: "a::b" gives a at 0, nothing at 2, b at 3, and ends with start at 5,
  // past the size of 4.
  for (size_t start = 0; start <= pathVariable.size();) {
    size_t end = std::min(pathVariable.find(':', start), pathVariable.size());
    if (end > start) add(std::string(pathVariable.substr(start, end - start)));
    start = end + 1;
  }
  if (programFolder.empty()) return folders;
  std::vector<std::string> own;
  // For a program in /opt/k/bin these are /opt/k/lib/kestrum/plugins and /opt/lib/kestrum/plugins.
  for (const char* relative : {"../lib/kestrum/plugins", "../../lib/kestrum/plugins"}) {
    std::error_code error;
    fs::path folder = fs::weakly_canonical(fs::path(programFolder) / relative, error);
    if (!error && fs::is_directory(folder, error)) own.push_back(folder.string());
  }
  // Named even when missing, so that a failed search says where the modules belong.
  if (own.empty()) own.push_back(Identity(fs::path(programFolder) / "../lib/kestrum/plugins"));
  for (const std::string& folder : own) add(folder);
  return folders;
}

std::vector<std::string> PlugInFolders() {
  const char* path = std::getenv(kPlugInPathVariable);
  return PlugInFolders(path ? path : "", ProgramFolder());
}

// Empty when the link cannot be read; PlugInFolders then leaves out the program's own folders.
std::string ProgramFolder() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.parent_path().string();
}

PlugInChoice ChoosePlugIns(const std::vector<std::string>& named, bool defaults,
                           const std::vector<std::string>& folders) {
  PlugInChoice choice;
  // files stops one module from loading twice under two spellings; names stops a default module
  // from joining a taken one of the same file name from another folder.
  std::set<std::string> files;
  std::set<std::string> names;
  auto take = [&](const fs::path& path) {
    if (!files.insert(Identity(path)).second) return;
    names.insert(path.filename().string());
    choice.paths.push_back(path.string());
  };
  for (const std::string& name : named) {
    if (name.empty()) {
      choice.paths.push_back(name);
      continue;
    }
    // A slash makes it a path, relative to the current folder. Whether the file exists is not
    // checked here, only that it is no folder.
    if (name.find('/') != std::string::npos) {
      fs::path path = fs::absolute(name);
      std::error_code error;
      if (fs::is_directory(path, error))
        return {{},
                path.string() +
                    ": cannot load plug-in: a folder, not a module (folders of modules go in " +
                    kPlugInPathVariable + ")"};
      take(path);
      continue;
    }
    fs::path file = name.ends_with(".so") ? name : name + ".so";
    auto found = std::find_if(folders.begin(), folders.end(), [&](const std::string& folder) {
      return IsModuleFile(fs::path(folder) / file);
    });
    if (found == folders.end())
      return {{}, "cannot find the plug-in " + name + ": " + Searched(folders)};
    take(fs::path(*found) / file);
  }
  // With the defaults off an empty choice is valid; with them on it is an error.
  if (!defaults) return choice;
  for (const std::string& folder : folders)
    for (const fs::path& module : ModulesIn(folder))
      if (!names.count(module.filename().string())) take(module);
  if (choice.paths.empty()) return {{}, "no plug-in found: " + Searched(folders)};
  return choice;
}

}  // namespace kestrum::session
