// What every suite, the benchmarks and the fuzz targets share: the host booted with the real
// module, scratch folders of their own, and the texts of the two fixed styles.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "StandardHost.h"

namespace corvane_harness {

// The fixed styles' rows as the en_US user reads them.
inline const std::string kNone = "[No Trap Style]";
inline const std::string kDefault = "[Default]";

// Whether the host's call journal records, from before the module loads: off, as in a session,
// unless the test reads the journal.
enum class Calls { kNotRecorded, kRecorded };

// The standard host with the module loaded. The host is made even when the module does not
// load, so that a fixture's tear-down still finds it; error then says why.
inline std::unique_ptr<kestrum::host::Host> BootHostWithModule(std::string& error,
                                                               Calls calls = Calls::kNotRecorded) {
  error.clear();
  auto host = kestrum::host::CreateStandardHost();
  host->GetJournal().SetRecording(calls == Calls::kRecorded);
  if (!host->LoadPlugIn(CORVANE_MODULE, error) && error.empty())
    error = std::string("cannot load ") + CORVANE_MODULE;
  return host;
}

// What the plug-in went without, one line per recorded miss; empty when it missed nothing. A
// test that expects a miss reads Journal::Misses() and forgets them before its tear-down.
inline std::string DescribeMisses(kestrum::host::Host& host) {
  std::string text;
  for (const auto& miss : host.GetJournal().Misses())
    text += "the plug-in went without " + miss.args.dump() + "\n";
  return text;
}

// A file's bytes as they are on disk; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// An empty folder of this process's own, <under>/<kind>-<pid>[-<label>], removed with its
// contents when the object goes. Suites running side by side never share one.
class ScratchFolder {
 public:
  explicit ScratchFolder(
      std::string_view kind, std::string_view label = {},
      const std::filesystem::path& under = std::filesystem::temp_directory_path())
      : path(under / Name(kind, label)) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path; }
  std::filesystem::path operator/(const std::string& file) const { return path / file; }

 private:
  static std::string Name(std::string_view kind, std::string_view label) {
    std::string name = std::string(kind) + "-" + std::to_string(::getpid());
    if (!label.empty()) name += "-" + std::string(label);
    return name;
  }

  std::filesystem::path path;
};

}  // namespace corvane_harness
