/*
 * Checks a parsed resource file in three passes, first against the schema, then for IDs outside
 * the plug-in's prefix, then for string keys, and stops at the first fault. valijson only tells
 * which nodes fail; the keywords are then tested again here, so that the message can name the
 * view, widget or menu concerned. The two later passes share a walker that holds the first fault
 * and skips all further work once it has one. A fault carries a JSON pointer and no position. A
 * separate scan of the source text maps pointers to lines and columns, and the two are joined
 * last, so both sides must escape pointers the same way.
 */
#include "ResourceCheck.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>
#include <vector>

#include "ResourceSchemaText.h"

namespace kestrum::resources {

namespace {

using nlohmann::json;
using Tokens = std::vector<std::string>;

// IDs below this are the host's; a plug-in's own lie in the 256 IDs of its prefix.
constexpr unsigned long kFirstPlugInID = 0x10000;

// Parsed on the first call and kept for the life of the program, so pointers and references into
// it, such as those Resolve and SchemaAt return, stay valid.
const json& SchemaJson() {
  static const json schema = json::parse(SchemaText());
  return schema;
}

// Compiled once, from the same JSON that the wording code reads, so that what valijson refuses and
// what Broken explains come from one schema. If populateSchema throws, the static stays unset and
// the next call tries again.
const valijson::Schema& CompiledSchema() {
  static const std::unique_ptr<valijson::Schema> schema = [] {
    auto made = std::make_unique<valijson::Schema>();
    valijson::SchemaParser parser;
    valijson::adapters::NlohmannJsonAdapter adapter(SchemaJson());
    parser.populateSchema(adapter, *made);
    return made;
  }();
  return *schema;
}

// Escapes a key as one JSON pointer token: "a/b~c" becomes "a~1b~0c". Going character by character
// keeps the "~" of an inserted "~1" from being escaped again. Pointer and Locator both use it,
// which is what makes a fault's pointer match a located one.
std::string Escape(const std::string& token) {
  std::string out;
  for (char c : token) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

// Joins the first count tokens; with none the result is empty, which is the pointer of the root.
std::string Pointer(const Tokens& tokens, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < tokens.size(); ++i) out += "/" + Escape(tokens[i]);
  return out;
}

// With a 64-bit unsigned long the longest text is "0x", 16 digits and the terminator, 19
// characters, so 24 are enough.
std::string Hex(unsigned long id) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%lX", id);
  return text;
}

// Reads an ID written as a number or as text. Negative numbers, other types and text that is not
// wholly a number give nullopt, which the callers take as "not an ID", not as a fault.
std::optional<unsigned long> ParseID(const json& value) {
  if (value.is_number_unsigned()) return value.get<unsigned long>();
  // A non-negative value can still be stored as signed when the JSON was built in code and not
  // parsed.
  if (value.is_number_integer() && value.get<long long>() >= 0) return value.get<unsigned long>();
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    try {
      size_t used = 0;
      // Base 0 lets the text choose its base: "0x10A05" is hexadecimal, "4096" decimal, and a
      // leading zero means octal, so "010" is 8. Text with no number, or one too large, throws and
      // ends as nullopt.
      unsigned long parsed = std::stoul(text, &used, 0);
      // stoul stops quietly at the first character it cannot use, so "0x10zz" would pass as 0x10
      // without this test.
      if (used == text.size()) return parsed;
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

// Gives a text even for a missing or malformed ID, because it names the subject of a fault and the
// ID itself may be what is wrong. Numbers and numeric text come out alike, in hexadecimal.
std::string IDText(const json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return "(no " + std::string(key) + ")";
  if (auto id = ParseID(object[key])) return Hex(*id);
  return object[key].is_string() ? object[key].get<std::string>() : object[key].dump();
}

// What the values on the way to a node are to an author: "view 1000: widget 0x10A05", and
// how many tokens that took.
std::pair<std::string, size_t> Subject(const json& root, const Tokens& tokens) {
  // For views, 0, children, 2, label the walk names "view 1000" at the second token and "widget
  // 0x10A05" at the fourth, and returns used = 4. The token left over, label, is for Field to
  // word.
  std::vector<std::string> names;
  const json* node = &root;
  size_t used = 0;
  std::string parentKey;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    const json* next = nullptr;
    if (node->is_array()) {
      size_t index = std::stoul(token);
      if (index < node->size()) next = &(*node)[index];
    } else if (node->is_object() && node->contains(token)) {
      next = &(*node)[token];
    }
    // A path may end in a member the file lacks; what was named up to there still stands.
    if (!next) break;
    std::string name;
    if (node->is_array()) {
      if (parentKey == "views" && i == 1) {
        // A view without an id, or with a null one, reads as "view ?". Its ID is shown as written,
        // not in hexadecimal like a widget's.
        const json& id = next->is_object() && next->contains("id") ? (*next)["id"] : json();
        name = "view " + (id.is_string() ? id.get<std::string>() : id.is_null() ? "?" : id.dump());
      } else if (parentKey == "children") {
        name = "widget " + IDText(*next, "id");
      } else if (parentKey == "bosses") {
        name = "boss class " + IDText(*next, "class");
      } else if (parentKey == "interfaces") {
        name = "interface " + (next->is_object() && next->contains("iid")
                                   ? (*next)["iid"].is_string() ? (*next)["iid"].get<std::string>()
                                                                : (*next)["iid"].dump()
                                   : token);
      } else if (parentKey == "panels") {
        name = "panel " + IDText(*next, "widget");
      } else if (parentKey == "menus") {
        name = "menu " + (next->is_object() && next->contains("name") && (*next)["name"].is_string()
                              ? (*next)["name"].get<std::string>()
                              : token);
      } else if (parentKey == "items" && i == 3 && tokens[0] == "menus") {
        // Widgets have items too. The test for menus keeps those out, so that a widget's item
        // stays part of the field, as "items[1]".
        name = "item " + token;
      } else if (parentKey == "flavorHandlers") {
        name = "flavor handler " + IDText(*next, "flavor");
      }
    } else if (i == 1 && tokens[0] == "strings") {
      name = "strings of " + token;
    }
    if (!name.empty()) {
      // used moves only when something is named, so the unnamed tokens after the last name all go
      // to the field.
      names.push_back(name);
      used = i + 1;
    }
    parentKey = node->is_array() ? parentKey : token;
    node = next;
  }
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ": ") + name;
  return {joined, used};
}

// The field a value is to its subject: "frame[2]", "bind[0]", "label".
std::string Field(const Tokens& tokens, size_t from, const json& root) {
  // Walks from the root even though only tokens from `from` on are written, because the value
  // holding a token decides whether it is an index or a key: an object may have a key "2". For
  // views, 0, frame, 2 with from = 2 the result is "frame[2]".
  std::string out;
  const json* node = &root;
  for (size_t i = 0; i < tokens.size(); ++i) {
    bool index = node->is_array();
    if (i >= from) out += index ? "[" + tokens[i] + "]" : (out.empty() ? "" : ".") + tokens[i];
    // An index must exist in its array. A key the object lacks leaves node where it is, so a
    // missing last member can still be named.
    if (index)
      node = &(*node)[std::stoul(tokens[i])];
    else if (node->is_object() && node->contains(tokens[i]))
      node = &(*node)[tokens[i]];
  }
  return out;
}

// Takes its own copy to sort, so the lists of known words read alphabetically whatever their order
// in the schema.
std::string Join(std::vector<std::string> words) {
  std::sort(words.begin(), words.end());
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : ", ") + word;
  return out;
}

// Follows references until a schema without one. Only the last segment of a reference counts,
// looked up among the root's definitions, so "#/definitions/x" gives "x". Keywords standing beside
// a $ref are not looked at, and the definition must exist, as a const lookup adds nothing.
const json& Resolve(const json& schema) {
  const json* s = &schema;
  while (s->is_object() && s->contains("$ref")) {
    std::string ref = (*s)["$ref"].get<std::string>();
    s = &SchemaJson()["definitions"][ref.substr(ref.rfind('/') + 1)];
  }
  return *s;
}

// The subschema for the node at tokens, or null where the schema says nothing of it.
const json* SchemaAt(const json& root, const Tokens& tokens) {
  // Schema and node go down in step: the node tells whether a token is an index or a key, the
  // schema where to go next. All elements of an array share the one items schema; a key is sought
  // in properties first, then falls to an additionalProperties schema. The result may itself be a
  // $ref, so the caller resolves it.
  const json* schema = &SchemaJson();
  const json* node = &root;
  for (const std::string& token : tokens) {
    const json& s = Resolve(*schema);
    if (node->is_array()) {
      if (!s.contains("items")) return nullptr;
      schema = &s["items"];
      node = &(*node)[std::stoul(token)];
    } else {
      if (s.contains("properties") && s["properties"].contains(token))
        schema = &s["properties"][token];
      else if (s.contains("additionalProperties") && s["additionalProperties"].is_object())
        schema = &s["additionalProperties"];
      else
        return nullptr;
      node = &(*node)[token];
    }
  }
  return schema;
}

// A type name not listed here counts as matching, so that no fault is worded for it. A number
// written as 2.0 is parsed as floating point and is no integer here.
bool HasType(const json& node, const std::string& type) {
  if (type == "integer") return node.is_number_integer();
  if (type == "number") return node.is_number();
  if (type == "string") return node.is_string();
  if (type == "boolean") return node.is_boolean();
  if (type == "array") return node.is_array();
  if (type == "object") return node.is_object();
  return true;
}

std::string TypeWord(const std::string& type) {
  if (type == "integer") return "a whole number";
  if (type == "number") return "a number";
  if (type == "string") return "a text";
  if (type == "boolean") return "true or false";
  if (type == "array") return "a list";
  if (type == "object") return "an object";
  return type;
}

// Why a value breaks its own schema's keywords (not those of its members); empty if it does not.
std::string Broken(const json& node, const json& schemaRef) {
  // Tests the keywords in a fixed order and reports the first that fails, so a value of the wrong
  // type is not also measured against an enum or a range.
  const json& s = Resolve(schemaRef);
  if (s.contains("anyOf")) {
    // One option without a fault is enough, and the keywords beside anyOf are then not tested. If
    // every option fails, the message is the one for an ID, whatever the options were.
    for (const json& option : s["anyOf"])
      if (Broken(node, option).empty()) return {};
    return "expected an ID (a number or its hexadecimal text \"0x...\"), got " + node.dump();
  }
  // The type must be a single name; a list of types would make get throw.
  if (s.contains("type") && !HasType(node, s["type"].get<std::string>()))
    return "expected " + TypeWord(s["type"].get<std::string>()) + ", got " + node.dump();
  if (s.contains("enum") &&
      std::find(s["enum"].begin(), s["enum"].end(), node) == s["enum"].end()) {
    // The words are read as strings for the message, so an enum worded here must hold strings
    // only. The schema's title says what the word is: with the title "kind" the message begins
    // "unknown kind".
    std::vector<std::string> known;
    for (const json& word : s["enum"]) known.push_back(word.get<std::string>());
    std::string what = s.value("title", std::string("value"));
    return "unknown " + what + " " + node.dump() + " (known: " + Join(known) + ")";
  }
  // A search, as JSON Schema has it: a pattern without ^ and $ is satisfied by a match anywhere in
  // the text.
  if (node.is_string() && s.contains("pattern") &&
      !std::regex_search(node.get<std::string>(), std::regex(s["pattern"].get<std::string>())))
    return "expected " + s.value("title", std::string("text of the form ") + s["pattern"].dump()) +
           ", got " + node.dump();
  // size() counts bytes, not characters. The two agree on whether a text is empty, the case this
  // message is worded for.
  if (node.is_string() && s.contains("minLength") &&
      node.get<std::string>().size() < s["minLength"].get<size_t>())
    return "expected a text that is not empty";
  // Both bounds are inclusive: a value equal to the minimum or maximum passes.
  if (node.is_number() && s.contains("minimum") && node.get<double>() < s["minimum"].get<double>())
    return "expected at least " + s["minimum"].dump() + ", got " + node.dump();
  if (node.is_number() && s.contains("maximum") && node.get<double>() > s["maximum"].get<double>())
    return "expected at most " + s["maximum"].dump() + ", got " + node.dump();
  if (node.is_array() && s.contains("minItems") && node.size() < s["minItems"].get<size_t>())
    return "expected " + s["minItems"].dump() + " items, got " + std::to_string(node.size());
  if (node.is_array() && s.contains("maxItems") && node.size() > s["maxItems"].get<size_t>())
    return "expected " + s["maxItems"].dump() + " items, got " + std::to_string(node.size());
  return {};
}

// Puts ": " only between parts that are there: "view 1000" and "frame[2]" give "view 1000:
// frame[2]: expected ...", while a fault of the root is the bare message.
std::string Prefixed(const std::string& subject, const std::string& field,
                     const std::string& what) {
  std::string out = subject;
  if (!field.empty()) out += (out.empty() ? "" : ": ") + field;
  return out + (out.empty() ? "" : ": ") + what;
}

// Words what valijson found wrong at the node at tokens.
std::optional<Fault> Word(const json& root, const Tokens& tokens) {
  // nullopt means that nothing at this node itself explains the failure; SchemaFault then tries
  // the next place.
  const json* schema = SchemaAt(root, tokens);
  if (!schema) return std::nullopt;
  const json* node = &root;
  for (const std::string& token : tokens)
    node = node->is_array() ? &(*node)[std::stoul(token)] : &(*node)[token];
  auto [subject, used] = Subject(root, tokens);
  std::string field = Field(tokens, used, root);
  const json& s = Resolve(*schema);
  if (std::string why = Broken(*node, s); !why.empty()) {
    // A kind names itself; other fields are named before what is wrong with them.
    bool named = s.contains("enum") && !tokens.empty() && tokens.back() == "kind";
    return Fault{Pointer(tokens, tokens.size()), false, Prefixed(subject, named ? "" : field, why)};
  }
  if (node->is_object()) {
    // Unknown keys come before missing ones: a misspelt required key is both, and this way it is
    // reported at the misspelling. Without the keyword extra keys are allowed. A schema that
    // forbids them must also have properties, which is read here unchecked.
    if (s.value("additionalProperties", json(true)) == json(false)) {
      std::vector<std::string> known;
      for (const auto& [key, _] : s["properties"].items()) known.push_back(key);
      for (const auto& [key, _] : node->items())
        if (!s["properties"].contains(key)) {
          // The pointer goes one step below the object, to the unknown member, and atKey asks for
          // the place of its key.
          Tokens at = tokens;
          at.push_back(key);
          return Fault{
              Pointer(at, at.size()), true,
              Prefixed(subject, field, "unknown key \"" + key + "\" (known: " + Join(known) + ")")};
        }
    }
    // A missing member has no place of its own, so the fault points at the object that should hold
    // it.
    if (s.contains("required"))
      for (const json& key : s["required"])
        if (!node->contains(key.get<std::string>()))
          return Fault{Pointer(tokens, tokens.size()), false,
                       Prefixed(subject, field, "missing required key " + key.dump())};
  }
  return std::nullopt;
}

// Collects all of valijson's errors before choosing one, because the order they come in does not
// tell which is the cause.
std::optional<Fault> SchemaFault(const json& resources) {
  valijson::Validator validator;
  valijson::ValidationResults results;
  valijson::adapters::NlohmannJsonAdapter target(resources);
  if (validator.validate(CompiledSchema(), target, &results)) return std::nullopt;
  // The deepest place valijson names is the one at fault; those above only carry it up.
  std::vector<std::pair<Tokens, std::string>> errors;
  valijson::ValidationResults::Error error;
  while (results.popError(error)) {
    Tokens tokens;
    // The first context entry stands for the root and is skipped. The others come wrapped in
    // brackets, so "[views]" is cut to "views".
    for (size_t i = 1; i < error.context.size(); ++i) {
      const std::string& part = error.context[i];
      tokens.push_back(part.size() >= 2 ? part.substr(1, part.size() - 2) : part);
    }
    errors.emplace_back(std::move(tokens), error.description);
  }
  // Stable, so that errors of equal depth keep the order in which they were popped.
  std::stable_sort(errors.begin(), errors.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [tokens, description] : errors)
    if (auto fault = Word(resources, tokens)) return fault;
  // No place could be worded here, so valijson's own description is used, at the deepest place.
  const auto& [tokens, description] = errors.front();
  auto [subject, used] = Subject(resources, tokens);
  return Fault{Pointer(tokens, tokens.size()), false,
               Prefixed(subject, Field(tokens, used, resources), description)};
}

// Visits parts of the file for a rule and keeps the first fault. Once fault is set, Check returns
// at once and the loops end, so the order of the calls decides which of several mistakes is
// reported. root is only referred to and must outlive the walk.
struct Walk {
  const json& root;
  std::optional<Fault> fault;

  // Applies rule to the member key of the node at `at`. The node must exist, the member need not:
  // an absent one is no fault. For an array, key is the index written as text.
  void Check(const Tokens& at, const std::function<std::optional<std::string>(const json&)>& rule,
             const char* key) {
    if (fault) return;
    const json* node = &root;
    for (const std::string& token : at)
      node = node->is_array() ? &(*node)[std::stoul(token)] : &(*node)[token];
    const json* value = nullptr;
    if (node->is_object() && node->contains(key))
      value = &(*node)[key];
    else if (node->is_array() && std::stoul(key) < node->size())
      value = &(*node)[std::stoul(key)];
    if (!value) return;
    Tokens field = at;
    // The names are taken from the full path, so a bad boss reads "view 1000: widget 0x10A05:
    // boss: ...".
    field.push_back(key);
    if (auto why = rule(*value)) {
      auto [subject, used] = Subject(root, field);
      fault = Fault{Pointer(field, field.size()), false,
                    Prefixed(subject, Field(field, used, root), *why)};
    }
  }

  // Each widget of the views, depth first, by its tokens.
  void Widgets(const std::function<void(const Tokens&)>& visit) {
    // The views themselves are visited too, each before its children.
    if (!root.contains("views")) return;
    std::vector<Tokens> pending;
    // Pushed last to first, so that popping from the back visits them in file order. The countdown
    // also copes with an empty list, where size() - 1 would wrap around.
    for (size_t i = root["views"].size(); i-- > 0;) pending.push_back({"views", std::to_string(i)});
    while (!pending.empty() && !fault) {
      Tokens at = std::move(pending.back());
      pending.pop_back();
      visit(at);
      const json* node = &root;
      for (const std::string& token : at)
        node = node->is_array() ? &(*node)[std::stoul(token)] : &(*node)[token];
      if (!node->contains("children")) continue;
      for (size_t i = (*node)["children"].size(); i-- > 0;) {
        Tokens child = at;
        child.push_back("children");
        child.push_back(std::to_string(i));
        pending.push_back(std::move(child));
      }
    }
  }

  void Each(const char* list, const std::function<void(const Tokens&)>& visit) {
    if (!root.contains(list)) return;
    for (size_t i = 0; i < root[list].size() && !fault; ++i) visit({list, std::to_string(i)});
  }
};

// Takes the plug-in's range from its own ID: for plugIn 0x10A01 the mask gives prefix 0x10A00 and
// the range 0x10A00 to 0x10AFF. Without a readable plugIn there is no range to check against, so
// nothing is reported.
std::optional<Fault> PrefixFault(const json& resources) {
  auto plugIn = ParseID(resources.value("plugIn", json()));
  if (!plugIn) return std::nullopt;
  const unsigned long prefix = *plugIn & ~0xFFul;
  auto inPrefix = [&](const json& value) -> std::optional<std::string> {
    auto id = ParseID(value);
    // With that prefix 0x10B05 is refused, while 1000, which is 0x3E8, passes as one of the
    // host's. A value that is no ID passes too, since its form is for the schema to judge.
    if (!id || *id < kFirstPlugInID || (*id >= prefix && *id <= prefix + 0xFF)) return std::nullopt;
    return Hex(*id) + " lies outside the plug-in's IDs " + Hex(prefix) + " to " +
           Hex(prefix + 0xFF) + " (the prefix of plugIn " + Hex(*plugIn) +
           "; IDs below 0x10000 are the host's)";
  };
  Walk walk{resources, std::nullopt};
  walk.Each("bosses", [&](const Tokens& at) {
    walk.Check(at, inPrefix, "class");
    walk.Check(at, inPrefix, "parent");
    // Each has put the list's name in at[0] and the index in at[1].
    const json& boss = resources["bosses"][std::stoul(at[1])];
    if (!boss.contains("interfaces")) return;
    for (size_t i = 0; i < boss["interfaces"].size(); ++i)
      walk.Check({"bosses", at[1], "interfaces", std::to_string(i)}, inPrefix, "impl");
  });
  walk.Widgets([&](const Tokens& at) {
    walk.Check(at, inPrefix, "id");
    walk.Check(at, inPrefix, "boss");
  });
  walk.Each("panels", [&](const Tokens& at) {
    walk.Check(at, inPrefix, "widget");
    walk.Check(at, inPrefix, "list");
  });
  walk.Each("menus", [&](const Tokens& at) {
    walk.Check(at, inPrefix, "component");
    const json& menu = resources["menus"][std::stoul(at[1])];
    // A menu must have its items by now: unlike interfaces above, they are read without asking
    // whether they are there.
    for (size_t i = 0; i < menu["items"].size(); ++i)
      walk.Check({"menus", at[1], "items", std::to_string(i)}, inPrefix, "action");
  });
  walk.Each("flavorHandlers", [&](const Tokens& at) { walk.Check(at, inPrefix, "boss"); });
  return walk.fault;
}

// A text shaped like a string key: "kNewTrapStyleMenu", not "Trap Style".
bool LooksLikeKey(const std::string& text) {
  static const std::regex key("^k[A-Z][A-Za-z0-9_]*$");
  return std::regex_match(text, key);
}

// Without string tables nothing is checked, and even a text shaped like a key is let through.
std::optional<Fault> StringFault(const json& resources) {
  if (!resources.contains("strings") || resources["strings"].empty()) return std::nullopt;
  const json& tables = resources["strings"];
  std::vector<std::string> locales;
  for (const auto& [locale, _] : tables.items()) locales.push_back(locale);
  auto translated = [&](const json& value) -> std::optional<std::string> {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    std::vector<std::string> lacking;
    for (const auto& [locale, table] : tables.items())
      if (!table.contains(text)) lacking.push_back(locale);
    if (lacking.empty()) return std::nullopt;
    // Some table knows the text, so it is a key whatever its shape. With en_US and fr_FR, a text
    // found only in en_US is reported as missing from fr_FR.
    if (lacking.size() < locales.size())
      return "string key " + value.dump() + " is missing from the string table of " + Join(lacking);
    // In no table at all: only the shape now tells a forgotten key from a text meant to be shown
    // as it is.
    if (LooksLikeKey(text))
      return "string key " + value.dump() + " is in no string table (locales: " + Join(locales) +
             ")";
    return std::nullopt;  // a literal text
  };
  Walk walk{resources, std::nullopt};
  walk.Widgets([&](const Tokens& at) {
    walk.Check(at, translated, "label");
    const json* node = &resources;
    for (const std::string& token : at)
      node = node->is_array() ? &(*node)[std::stoul(token)] : &(*node)[token];
    if (!node->contains("items")) return;
    for (size_t i = 0; i < (*node)["items"].size(); ++i) {
      Tokens items = at;
      items.push_back("items");
      // The path ends at the list, so Check takes the number as an index into it. The temporary
      // string lasts until the call returns, which is long enough, as Check copies the key.
      walk.Check(items, translated, std::to_string(i).c_str());
    }
  });
  walk.Each("panels", [&](const Tokens& at) { walk.Check(at, translated, "title"); });
  walk.Each("menus", [&](const Tokens& at) {
    const json& menu = resources["menus"][std::stoul(at[1])];
    for (size_t i = 0; i < menu["items"].size(); ++i)
      walk.Check({"menus", at[1], "items", std::to_string(i)}, translated, "text");
  });
  return walk.fault;
}

// A single pass over text that is known to parse; it checks no syntax itself. Each reading method
// starts on the first character of its piece and stops just past the last, with Blank called
// between pieces. Text and map are borrowed and must outlive the object.
class Locator {
 public:
  Locator(std::string_view source, std::map<std::string, Places>& places)
      : text(source), out(places) {}

  void Run() {
    Blank();
    if (i < text.size()) Value("", std::nullopt);
  }

 private:
  // The '\0' at the end equals none of the characters looked for, so comparisons there simply
  // fail.
  char Peek() const { return i < text.size() ? text[i] : '\0'; }
  // The one place where i moves, which keeps line and column in step with it. Bytes of the form
  // 10xxxxxx continue a UTF-8 character and add no column, so a two-byte "é" counts once.
  void Advance() {
    if (i >= text.size()) return;
    unsigned char c = static_cast<unsigned char>(text[i++]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
  void Blank() {
    while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r') Advance();
  }
  std::string String() {
    size_t start = i;
    Advance();
    while (i < text.size() && Peek() != '"') {
      // A backslash takes the next character with it, so that an escaped quote does not end the
      // string.
      if (Peek() == '\\') Advance();
      Advance();
    }
    Advance();
    return json::parse(text.substr(start, i - start)).get<std::string>();
  }
  // In {"a": [7]} the root lies at 1:1, "/a" has its key at 1:2 and its value at 1:7, and "/a/0"
  // lies at 1:8.
  void Value(const std::string& pointer, std::optional<Place> key) {
    // Taken before anything is read, while the position is still that of the value's first
    // character.
    Place here{line, column};
    out[pointer] = Places{key.value_or(here), here};
    if (Peek() == '{') {
      Advance();
      Blank();
      while (i < text.size() && Peek() != '}') {
        Place keyPlace{line, column};
        std::string name = String();
        Blank();
        Advance();  // ':'
        Blank();
        Value(pointer + "/" + Escape(name), keyPlace);
        Blank();
        if (Peek() == ',') Advance();
        Blank();
      }
      Advance();
    } else if (Peek() == '[') {
      Advance();
      Blank();
      for (size_t index = 0; i < text.size() && Peek() != ']'; ++index) {
        Value(pointer + "/" + std::to_string(index), std::nullopt);
        Blank();
        if (Peek() == ',') Advance();
        Blank();
      }
      Advance();
    } else if (Peek() == '"') {
      String();
    } else {
      // A number, true, false or null runs up to the next delimiter, which is left for the caller.
      while (i < text.size() && std::string_view(",]} \t\r\n").find(Peek()) == std::string::npos)
        Advance();
    }
  }

  std::string_view text;
  std::map<std::string, Places>& out;
  size_t i = 0;
  int line = 1;
  int column = 1;
};

}  // namespace

std::string_view SchemaText() { return kResourceSchemaText; }

std::optional<Fault> CheckResources(const nlohmann::json& resources) {
  // Must come first: the later passes index into the file with few checks of their own and count
  // on the shape the schema has approved.
  if (auto fault = SchemaFault(resources)) return fault;
  // Parts may each leave it out, so the schema cannot ask for it; the whole file must have it.
  if (!resources.contains("plugIn")) return Fault{"", false, "no plugIn ID is declared"};
  if (auto fault = PrefixFault(resources)) return fault;
  return StringFault(resources);
}

std::map<std::string, Places> LocateJson(std::string_view text) {
  std::map<std::string, Places> places;
  Locator(text, places).Run();
  return places;
}

Place PlaceOf(const std::map<std::string, Places>& places, const Fault& fault) {
  // A value the text lacks (a missing key) is placed at the nearest value above it.
  std::string pointer = fault.pointer;
  // Each round drops the last token: for an absent "/views/0/label" the place of "/views/0" is
  // given. A pointer that is not empty must begin with "/", or cutting at the last slash would not
  // shorten it and the loop would not end.
  while (true) {
    auto it = places.find(pointer);
    if (it != places.end()) return fault.atKey ? it->second.key : it->second.value;
    // Not even the root was located, as with an empty map, so the place is 1:1.
    if (pointer.empty()) return {};
    pointer = pointer.substr(0, pointer.rfind('/'));
  }
}

std::string Where(const Place& place) {
  return std::to_string(place.line) + ":" + std::to_string(place.column) + ": ";
}

}  // namespace kestrum::resources
