// Widgets, panels, dialogs, menus, events and drag and drop.
#pragma once

#include "core/Host.h"

namespace kestrum::host {

class UISubsystem : public Subsystem {
 public:
  const char* Name() const override { return "ui"; }
  void Install(Host& host) override;
};

}  // namespace kestrum::host
