// A plug-in's resource file is its own module file: the JSON lives in an ELF section.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kestrum::host {

inline constexpr const char* kResourceSectionName = ".kestrum.resources";

struct ResourceError {
  std::string file;
  std::string message;  // Complete, already prefixed with the file.
};

// Copies the bytes of the resource section. Errors read
// "<path>: no resource section .kestrum.resources" or "<path>: not an ELF file: <why>".
bool ReadResourceSection(const std::string& path, std::string& bytes, std::string& error);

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
