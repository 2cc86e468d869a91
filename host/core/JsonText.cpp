#include "core/JsonText.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace kestrum::host {

namespace {

using nlohmann::json;

// Walks the text for the parser and remembers how far it has read, which the SAX events do not
// tell: a fault is placed from there.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator(const char* start, const char** reached) : at(start), furthest(reached) {}
  reference operator*() const { return *at; }
  TrackingIterator& operator++() {
    *furthest = ++at;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const TrackingIterator& a, const TrackingIterator& b) {
    return a.at == b.at;
  }

 private:
  const char* at;
  const char** furthest;
};

// The keys of one open object. Most objects have a few, searched in a list; a long object's go
// to a set.
struct OpenObject {
  static constexpr std::size_t kListed = 32;
  std::vector<std::string> listed;
  std::size_t count = 0;
  std::unordered_set<std::string> many;

  void Reset() {
    count = 0;
    many.clear();
  }
  // False when the key was there already.
  bool Add(const std::string& key) {
    if (count < kListed) {
      for (std::size_t i = 0; i < count; ++i)
        if (listed[i] == key) return false;
      if (listed.size() <= count) listed.emplace_back();
      listed[count++] = key;
      return true;
    }
    if (count == kListed) many.insert(listed.begin(), listed.end());
    ++count;
    return many.insert(key).second;
  }
};

// The library's DOM builder with the limits checked on the way.
class BoundedSax {
 public:
  BoundedSax(json& out, const JsonTextLimits& given, const char* text, const char** reached,
             const JsonStreamedArrays* streamedArrays = nullptr)
      : dom(out, true), limits(given), begin(text), furthest(reached), streamed(streamedArrays) {}

  bool null() {
    return Scalar([](Dom& d) { return d.null(); });
  }
  bool boolean(bool value) {
    return Scalar([&](Dom& d) { return d.boolean(value); });
  }
  bool number_integer(json::number_integer_t value) {
    return Scalar([&](Dom& d) { return d.number_integer(value); });
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return Scalar([&](Dom& d) { return d.number_unsigned(value); });
  }
  bool number_float(json::number_float_t value, const json::string_t& text) {
    return Scalar([&](Dom& d) { return d.number_float(value, text); });
  }
  bool string(json::string_t& value) {
    return Scalar([&](Dom& d) { return d.string(value); });
  }
  bool binary(json::binary_t& value) {
    return Scalar([&](Dom& d) { return d.binary(value); });
  }

  bool start_object(std::size_t length) {
    if (depth == 0) topIsObject = true;
    BeginElement();
    if (!Open()) return false;
    if (limits.uniqueKeys) {
      if (objects.size() < static_cast<std::size_t>(depth)) objects.resize(depth);
      objects[depth - 1].Reset();
    }
    return Step(Target().start_object(length));
  }
  bool key(json::string_t& value) {
    if (limits.uniqueKeys && !objects[depth - 1].Add(value)) {
      // The key starts after the separator and blanks that follow the last place marked.
      const char* at = marked;
      while (at < *furthest &&
             (*at == ',' || *at == ' ' || *at == '\t' || *at == '\n' || *at == '\r'))
        ++at;
      return Refuse(at, "the key \"" + Excerpt(value) + "\" appears twice in one object");
    }
    if (depth == 1 && topIsObject) topKey = value;
    return Step(Target().key(value));
  }
  bool end_object() {
    --depth;
    return Step(Target().end_object()) && EndElement();
  }
  bool start_array(std::size_t length) {
    BeginElement();
    bool streams =
        depth == 1 && topIsObject && streamed &&
        std::find(streamed->keys.begin(), streamed->keys.end(), topKey) != streamed->keys.end();
    if (!Open()) return false;
    if (streams) {
      streaming = true;
      index = 0;
    }
    return Step(Target().start_array(length));
  }
  bool end_array() {
    --depth;
    if (streaming && depth == 1 && !part) streaming = false;
    return Step(Target().end_array()) && EndElement();
  }

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    // 406: a number the library read but a double cannot hold. Its token ends at position.
    if (error.id == 406) {
      std::size_t end = position < token.size() ? token.size() : position;
      return Refuse(begin + (end - token.size()), "the number " + Excerpt(token) + " is too large");
    }
    return dom.parse_error(position, token, error);
  }

  bool Refused() const { return refused; }
  const JsonTextFault& Fault() const { return fault; }

 private:
  using Dom = nlohmann::detail::json_sax_dom_parser<json>;

  // An element of a streamed array is built apart, from its first event to its last.
  bool AtElement() const { return streaming && depth == 2 && !part; }
  void BeginElement() {
    if (!AtElement()) return;
    element = json();
    part.emplace(element, true);
  }
  bool EndElement() {
    if (!part || depth != 2) return true;
    part.reset();
    streamed->element(topKey, index++, element);
    element = json();
    return true;
  }
  Dom& Target() { return part ? *part : dom; }
  template <class Event>
  bool Scalar(Event event) {
    BeginElement();
    return Step(event(Target())) && EndElement();
  }

  // Every event marks how far the text was read when it came.
  bool Step(bool ok) {
    marked = *furthest;
    return ok;
  }
  // Entering an object or array: its bracket is the last byte read.
  bool Open() {
    if (depth >= limits.depth)
      return Refuse(*furthest - 1,
                    "nested deeper than " + std::to_string(limits.depth) + " levels");
    ++depth;
    return true;
  }
  bool Refuse(const char* at, std::string reason) {
    refused = true;
    fault.offset = static_cast<std::size_t>(at - begin);
    fault.message = reason;
    fault.reason = std::move(reason);
    return false;
  }

  Dom dom;
  const JsonTextLimits& limits;
  const char* begin;
  const char** furthest;
  const char* marked = nullptr;
  int depth = 0;
  std::vector<OpenObject> objects;  // by depth; only when keys must be unique
  bool refused = false;
  JsonTextFault fault;
  const JsonStreamedArrays* streamed;
  bool topIsObject = false;
  std::string topKey;
  bool streaming = false;  // inside a streamed array
  std::size_t index = 0;   // of its next element
  json element;
  std::optional<Dom> part;
};

// Line and column, both from 1, of a byte offset (an offset at the end is one past the last).
std::pair<std::size_t, std::size_t> LineAndColumn(std::string_view text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

// A fault the library found, from its text: "[json.exception.parse_error.101] parse error at
// line 1, column 3: syntax error while parsing value - unexpected ','; expected ...".
JsonTextFault LibraryFault(std::size_t offset, const std::string& what) {
  JsonTextFault fault;
  fault.malformed = true;
  fault.offset = offset;
  // The message drops the library's own tag and position, which the fault gives.
  fault.message = what;
  const std::size_t bracket = what.find("] ");
  if (what.rfind("[json.exception.", 0) == 0 && bracket != std::string::npos)
    fault.message = what.substr(bracket + 2);
  const std::size_t at = fault.message.find("column ");
  const std::size_t colon = at == std::string::npos ? at : fault.message.find(": ", at);
  if (colon != std::string::npos) fault.message = fault.message.substr(colon + 2);
  // The reason follows the first " - " and stops before the token read, which may be long and
  // may hold a " - " itself.
  const std::size_t dash = what.find(" - ");
  const std::size_t last = what.find("; last read");
  if (what.find("UTF-8") != std::string::npos)
    fault.reason = "invalid UTF-8";
  else if (dash == std::string::npos)
    fault.reason = "not valid JSON";
  else
    fault.reason = what.substr(
        dash + 3, last == std::string::npos || last < dash ? std::string::npos : last - dash - 3);
  return fault;
}

}  // namespace

ParsedJson ParseJsonText(std::string_view text, const JsonTextLimits& limits) {
  return ParseJsonText(text, limits, JsonStreamedArrays{});
}

ParsedJson ParseJsonText(std::string_view text, const JsonTextLimits& limits,
                         const JsonStreamedArrays& streamed) {
  const char* begin = text.data();
  const char* furthest = begin;
  json parsed;
  BoundedSax sax(parsed, limits, begin, &furthest, streamed.keys.empty() ? nullptr : &streamed);
  JsonTextFault fault;
  try {
    bool ok = json::sax_parse(TrackingIterator(begin, &furthest),
                              TrackingIterator(begin + text.size(), &furthest), &sax);
    if (sax.Refused()) {
      fault = sax.Fault();
    } else if (ok) {
      return ParsedJson(std::move(parsed));
    } else {
      // The library stops only on a parse error, which it throws; this is a fault all the same.
      fault = LibraryFault(static_cast<std::size_t>(furthest - begin), "not valid JSON");
    }
  } catch (const json::parse_error& e) {
    // e.byte counts the bytes read, the offending one included.
    fault = LibraryFault(e.byte == 0 ? 0 : e.byte - 1, e.what());
  } catch (const json::exception& e) {
    fault = LibraryFault(static_cast<std::size_t>(furthest - begin), e.what());
  }
  std::tie(fault.line, fault.column) = LineAndColumn(text, fault.offset);
  return ParsedJson(std::move(fault));
}

std::string Excerpt(std::string_view text, std::size_t max) {
  if (text.size() <= max) return std::string(text);
  std::size_t cut = max;
  // Back to the start of a character: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

}  // namespace kestrum::host
