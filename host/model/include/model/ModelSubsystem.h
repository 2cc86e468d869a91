// Documents, pages, workspaces, trap styles, commands and undo, notifications, files.
#pragma once

#include <memory>
#include <string>

#include "core/Host.h"
#include "core/SubjectImpl.h"

namespace kestrum::host {

class Model;

// Keeps the subjects' lazy news too, for the model delivers it once a command is over.
class ModelSubsystem : public Subsystem, public LazyNotifications {
 public:
  ModelSubsystem();
  ~ModelSubsystem() override;
  const char* Name() const override { return "model"; }
  void Install(Host& host) override;
  void Shutdown() override;

  Model& GetModel() { return *model; }

  void RecordLazy(ISubject* subject, ClassID change, QdIID protocol,
                  const ListLazyNotificationData& data) override;
  void ForgetSubject(ISubject* subject) override;
  std::string OwnerName(const IQdUnknown* subject) const override;

 private:
  std::unique_ptr<Model> model;
};

}  // namespace kestrum::host
