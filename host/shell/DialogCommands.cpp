// The commands on the open dialog, and the answers queued for the next alert or file dialog.
#include <algorithm>

#include "shell/CommandHandlers.h"
#include "shell/CommandTable.h"
#include "shell/StatePrinter.h"

namespace kestrum::shell::commands {
namespace {

// The guard that set, press, ok and cancel run first, so that a missing dialog is reported as such
// and not as an unknown field.
Result NeedDialog(Shell& shell) {
  if (!shell.UI().IsDialogOpen()) return Result::Refused("no dialog is open");
  return Result::Ok();
}

std::string FieldList(Shell& shell) {
  std::string names;
  for (const host::FieldInfo& field : shell.UI().DialogFields()) {
    // Static texts and group frames are left out, as the list is there to tell the user which
    // names can be used instead.
    if (field.kind == host::WidgetKind::kStatic || field.kind == host::WidgetKind::kGroup) continue;
    names += (names.empty() ? "" : ", ") + field.name;
  }
  return names;
}

Result NoField(Shell& shell, const std::string& word) {
  auto dialog = shell.UI().Dialog();
  return Result::Refused("the dialog " + (dialog ? dialog->title : std::string()) +
                         " has no field " + word + " (fields: " + FieldList(shell) + ")");
}

}  // namespace

Result Dialog(Shell& shell, const ParsedCommand&) {
  PrintDialog(shell);
  return Result::Ok();
}

// Tries the word as a radio group first and as a single field second. A group is rewritten into
// the name of one of its buttons, so both cases end in the same field lookup and the same call.
Result Set(Shell& shell, const ParsedCommand& c) {
  if (Result r = NeedDialog(shell); !r) return r;
  std::string word = Arg(c, 0);
  std::string value = Arg(c, 1);
  // Radio buttons named GROUP-CHOICE are set together: "set GROUP CHOICE".
  if (std::vector<std::string> choices = RadioChoices(shell, word); !choices.empty()) {
    if (std::find(choices.begin(), choices.end(), value) == choices.end()) {
      std::string listed;
      // Joins the choices as a phrase: a, b and c are listed as "a, b or c", and two choices as "a
      // or b".
      for (size_t i = 0; i < choices.size(); ++i)
        listed += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
      return Result::Refused(word + " is " + listed + ", not " + value);
    }
    // Turns the group form into a plain field: set pages range becomes the field pages-range with
    // the value on.
    word += "-" + value;
    value = "on";
  }
  if (!shell.UI().FindDialogField(word)) return NoField(shell, word);
  return shell.UI().SetDialogField(word, value, Keys(c));
}

Result Press(Shell& shell, const ParsedCommand& c) {
  if (Result r = NeedDialog(shell); !r) return r;
  if (!shell.UI().FindDialogField(Arg(c, 0))) return NoField(shell, Arg(c, 0));
  return shell.UI().PressDialogButton(Arg(c, 0), Keys(c));
}

// A press can go through and still name a field the dialog would not accept. The result is
// returned unchanged in that case; the name is only noted with the shell.
Result Ok(Shell& shell, const ParsedCommand& c) {
  if (Result r = NeedDialog(shell); !r) return r;
  host::OKResult pressed = shell.UI().PressOK(Keys(c));
  // The field the dialog refused is the one to set again: a radio button by its group.
  if (pressed && !pressed.refusedName.empty()) {
    // Starts from the field's own name, which stays in use when the field belongs to no radio
    // group.
    std::string word = pressed.refusedName;
    for (const host::FieldInfo& field : shell.UI().DialogFields())
      if (field.id == pressed.refusedField && !field.group.empty()) word = field.group;
    shell.SetRefusedField(word);
  }
  return pressed;
}

Result Cancel(Shell& shell, const ParsedCommand& c) {
  if (Result r = NeedDialog(shell); !r) return r;
  return shell.UI().PressCancel(Keys(c));
}

// ---- Answers ------------------------------------------------------------------------------------

Result Answer(Shell& shell, const ParsedCommand& c) {
  const std::string& word = Arg(c, 0);
  // The words map to button numbers, yes and ok to 1, no and cancel to 2; anything else has to be
  // a number itself.
  std::optional<int32> button = word == "yes" || word == "ok"      ? std::optional<int32>(1)
                                : word == "no" || word == "cancel" ? std::optional<int32>(2)
                                                                   : ToInt(word);
  // The empty case is tested before the value is read. The limit of 3 also means the narrowing to
  // int16 below cannot lose anything.
  if (!button || *button < 1 || *button > 3)
    return Result::Refused("not an answer: " + word + " (yes, no or a button number 1 to 3)");
  shell.GetHost().Answers().alertButtons.push_back(static_cast<int16>(*button));
  return Result::Ok();
}

Result Choose(Shell& shell, const ParsedCommand& c) {
  auto& choices = shell.GetHost().Answers().fileChoices;
  // An unquoted cancel queues an empty choice; a quoted "cancel" is a path, so a file of that name
  // can still be chosen.
  if (!c.args[0].quoted && Arg(c, 0) == "cancel")
    choices.push_back(std::nullopt);
  else
    choices.push_back(Arg(c, 0));
  return Result::Ok();
}

}  // namespace kestrum::shell::commands

namespace kestrum::shell {

// Lists the choices in the order of the dialog's fields. An empty result tells Set that the word
// is no group and should be tried as a field.
std::vector<std::string> RadioChoices(Shell& shell, const std::string& group) {
  std::vector<std::string> choices;
  // Fields outside a radio group have an empty group name, so without this check an empty word
  // would match all of them.
  if (group.empty()) return choices;
  for (const host::FieldInfo& field : shell.UI().DialogFields())
    if (field.group == group) choices.push_back(field.choice);
  return choices;
}

}  // namespace kestrum::shell
