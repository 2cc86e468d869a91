#include "model/ModelSubsystem.h"

namespace kestrum::host {

void ModelSubsystem::Install(Host&) {}

}  // namespace kestrum::host
