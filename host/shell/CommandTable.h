// The shell's commands: name, arguments, help and handler, in the order help lists them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Shell.h"

namespace kestrum::shell {

// What the interactive prompt offers for an argument.
enum class Completion {
  kNone,
  kWords,     // the command's fixed words
  kRow,       // rows of the panel list, and style names
  kField,     // fields of the open dialog
  kButton,    // buttons of the panel
  kMenuItem,  // items of the panel menu
  kDocument,  // open documents
  kFile,      // file names
  kCommand,   // command names
  kLocale,
};

// When a modal dialog keeps a command from running.
enum class DialogBlocks { kNever, kAlways, kWithArguments };

struct CommandSpec {
  std::string_view name;
  std::string_view synopsis;  // arguments as help shows them
  std::string_view summary;   // one line
  std::string_view details;   // more, for help COMMAND; may be empty
  int minArgs = 0;
  int maxArgs = 0;  // -1: any number
  DialogBlocks blocked = DialogBlocks::kNever;
  Completion completion = Completion::kNone;
  std::vector<std::string_view> words;  // kWords, and the first argument of the others
  Result (*run)(Shell&, const ParsedCommand&) = nullptr;
};

std::span<const CommandSpec> CommandTable();
// The choices of a group of radio buttons of the open dialog, named GROUP-CHOICE; empty when
// the dialog has no such group.
std::vector<std::string> RadioChoices(Shell& shell, const std::string& group);
const CommandSpec* FindCommand(std::string_view name);

}  // namespace kestrum::shell
