// The commands on the undo history: undo, redo, history and undo-limit.
#include <ostream>

#include "model/ModelApi.h"
#include "shell/CommandHandlers.h"
#include "shell/CommandTable.h"

namespace kestrum::shell::commands {
namespace {

namespace model = host::model;

Result UndoOrRedo(Shell& shell, bool undo) {
  Host& host = shell.GetHost();
  IDocument* document = shell.Front();
  // Read before the step is taken: afterwards the history would name the next step, not the one
  // just undone or redone.
  auto name = undo ? model::UndoName(host, document) : model::RedoName(host, document);
  // Tested before the name, so an open sequence is reported even when the history is empty.
  if (model::IsSequenceOpen(host))
    return Result::Refused(std::string("cannot ") + (undo ? "undo" : "redo") +
                           " while a change is being made");
  if (!name) return Result::Refused(undo ? "nothing to undo" : "nothing to redo");
  ErrorCode code = undo ? model::Undo(host, document) : model::Redo(host, document);
  if (code != kSuccess)
    return Result::Refused(std::string(undo ? "undo" : "redo") + " failed with error " +
                           std::to_string(code));
  shell.Out() << (undo ? "undid " : "redid ") << *name << "\n";
  return Result::Ok();
}

}  // namespace

Result Undo(Shell& shell, const ParsedCommand&) { return UndoOrRedo(shell, true); }
Result Redo(Shell& shell, const ParsedCommand&) { return UndoOrRedo(shell, false); }

Result History(Shell& shell, const ParsedCommand&) {
  IDocument* document = shell.Front();
  // Shows only the nearest step each way and changes nothing.
  auto undo = model::UndoName(shell.GetHost(), document);
  auto redo = model::RedoName(shell.GetHost(), document);
  shell.Out() << "undo: " << (undo ? *undo : "(nothing)") << "\n"
              << "redo: " << (redo ? *redo : "(nothing)") << "\n";
  return Result::Ok();
}

Result UndoLimit(Shell& shell, const ParsedCommand& c) {
  Host& host = shell.GetHost();
  // With an argument the limit is set and then shown; without one it is only shown. A word that
  // does not parse is refused before SetUndoLimit, so the old limit stays.
  if (!c.args.empty()) {
    std::optional<size_t> steps = session::ParseUndoLimit(Arg(c, 0));
    if (!steps) return Result::Refused(session::UndoLimitError(Arg(c, 0)));
    model::SetUndoLimit(host, *steps);
  }
  // Read back from the host, so the line tells the limit in force and not the word typed.
  size_t steps = model::UndoLimit(host);
  // Unlimited is a special value of the same type and must be caught before it is printed as a
  // count.
  if (steps == host::kUnlimitedUndo)
    shell.Out() << "undo keeps every step\n";
  else
    shell.Out() << "undo keeps the last " << steps << (steps == 1 ? " step" : " steps")
                << " of each document and of the application\n";
  return Result::Ok();
}

}  // namespace kestrum::shell::commands
