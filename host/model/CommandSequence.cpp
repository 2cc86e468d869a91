#include "model/CommandSequence.h"

#include <exception>
#include <utility>

#include "core/Host.h"
#include "model/ChangeScope.h"
#include "model/Model.h"

namespace kestrum::host {

void CommandSequence::SetName(const QdString& n) {
  name = n.GetUTF8String();
  if (Host* host = Host::Current())
    host->GetJournal().Record("ICommandSequence::SetName", {{"name", name}});
}

ChangeScope::ChangeScope(Model& owningModel, const char* name)
    : model(owningModel),
      sequence(owningModel.BeginSequence(name)),
      exceptions(std::uncaught_exceptions()) {
  sequence->implicit = true;
}

ChangeScope::~ChangeScope() {
  // Left by an exception (out of memory half-way), the change is taken back, not kept in part.
  if (std::uncaught_exceptions() > exceptions) Abandon();
  if (sequence) model.EndSequence(sequence);
}

void ChangeScope::Abandon() {
  if (sequence) model.AbortSequence(std::exchange(sequence, nullptr));
}

}  // namespace kestrum::host
