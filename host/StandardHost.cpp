#include "StandardHost.h"

#include <filesystem>

#include "model/ModelSubsystem.h"
#include "ui/UISubsystem.h"

namespace kestrum::host {

std::unique_ptr<Host> CreateStandardHost() {
  auto host = std::make_unique<Host>();
  host->Install(std::make_unique<ModelSubsystem>());
  host->Install(std::make_unique<UISubsystem>());
  host->Start();
  return host;
}

std::string PathBesideProgram(const std::string& relative) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return fs::path(relative).filename().string();
  return fs::weakly_canonical(self.parent_path() / relative).string();
}

}  // namespace kestrum::host
