// JSON text from outside (a document file, a resource section, a line typed in the shell) read
// with bounds: nesting no deeper than a limit, each key at most once in an object when asked,
// and numbers that fit a double. Faults are told by the byte where they start.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace kestrum::host {

// Far more than any document, resource file or state value needs, and little enough that code
// walking a value recursively (dump, compare, copy) never runs out of stack.
inline constexpr int kJsonDepthLimit = 64;

struct JsonTextLimits {
  int depth = kJsonDepthLimit;
  bool uniqueKeys = false;
};

struct JsonTextFault {
  std::size_t offset = 0;  // byte of the text where the fault starts
  std::string reason;      // "nested deeper than 64 levels", "the key \"a\" appears twice", ...
};

// Parses text into out. A limit passed or a number beyond a double gives false and the fault;
// any other malformed text throws the library's parse_error, as json::parse does.
bool ParseJsonText(std::string_view text, const JsonTextLimits& limits, nlohmann::json& out,
                   JsonTextFault& fault);

// Line and column, both from 1, of a byte offset (an offset at the end is one past the last).
std::pair<std::size_t, std::size_t> LineAndColumn(std::string_view text, std::size_t offset);

// At most about max bytes of text for a message, cut at a character boundary, "..." when cut.
std::string Excerpt(std::string_view text, std::size_t max = 40);

}  // namespace kestrum::host
