// UTF-8 to UTF-16 for file names; internal to the platform library and its tests.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::platform {

// Malformed input (bad lead or continuation bytes, overlong forms, surrogates, values past
// U+10FFFF) becomes U+FFFD, one per offending sequence, so that a file name never gets lost.
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace kestrum::platform
