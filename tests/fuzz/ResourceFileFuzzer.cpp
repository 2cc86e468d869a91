// The resource file reader: the ELF section reader on any file and the JSON parser on any bytes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "core/ResourceReader.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  static const std::string path = fuzz::ScratchFile("module.so");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  nlohmann::json parsed;
  std::string error;
  if (!kestrum::host::ParseResourceJson(path, bytes, parsed, error) &&
      error.rfind(path + ":", 0) != 0) {
    std::fprintf(stderr, "a parse error that does not name the file: %s\n", error.c_str());
    std::abort();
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
