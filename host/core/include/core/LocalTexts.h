// Texts in the user's locale: a translated pattern with its values filled in, and how the
// locale writes numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Host.h"

namespace kestrum::host {

// pattern with "^1".."^9" replaced by values[0].."values[8]" in one pass (a value is never read
// as a pattern); a "^" with no such value stays as it is.
KESTRUM_API std::string FillIn(std::string_view pattern, const std::vector<std::string>& values);

// key's text in the host's current locale with values filled in; key itself where no table
// has it, so that a missing text shows up as its key.
KESTRUM_API std::string LocalText(const Host& host, const std::string& key,
                                  const std::vector<std::string>& values = {});

// How a locale writes a number: its decimal mark and its group separator.
struct NumberForm {
  char decimal = '.';
  char group = ',';
};
KESTRUM_API NumberForm NumberFormOf(const std::string& locale);

// Serves ILocalTextUtils, the plug-ins' way to the same filling in, as a utility of host.
void InstallLocalTextUtils(Host& host);

}  // namespace kestrum::host
