// An open command sequence: what it changed in each workspace until it ends.
#pragma once

#include <kestrum/Commands.h>

#include <map>
#include <string>

#include "model/WorkspaceModel.h"

namespace kestrum::host {

// What history shows for a step whose sequence was given no name.
inline constexpr const char* kUnnamedStepName = "<unnamed step>";

// An open command sequence.
class CommandSequence final : public ICommandSequence {
 public:
  void SetName(const QdString& n) override;
  QdString GetName() const override { return QdString(name); }

  std::string name;
  // A table or utility call's own step: it never looks at the global error, which may be left
  // from an earlier step.
  bool implicit = false;
  // What the sequence changed in each workspace, in order; an inner sequence's changes join its
  // outer one's when it ends.
  std::map<WorkspaceModel*, ChangeLog> changes;
};

}  // namespace kestrum::host
