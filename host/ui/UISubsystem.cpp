#include "ui/UISubsystem.h"

namespace kestrum::host {

void UISubsystem::Install(Host&) {}

}  // namespace kestrum::host
