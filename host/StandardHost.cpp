/*
 * Builds a started host, installing the model before the user interface, so that Stop shuts the
 * interface down first.
 */
#include "StandardHost.h"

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

}  // namespace kestrum::host
