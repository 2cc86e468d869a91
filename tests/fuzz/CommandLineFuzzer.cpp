// The shell's command-line parser: any line parses or gives a one-line error, and a quoted word
// reads back as the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/CommandParser.h"

namespace {

bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80           ? 1
                               : (c >> 5) == 0x6  ? 2
                               : (c >> 4) == 0xE  ? 3
                               : (c >> 3) == 0x1E ? 4
                                                  : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[length] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
      return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace kestrum::shell;
  const std::string line(reinterpret_cast<const char*>(data), size);
  ParseResult parsed = ParseCommandLine(line);
  if (!parsed.ok && (parsed.error.empty() || parsed.error.find('\n') != std::string::npos)) {
    std::fprintf(stderr, "not a one-line error: \"%s\"\n", parsed.error.c_str());
    std::abort();
  }
  if (parsed.ok)
    for (const Word& word : parsed.command.args) ParseRowRef(word);

  // The language refuses text that is not UTF-8; any other text can be written quoted.
  if (!IsUtf8(line)) return 0;
  SplitResult split = SplitWords(QuoteWord(line));
  if (!split.ok || split.words.size() != 1 || split.words[0].text != line) {
    std::fprintf(stderr, "QuoteWord does not read back: %s\n", QuoteWord(line).c_str());
    std::abort();
  }
  return 0;
}
