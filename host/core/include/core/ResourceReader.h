// A plug-in's resource file is its own module file: the JSON lives in an ELF section.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace kestrum::host {

inline constexpr const char* kResourceSectionName = ".kestrum.resources";

// What a resource section may hold: far more than a module's panels, dialogs and texts need,
// and little enough that reading and checking it takes a fraction of a second and a few hundred
// MB at most. A section past one is refused before it is parsed into a tree.
inline constexpr std::size_t kMaxResourceBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxWidgetsPerView = 10000;
inline constexpr std::size_t kMaxResourceStrings = 200000;

struct ResourceError {
  std::string file;
  std::string message;  // Complete, already prefixed with the file.
};

// Copies the bytes of the resource section. Errors read
// "<path>: no resource section .kestrum.resources" or "<path>: not an ELF file: <why>".
bool ReadResourceSection(const std::string& path, std::string& bytes, std::string& error);

// Counts what the section's text holds against the limits above without building its tree;
// empty, or "<path>: bad resources: <which limit> ..." naming the limit passed.
std::string CheckResourceLimits(const std::string& path, const std::string& bytes);

// Parses the section's bytes; a malformed document is reported as
// "<path>:<line>:<column>: malformed resources: <what>".
bool ParseResourceJson(const std::string& path, const std::string& bytes, nlohmann::json& out,
                       std::string& error);

// Checks that a module file can be handed to the dynamic loader: an ELF file whose program
// segments and section headers all lie inside it (the loader maps a truncated file and dies
// touching the missing part). Errors read "<path>: not a loadable module: <why>".
bool CheckModuleFile(const std::string& path, std::string& error);

// Both steps at once.
bool LoadResources(const std::string& path, nlohmann::json& out, ResourceError& error);

}  // namespace kestrum::host
