// Builds a plug-in's resource file from one or more JSON parts: arrays are concatenated, string
// tables merged by locale. A key defined twice for one locale is an error, as is a bad part.
// The file records the contract version of the SDK the module is built with, which the host
// checks at load.
#include <kestrum/ContractVersion.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: resource-merge OUTPUT PART...\n";
    return 2;
  }
  nlohmann::json merged = nlohmann::json::object();
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i]);
    if (!in) {
      std::cerr << argv[i] << ": cannot read\n";
      return 1;
    }
    nlohmann::json part;
    try {
      part = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
      std::cerr << argv[i] << ": " << e.what() << "\n";
      return 1;
    }
    for (auto& [key, value] : part.items()) {
      if (key == "contract") {
        std::cerr << argv[i] << ": contract is recorded by the build, not written in a part\n";
        return 1;
      }
      if (key == "strings") {
        for (auto& [locale, table] : value.items()) {
          for (auto& [name, text] : table.items()) {
            if (merged["strings"][locale].contains(name)) {
              std::cerr << argv[i] << ": string " << name << " of " << locale
                        << " is defined twice\n";
              return 1;
            }
            merged["strings"][locale][name] = text;
          }
        }
      } else if (value.is_array()) {
        for (auto& item : value) merged[key].push_back(item);
      } else if (merged.contains(key) && merged[key] != value) {
        std::cerr << argv[i] << ": " << key << " differs from an earlier part\n";
        return 1;
      } else {
        merged[key] = value;
      }
    }
  }
  merged["contract"] =
      std::to_string(KESTRUM_CONTRACT_MAJOR) + "." + std::to_string(KESTRUM_CONTRACT_MINOR);
  std::ofstream out(argv[1]);
  out << merged.dump(1) << "\n";
  return out ? 0 : 1;
}
