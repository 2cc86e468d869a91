// JSON text from outside (a document file, a resource section, a line typed in the shell) read
// with bounds: nesting no deeper than a limit, each key at most once in an object when asked,
// and numbers that fit a double. A fault is given by value, with the byte, line and column where
// it starts.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kestrum::host {

// Far more than any document, resource file or state value needs, and little enough that code
// walking a value recursively (dump, compare, copy) never runs out of stack.
inline constexpr int kJsonDepthLimit = 64;

struct JsonTextLimits {
  int depth = kJsonDepthLimit;
  bool uniqueKeys = false;
};

// Why a text is not JSON the host takes, and where: the reckoning every reader reports.
struct JsonTextFault {
  // Whether the library found the text malformed; otherwise a bound of the limits was passed.
  bool malformed = false;
  // What went wrong, shortly: "unexpected ','; expected string literal", "invalid UTF-8",
  // "nested deeper than 64 levels", "the key \"a\" appears twice in one object", ...
  std::string reason;
  // The same as the library words it, past its own position ("syntax error while parsing value
  // - unexpected ','; ..."), token read included; the reason for a bound passed.
  std::string message;
  std::size_t offset = 0;  // byte of the text where the fault starts
  std::size_t line = 1;    // both from 1, of that byte
  std::size_t column = 1;
};

// The value of a text, or the fault that kept it from being one.
class ParsedJson {
 public:
  explicit ParsedJson(nlohmann::json value) : result(std::move(value)) {}
  explicit ParsedJson(JsonTextFault fault) : result(std::move(fault)) {}
  explicit operator bool() const { return std::holds_alternative<nlohmann::json>(result); }
  nlohmann::json& Value() { return std::get<nlohmann::json>(result); }
  const JsonTextFault& Fault() const { return std::get<JsonTextFault>(result); }

 private:
  std::variant<nlohmann::json, JsonTextFault> result;
};

// Parses text within the limits. Malformed text, a limit passed or a number beyond a double
// give the fault; nothing is thrown but out of memory.
ParsedJson ParseJsonText(std::string_view text, const JsonTextLimits& limits = {});

// Members of the top-level object whose array elements are handed over one by one as they are
// read, so that a long list never stands as a whole tree: the value keeps such an array empty.
// What element throws leaves the parse as it is.
struct JsonStreamedArrays {
  std::vector<std::string> keys;
  std::function<void(const std::string& key, std::size_t index, nlohmann::json& element)> element;
};
ParsedJson ParseJsonText(std::string_view text, const JsonTextLimits& limits,
                         const JsonStreamedArrays& streamed);

// At most about max bytes of text for a message, cut at a character boundary, "..." when cut.
std::string Excerpt(std::string_view text, std::size_t max = 40);

}  // namespace kestrum::host
