/*
 * Forwards the three command sequence calls to the current model, writing each to the host's
 * journal before the model acts. A sequence obtained from Begin is handed back through End or
 * Abort. With no current model, Begin returns null, End returns kInvalidParameterError and Abort
 * does nothing; End and Abort treat a null sequence the same way.
 */
#include <kestrum/Commands.h>

#include "model/Model.h"

namespace {

std::string Label(const QdSourceLocation& where) {
  std::string file = where.file_name();
  size_t slash = file.find_last_of('/');
  if (slash != std::string::npos) file = file.substr(slash + 1);
  return file + ":" + std::to_string(where.line());
}

}  // namespace

ICommandSequence::~ICommandSequence() = default;

ICommandSequence* CmdUtils::BeginCommandSequence(QdSourceLocation label) {
  auto* model = kestrum::host::Model::Current();
  if (!model) return nullptr;
  kestrum::host::Host& host = model->GetHost();
  std::string text = Label(label);
  host.GetJournal().Record("CmdUtils::BeginCommandSequence", {{"label", text}});
  // Each user step starts with a clean error state: an error left from an earlier step would
  // otherwise take this one back when it ends.
  if (!model->SequenceOpen()) host.SetGlobalError(kSuccess);
  // The label is not passed on: it serves the journal only.
  return model->BeginSequence();
}

ErrorCode CmdUtils::EndCommandSequence(ICommandSequence* sequence) {
  auto* model = kestrum::host::Model::Current();
  if (!model || !sequence) return kInvalidParameterError;
  model->GetHost().GetJournal().Record(
      "CmdUtils::EndCommandSequence",
      {{"name", sequence->GetName().GetUTF8String()}, {"error", model->GetHost().GlobalError()}});
  return model->EndSequence(sequence);
}

void CmdUtils::AbortCommandSequence(ICommandSequence* sequence) {
  auto* model = kestrum::host::Model::Current();
  if (!model || !sequence) return;
  model->GetHost().GetJournal().Record("CmdUtils::AbortCommandSequence",
                                       {{"name", sequence->GetName().GetUTF8String()}});
  model->AbortSequence(sequence);
}
