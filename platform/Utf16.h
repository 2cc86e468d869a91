// UTF-8 to UTF-16 for file names, losslessly; internal to the platform library and its tests.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::platform {

// A path is bytes and need not be UTF-8: each byte that does not start a well-formed sequence
// (a bad lead or continuation byte, an overlong form, an encoded surrogate, a value past
// U+10FFFF, a sequence cut short) becomes the lone low surrogate U+DC00 plus the byte, which no
// well-formed text gives, so the conversion back (KsFile::SetTString) restores the very bytes.
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace kestrum::platform
