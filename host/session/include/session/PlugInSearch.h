// Where the front ends find plug-in modules: the ones named on the command line, by path or by
// module name, and the ones of the plug-in folders, which load by default.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrum::session {

// The environment variable of the folders searched first, colon-separated.
inline constexpr const char* kPlugInPathVariable = "KESTRUM_PLUGIN_PATH";

// The folders searched, in order: those of pathVariable, then the program's own,
// ../lib/kestrum/plugins beside programFolder as installed and ../../lib/kestrum/plugins as the
// build tree has it (the ones that exist; the installed one when neither does). A folder
// named twice is searched once.
std::vector<std::string> PlugInFolders(std::string_view pathVariable,
                                       const std::string& programFolder);
// The same for this process: its environment and the folder of its executable.
std::vector<std::string> PlugInFolders();

// The folder of the running executable; empty when it cannot tell.
std::string ProgramFolder();

struct PlugInChoice {
  std::vector<std::string> paths;  // the modules to load, in order
  std::string error;               // why none can be chosen; empty when chosen
};

// The modules to load: each of named (a path when it holds a slash, else a module name,
// "corvane" or "corvane.so", looked up in folders), then with defaults every module (*.so) of
// folders, folder by folder and by file name within one, except those of a name taken already.
// A file chosen twice loads once. An empty name is left to the loader to refuse.
PlugInChoice ChoosePlugIns(const std::vector<std::string>& named, bool defaults,
                           const std::vector<std::string>& folders);

}  // namespace kestrum::session
