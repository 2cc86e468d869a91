// What the shell prints: the machine-readable state, and the panel, dialog and menu as a person
// reads them.
#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/Shell.h"

namespace kestrum::shell {

// A value as text. What the shell shows may hold bytes that are not UTF-8 (a file name, a word
// of a script): each shows as U+FFFD instead of failing the command.
std::string Show(const nlohmann::json& value, int indent = -1);

// The state object; its keys are documented in the README.
nlohmann::json BuildState(const Shell& shell);
nlohmann::json DocumentsState(const Shell& shell);
nlohmann::json StylesState(const Shell& shell);
nlohmann::json DialogState(const Shell& shell);
// The part of the state a JSON pointer names, made without the rest; nullopt when the state has
// nothing there. Throws json::exception for text that is no pointer.
std::optional<nlohmann::json> StateAt(const Shell& shell, const std::string& pointer);
// The whole state as Show(BuildState(shell), 2) gives it, written as it is made.
void WriteState(const Shell& shell, std::ostream& out);

// Names and labels longer than this show their start in the state and the page listing: a
// document may hold a million pages.
inline constexpr size_t kShownNameBytes = 256;

// A field's value as the state shows it; null for widgets without one (buttons, groups).
nlohmann::json FieldValue(const host::FieldInfo& field);

void PrintPanel(const Shell& shell);
void PrintDialog(const Shell& shell);

}  // namespace kestrum::shell
