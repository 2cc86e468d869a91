// The words of the shell's commands for the widgets and actions of the Trap Styles panel and
// its dialogs: the IDs the plug-in's resources give them.
#pragma once

#include <kestrum/KestrumTypes.h>

#include <optional>
#include <span>
#include <string_view>

namespace kestrum::shell {

struct NamedID {
  std::string_view word;
  uint32 id;
};

inline constexpr NamedID kPanelButtons[] = {{"new", 0x10A03}, {"delete", 0x10A05}};

inline constexpr NamedID kMenuActions[] = {
    {"new", 0x10A0A},  {"duplicate", 0x10A0B},     {"delete", 0x10A0C},   {"edit", 0x10A0D},
    {"load", 0x10A0E}, {"select-unused", 0x10A0F}, {"row-size", 0x10A10}, {"assign", 0x10A11}};

// Dialog fields. "pages" is the pair of radio buttons of the Assign dialog.
inline constexpr NamedID kDialogFields[] = {
    {"name", 0x10A0D},      {"real1", 0x10A10},      {"real2", 0x10A11},   {"real3", 0x10A0F},
    {"real4", 0x10A12},     {"real5", 0x10A13},      {"real6", 0x10A14},   {"real7", 0x10A15},
    {"choice1", 0x10A16},   {"choice2", 0x10A1B},    {"choice3", 0x10A1C}, {"flag1", 0x10A17},
    {"flag2", 0x10A18},     {"flag3", 0x10A19},      {"flag4", 0x10A1A},   {"replacement", 0x10A33},
    {"style", 0x10A20},     {"range", 0x10A26},      {"summary", 0x10A28}, {"assign", 0x10A21},
    {"pages-all", 0x10A23}, {"pages-range", 0x10A25}};

inline constexpr uint32 kDeleteButtonWidget = 0x10A05;

inline std::optional<uint32> FindID(std::span<const NamedID> table, std::string_view word) {
  for (const NamedID& entry : table)
    if (entry.word == word) return entry.id;
  return std::nullopt;
}

inline std::optional<std::string_view> FindWord(std::span<const NamedID> table, uint32 id) {
  for (const NamedID& entry : table)
    if (entry.id == id) return entry.word;
  return std::nullopt;
}

}  // namespace kestrum::shell
