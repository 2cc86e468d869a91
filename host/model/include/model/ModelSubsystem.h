// Documents, pages, workspaces, trap styles, commands and undo, notifications, files.
#pragma once

#include <memory>

#include "core/Host.h"

namespace kestrum::host {

class Model;

class ModelSubsystem : public Subsystem {
 public:
  ModelSubsystem();
  ~ModelSubsystem() override;
  const char* Name() const override { return "model"; }
  void Install(Host& host) override;
  void Shutdown() override;

  Model& GetModel() { return *model; }

 private:
  std::unique_ptr<Model> model;
};

}  // namespace kestrum::host
