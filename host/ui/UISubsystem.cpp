#include "ui/UISubsystem.h"

namespace kestrum::host {

struct UISubsystem::Private {};

UISubsystem::UISubsystem() : d(std::make_unique<Private>()) {}
UISubsystem::~UISubsystem() = default;

void UISubsystem::Install(Host&) {}
void UISubsystem::Shutdown() {}

}  // namespace kestrum::host
