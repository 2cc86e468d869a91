/*
 * Boots one host with the module on first use and returns that same object to every caller, so
 * state left by one input is still there for the next. ExpectBalanced therefore belongs at the end
 * of an input: it compares the shared host with an empty ledger, no graphics regions and no
 * misses. The first leftover is printed and aborts the process, which a fuzzer records against the
 * input just run.
 */
#include "FuzzHost.h"

#include <platform/Regions.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CorvaneID.h"

namespace fuzz {

kestrum::host::Host& SharedHost() {
  static std::unique_ptr<kestrum::host::Host> host = [] {
    std::string error;
    auto made = corvane_harness::BootHostWithModule(error);
    if (!error.empty()) {
      std::fprintf(stderr, "the module does not load: %s\n", error.c_str());
      std::abort();
    }
    return made;
  }();
  return *host;
}

kestrum::host::UISubsystem& SharedUI() { return *SharedHost().Find<kestrum::host::UISubsystem>(); }

std::string ScratchFile(const char* name) {
  // The folder is made on the first call and kept until the process exits, so a caller can hold
  // its path in a static.
  static const corvane_harness::ScratchFolder folder("kestrum-fuzz", {},
                                                     std::filesystem::exists("/dev/shm")
                                                         ? std::filesystem::path("/dev/shm")
                                                         : std::filesystem::temp_directory_path());
  return (folder / name).string();
}

void WriteScratch(const std::string& path, const unsigned char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void ExpectBalanced() {
  kestrum::host::Host& host = SharedHost();
  if (kestrum::host::Ledger::Outstanding(host.Objects()) != 0) {
    std::fprintf(stderr, "references left: %s\n",
                 kestrum::host::Ledger::Describe(host.Objects()).c_str());
    std::abort();
  }
  if (KsLiveRegionCount() != 0) {
    std::fprintf(stderr, "graphics regions left: %d\n", KsLiveRegionCount());
    std::abort();
  }
  if (std::string misses = corvane_harness::DescribeMisses(host); !misses.empty()) {
    std::fputs(misses.c_str(), stderr);
    std::abort();
  }
}

}  // namespace fuzz
