// Documents, pages, workspaces, trap styles, commands and undo, notifications, files.
#pragma once

#include "core/Host.h"

namespace kestrum::host {

class ModelSubsystem : public Subsystem {
 public:
  const char* Name() const override { return "model"; }
  void Install(Host& host) override;
};

}  // namespace kestrum::host
