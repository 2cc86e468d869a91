// Builds a plug-in's resource file from one or more JSON parts: arrays are concatenated, string
// tables merged by locale. A key defined twice for one locale is an error, as is a bad part, and
// so is a file that breaks the resource rules (the schema, the plug-in's ID prefix, string keys
// every locale must have): each is reported at its part's line and column.
// The file records the contract version of the SDK the module is built with, which the host
// checks at load.
#include <kestrum/ContractVersion.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ResourceCheck.h"

namespace {

using kestrum::resources::Fault;

struct Part {
  std::string path;
  std::map<std::string, kestrum::resources::Places> places;
};

// Where each value of the merged file came from, to report a fault in its own part.
struct Origins {
  std::map<std::string, std::vector<std::pair<size_t, size_t>>> items;  // list -> (part, index)
  std::map<std::string, size_t> keys;                                   // "/strings/L/K" etc.

  // The part and the pointer within it of a merged file's pointer.
  std::pair<size_t, std::string> Find(const std::string& pointer) const {
    size_t slash = pointer.find('/', 1);
    std::string top = pointer.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    if (auto list = items.find(top); list != items.end() && slash != std::string::npos) {
      size_t end = pointer.find('/', slash + 1);
      size_t index = std::stoul(pointer.substr(slash + 1, end - slash - 1));
      if (index < list->second.size()) {
        auto [part, own] = list->second[index];
        return {part, "/" + top + "/" + std::to_string(own) +
                          (end == std::string::npos ? "" : pointer.substr(end))};
      }
    }
    // The longest key recorded above it: a string, a locale's table, a top-level value.
    for (std::string at = pointer; !at.empty(); at = at.substr(0, at.rfind('/')))
      if (auto key = keys.find(at); key != keys.end()) return {key->second, pointer};
    return {0, pointer};
  }
};

std::string Escape(const std::string& token) {
  std::string out;
  for (char c : token) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: resource-merge OUTPUT PART...\n";
    return 2;
  }
  nlohmann::json merged = nlohmann::json::object();
  std::vector<Part> parts;
  Origins origins;
  for (int i = 2; i < argc; ++i) {
    const size_t partIndex = parts.size();
    std::ifstream in(argv[i]);
    if (!in) {
      std::cerr << argv[i] << ": cannot read\n";
      return 1;
    }
    std::stringstream source;
    source << in.rdbuf();
    nlohmann::json part;
    try {
      part = nlohmann::json::parse(source.str());
    } catch (const nlohmann::json::exception& e) {
      std::cerr << argv[i] << ": " << e.what() << "\n";
      return 1;
    }
    parts.push_back({argv[i], kestrum::resources::LocateJson(source.str())});
    if (!part.is_object()) {
      std::cerr << argv[i] << ":1:1: a resource part is a JSON object\n";
      return 1;
    }
    for (auto& [key, value] : part.items()) {
      const std::string at = "/" + Escape(key);
      if (key == "contract") {
        std::cerr << argv[i] << ": contract is recorded by the build, not written in a part\n";
        return 1;
      }
      if (key == "strings" && value.is_object()) {
        origins.keys.emplace(at, partIndex);
        for (auto& [locale, table] : value.items()) {
          origins.keys.emplace(at + "/" + Escape(locale), partIndex);
          if (!table.is_object()) {
            merged["strings"][locale] = table;  // the rules word what is wrong with it
            continue;
          }
          for (auto& [name, text] : table.items()) {
            if (merged["strings"][locale].contains(name)) {
              std::cerr << argv[i] << ": string " << name << " of " << locale
                        << " is defined twice\n";
              return 1;
            }
            merged["strings"][locale][name] = text;
            origins.keys[at + "/" + Escape(locale) + "/" + Escape(name)] = partIndex;
          }
        }
      } else if (value.is_array()) {
        for (size_t index = 0; index < value.size(); ++index) {
          merged[key].push_back(value[index]);
          origins.items[key].emplace_back(partIndex, index);
        }
      } else if (merged.contains(key) && merged[key] != value) {
        std::cerr << argv[i] << ": " << key << " differs from an earlier part\n";
        return 1;
      } else {
        merged[key] = value;
        origins.keys.emplace(at, partIndex);
      }
    }
  }
  merged["contract"] =
      std::to_string(KESTRUM_CONTRACT_MAJOR) + "." + std::to_string(KESTRUM_CONTRACT_MINOR);
  std::optional<Fault> fault;
  try {
    fault = kestrum::resources::CheckResources(merged);
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": cannot check the resources: " << e.what() << "\n";
    return 1;
  }
  if (fault) {
    auto [part, pointer] = origins.Find(fault->pointer);
    Fault own = *fault;
    own.pointer = pointer;
    std::cerr << parts[part].path << ":"
              << kestrum::resources::Where(kestrum::resources::PlaceOf(parts[part].places, own))
              << fault->message << "\n";
    return 1;
  }
  std::ofstream out(argv[1]);
  out << merged.dump(1) << "\n";
  return out ? 0 : 1;
}
