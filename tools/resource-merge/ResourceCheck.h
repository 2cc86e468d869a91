// The rules a plug-in's resource file keeps, shared by the resource merger (at build) and the
// host's loader (for a module built without the merger), so that both word a mistake alike.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum::resources {

// The schema's text, as installed with the SDK (share/kestrum/resources.schema.json).
std::string_view SchemaText();

struct Fault {
  std::string pointer;  // JSON pointer of the value, or of the member whose key is wrong
  bool atKey = false;   // the place to name is the member's key, not its value
  std::string message;  // e.g. `view 1000: widget 0x10A05: unknown key "lable" (known: ...)`
};

// The first mistake of a whole resource file: what the schema refuses, then IDs outside the
// plug-in's prefix and string keys some locale lacks. nullopt when there is none.
std::optional<Fault> CheckResources(const nlohmann::json& resources);

struct Place {
  int line = 1;
  int column = 1;
};
struct Places {
  Place key;    // of the member's key (its value's place for array elements and the root)
  Place value;  // where the value starts
};
// Where each value of a JSON text lies, by JSON pointer; the text must parse.
std::map<std::string, Places> LocateJson(std::string_view text);
Place PlaceOf(const std::map<std::string, Places>& places, const Fault& fault);

// "LINE:COLUMN: " of a fault in a text.
std::string Where(const Place& place);

}  // namespace kestrum::resources
