// The values of a style's settings beside its name, each named once: the document reader and
// writer, the shell's state, the contract's accessors and the factory settings all walk this
// table, so a setting cannot be spelt one way in a file and another in the state.
#pragma once

#include <kestrum/TrapStyles.h>

#include <array>
#include <type_traits>

#include "model/ModelApi.h"

namespace kestrum::host {

enum class SettingKind { kFlag, kReal, kChoice };

struct StyleSettingField {
  const char* fileKey;   // in a style entry of a document file
  const char* stateKey;  // in a style's settings in the shell's state
  SettingKind kind;
  // Where the value lives: a flag's or a choice's in whole, a real's in real (the other null).
  int32 StyleSettings::*whole;
  QdReal StyleSettings::*real;
  int32 (ITrapStyleData::*getWhole)() const;
  QdReal (ITrapStyleData::*getReal)() const;
  // A flag's or a choice's values run from 0 to items - 1; a real takes any number.
  int32 items;
  // What a new style starts with (the fixed style without trapping has every value 0).
  QdReal factory;
};

namespace settings_table {

constexpr StyleSettingField Flag(const char* key, int32 StyleSettings::*value,
                                 int32 (ITrapStyleData::*get)() const, int32 factory) {
  return {key, key, SettingKind::kFlag, value, nullptr, get, nullptr, 2, QdReal(factory)};
}

constexpr StyleSettingField Real(const char* key, QdReal StyleSettings::*value,
                                 QdReal (ITrapStyleData::*get)() const, QdReal factory) {
  return {key, key, SettingKind::kReal, nullptr, value, nullptr, get, 0, factory};
}

constexpr StyleSettingField Choice(const char* key, int32 StyleSettings::*value,
                                   int32 (ITrapStyleData::*get)() const, int32 items) {
  return {key, key, SettingKind::kChoice, value, nullptr, get, nullptr, items, 0};
}

}  // namespace settings_table

// In the order a document's settings are checked, so the first fault a file holds is the one
// reported.
inline constexpr std::array<StyleSettingField, 14> kStyleSettingFields = [] {
  using namespace settings_table;
  using D = ITrapStyleData;
  using S = StyleSettings;
  return std::array<StyleSettingField, 14>{
      Flag("flag1", &S::flag1, &D::GetFlag1, 1),
      Flag("flag2", &S::flag2, &D::GetFlag2, 1),
      Flag("flag3", &S::flag3, &D::GetFlag3, 0),
      Flag("flag4", &S::flag4, &D::GetFlag4, 0),
      Real("real1", &S::real1, &D::GetReal1, 0.25),
      Real("real2", &S::real2, &D::GetReal2, 0.125),
      Real("real3", &S::real3, &D::GetReal3, 10),
      Real("real4", &S::real4, &D::GetReal4, 100),
      Real("real5", &S::real5, &D::GetReal5, 70),
      Real("real6", &S::real6, &D::GetReal6, 1.6),
      Real("real7", &S::real7, &D::GetReal7, 0.5),
      Choice("choice1", &S::choice1, &D::GetChoice1, kChoice1Items),
      Choice("choice2", &S::choice2, &D::GetChoice2, kChoice2Items),
      Choice("choice3", &S::choice3, &D::GetChoice3, kChoice3Items),
  };
}();

// Calls visit(field, value) for each setting of s in the table's order; value is the int32 or
// QdReal in s, const when s is.
template <typename Settings, typename Visit>
requires std::is_same_v<std::remove_const_t<Settings>, StyleSettings>
void ForEachSetting(Settings& s, Visit&& visit) {
  for (const StyleSettingField& field : kStyleSettingFields) {
    if (field.real)
      visit(field, s.*field.real);
    else
      visit(field, s.*field.whole);
  }
}

// Whether a value visited by ForEachSetting is a real.
template <typename Value>
inline constexpr bool kIsRealSetting = std::is_same_v<std::remove_cvref_t<Value>, QdReal>;

}  // namespace kestrum::host
