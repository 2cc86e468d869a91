// What the shell prints: the machine-readable state, and the panel, dialog and menu as a person
// reads them.
#pragma once

#include <nlohmann/json.hpp>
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

// A field's value as the state shows it; null for widgets without one (buttons, groups).
nlohmann::json FieldValue(const host::FieldInfo& field);

void PrintPanel(const Shell& shell);
void PrintDialog(const Shell& shell);

}  // namespace kestrum::shell
