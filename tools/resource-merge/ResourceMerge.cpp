// Builds a plug-in's resource file from several JSON parts: arrays are concatenated, string
// tables merged by locale. A key defined twice for one locale is an error, as is a bad part.
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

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
  std::ofstream out(argv[1]);
  out << merged.dump(1) << "\n";
  return out ? 0 : 1;
}
