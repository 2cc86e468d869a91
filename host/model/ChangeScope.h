// The step a table or utility call's change belongs to.
#pragma once

namespace kestrum::host {

class Model;
class CommandSequence;

// One change made by a table or utility call: joins the open sequence, or is a step of its own.
class ChangeScope {
 public:
  ChangeScope(Model& model, const char* name);
  ~ChangeScope();
  ChangeScope(const ChangeScope&) = delete;
  ChangeScope& operator=(const ChangeScope&) = delete;
  // Takes back what the scope changed (a call that fails half-way).
  void Abandon();

 private:
  Model& model;
  CommandSequence* sequence;
  int exceptions;
};

}  // namespace kestrum::host
