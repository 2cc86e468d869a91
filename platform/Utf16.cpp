#include "Utf16.h"

#include <cstdint>

namespace kestrum::platform {

namespace {

// An undecodable byte b (always 0x80 or above) stands as the lone surrogate kEscape + b.
constexpr char16_t kEscape = 0xDC00;

// Number of continuation bytes for a lead byte, or -1 when it cannot start a sequence.
int TrailCount(unsigned char lead) {
  if (lead < 0x80) return 0;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

void Append(std::u16string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out.push_back(static_cast<char16_t>(code_point));
    return;
  }
  code_point -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int trail = TrailCount(lead);
    if (trail < 0) {
      out.push_back(static_cast<char16_t>(kEscape + lead));
      ++i;
      continue;
    }
    char32_t code_point = trail == 0 ? lead : (lead & (0x3F >> trail));
    // The second byte's range also rules out overlong forms, surrogates and values past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    size_t used = 1;
    bool valid = true;
    for (int k = 0; k < trail; ++k) {
      if (i + used >= utf8.size()) {
        valid = false;
        break;
      }
      const auto byte = static_cast<unsigned char>(utf8[i + used]);
      if (byte < low || byte > high) {
        valid = false;
        break;
      }
      low = 0x80;
      high = 0xBF;
      code_point = (code_point << 6) | (byte & 0x3F);
      ++used;
    }
    if (valid) {
      Append(out, code_point);
      i += used;
    } else {
      // Only the lead byte is escaped; what follows it is read afresh.
      out.push_back(static_cast<char16_t>(kEscape + lead));
      ++i;
    }
  }
  return out;
}

}  // namespace kestrum::platform
