// The resource file reader: the ELF section reader on any file and the JSON parser on any bytes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "FuzzHost.h"
#include "core/JsonText.h"
#include "core/ResourceReader.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  static const std::string path = fuzz::ScratchFile("module.so");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  nlohmann::json parsed;
  std::string error;
  const bool read = kestrum::host::ParseResourceJson(path, bytes, parsed, error);
  if (!read && error.rfind(path + ":", 0) != 0) {
    std::fprintf(stderr, "a parse error that does not name the file: %s\n", error.c_str());
    std::abort();
  }
  // The host walks what it read recursively (widget trees): a value it accepts must be shallow
  // enough for that. Measured here without recursion.
  if (read) {
    std::vector<std::pair<const nlohmann::json*, int>> open = {{&parsed, 1}};
    while (!open.empty()) {
      auto [value, depth] = open.back();
      open.pop_back();
      if (!value->is_structured()) continue;
      if (depth > kestrum::host::kJsonDepthLimit) {
        std::fprintf(stderr, "an accepted value nested %d deep\n", depth);
        std::abort();
      }
      for (const auto& item : *value) open.push_back({&item, depth + 1});
    }
  }
  fuzz::WriteScratch(path, data, size);
  std::string section;
  error.clear();
  if (!kestrum::host::ReadResourceSection(path, section, error) && error.rfind(path, 0) != 0) {
    std::fprintf(stderr, "a section error that does not name the file: %s\n", error.c_str());
    std::abort();
  }
  kestrum::host::ResourceError loadError;
  kestrum::host::LoadResources(path, parsed, loadError);
  return 0;
}
