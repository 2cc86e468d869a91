// The rules of resource files as an author meets them: each mistake, in a part the resource
// merger is given at build and in a module built without the merger that the host loads, reads
// the same, at the same line and column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "CorvaneHarness.h"
#include "core/ObjectModel.h"

namespace fs = std::filesystem;
using kestrum::host::Host;
using kestrum::host::Ledger;

namespace {

// A part with a panel view, a button and strings in two locales; each row changes one thing.
// Its first line is "{" alone, so that the plug-in ID and the contract version put there for a
// module built without the merger leave every other place as it is.
const std::string kGood = R"({
  "views": [
    { "id": 1000, "kind": "panel", "frame": [0, 0, 100, 40], "children": [
      { "kind": "button", "id": "0x30C02", "label": "kPoke", "frame": [4, 4, 96, 36] } ] }
  ],
  "strings": { "en_US": { "kPoke": "Poke" }, "de_DE": { "kPoke": "Stupsen" } }
}
)";

std::string Changed(const std::string& from, const std::string& to) {
  std::string text = kGood;
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

struct Mistake {
  const char* name;
  std::string part;
  std::string place;    // LINE:COLUMN in the part
  std::string message;  // what follows the place
};

class ResourceRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = std::make_unique<corvane_harness::ScratchFolder>("kestrum-resource-rules");
    std::string error;
    host = corvane_harness::BootHostWithModule(error);
    ASSERT_TRUE(error.empty()) << error;
  }

  void TearDown() override {
    EXPECT_EQ(corvane_harness::DescribeMisses(*host), "");
    host->Stop();
    EXPECT_EQ(Ledger::Outstanding(host->Objects()), 0) << Ledger::Describe(host->Objects());
    host.reset();
    scratch.reset();
  }

  std::string Write(const std::string& name, const std::string& text) {
    fs::path path = *scratch / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // What the merger says of the part, after a first part that names the plug-in.
  std::string Merge(const std::string& name, const std::string& part) {
    std::string frame = Write(name + "-frame.json", "{ \"plugIn\": \"0x30C01\" }\n");
    std::string path = Write(name + ".json", part);
    std::string said = (*scratch / (name + ".err")).string();
    std::string command = "'" + std::string(RESOURCE_MERGE) + "' '" +
                          (*scratch / (name + "-out.json")).string() + "' '" + frame + "' '" +
                          path + "' 2> '" + said + "'";
    int status = std::system(command.c_str());
    std::string text = corvane_harness::ReadFile(said);
    return status == 0 ? "(merged)" + text : text;
  }

  // A copy of the good fixture module with the part embedded as it stands, with the plug-in
  // ID and a contract version on its first line.
  std::string Embed(const std::string& name, const std::string& part,
                    const std::string& plugIn = "0x30C01") {
    std::string resources = Write(name + "-raw.json",
                                  "{ \"contract\": \"1.0\", "
                                  "\"plugIn\": \"" +
                                      plugIn + "\"," + part.substr(1));
    fs::path module = *scratch / (name + ".so");
    fs::copy_file(std::string(LOADER_FIXTURE_DIR) + "/loader-good.so", module);
    std::string command = "'" + std::string(OBJCOPY) + "' --remove-section .kestrum.resources " +
                          "--add-section .kestrum.resources='" + resources +
                          "' --set-section-flags .kestrum.resources=noload,readonly '" +
                          module.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return module.string();
  }

  // What the host says loading that module, which it refuses.
  std::string Load(const std::string& name, const std::string& part) {
    std::string error;
    EXPECT_EQ(host->LoadPlugIn(Embed(name, part), error), nullptr);
    return error;
  }

  std::unique_ptr<corvane_harness::ScratchFolder> scratch;
  std::unique_ptr<Host> host;
};

TEST_F(ResourceRulesTest, EachMistakeReadsTheSameAtBuildAndAtLoadWithItsPlace) {
  const Mistake mistakes[] = {
      {"misspelt key", Changed("\"label\"", "\"lable\""), "4:44",
       "view 1000: widget 0x30C02: unknown key \"lable\" (known: bind, boss, children, drop, "
       "frame, icon, id, "
       "items, keys, kind, label, max, min, name, precision, state, text, unit, value)"},
      {"misspelt bind side", Changed("\"label\"", "\"bind\": [\"left\", \"rigth\"], \"label\""),
       "4:61",
       "view 1000: widget 0x30C02: bind[1]: unknown side \"rigth\" (known: bottom, left, right, "
       "top)"},
      {"unknown drop operation", Changed("\"label\"", "\"drop\": \"erase\", \"label\""), "4:52",
       "view 1000: widget 0x30C02: drop: unknown drop operation \"erase\" (known: copy, delete, "
       "move)"},
      {"missing required key", Changed("\"kind\": \"button\", ", ""), "4:7",
       "view 1000: widget 0x30C02: missing required key \"kind\""},
      {"wrong type", Changed("\"label\": \"kPoke\"", "\"label\": 12"), "4:53",
       "view 1000: widget 0x30C02: label: expected a text, got 12"},
      {"wrong type in a string table", Changed("\"Stupsen\"", "5"), "6:66",
       "strings of de_DE: kPoke: expected a text, got 5"},
      {"unknown widget kind", Changed("\"button\"", "\"slider\""), "4:17",
       "view 1000: widget 0x30C02: unknown widget kind \"slider\" (known: button, checkbox, "
       "dialog, dropdown, group, listbox, pagerange, panel, radio, real, static, text)"},
      {"ID outside the prefix", Changed("0x30C02", "0x30D02"), "4:33",
       "view 1000: widget 0x30D02: id: 0x30D02 lies outside the plug-in's IDs 0x30C00 to 0x30CFF "
       "(the prefix of plugIn 0x30C01; IDs below 0x10000 are the host's)"},
      {"string key a locale lacks",
       Changed("\"de_DE\": { \"kPoke\": \"Stupsen\" }", "\"de_DE\": { \"kPokes\": \"Stupsen\" }"),
       "4:53",
       "view 1000: widget 0x30C02: label: string key \"kPoke\" is missing from the string "
       "table of de_DE"},
      {"string key no locale has", Changed("\"label\": \"kPoke\"", "\"label\": \"kPok\""), "4:53",
       "view 1000: widget 0x30C02: label: string key \"kPok\" is in no string table (locales: "
       "de_DE, en_US)"},
  };
  for (const Mistake& m : mistakes) {
    SCOPED_TRACE(m.name);
    const std::string name = "part-" + std::to_string(&m - mistakes);
    EXPECT_EQ(Merge(name, m.part),
              (*scratch / (name + ".json")).string() + ":" + m.place + ": " + m.message + "\n");
    EXPECT_EQ(Load(name, m.part), (*scratch / (name + ".so")).string() + ":" + m.place +
                                      ": bad resources: " + m.message);
  }
}

// A panel view of `widgets` widgets in all (itself among them), and `strings` more texts in the
// table of en_US.
std::string Sized(size_t widgets, size_t strings, size_t textBytes = 1) {
  std::string part = "{\n  \"views\": [ { \"id\": 1000, \"kind\": \"panel\", \"children\": [";
  for (size_t i = 1; i < widgets; ++i)
    part += std::string(i > 1 ? "," : "") + "{\"kind\":\"static\",\"label\":\"x\"}";
  part += "] } ],\n  \"strings\": { \"en_US\": {";
  for (size_t i = 0; i < strings; ++i)
    part += std::string(i ? "," : "") + "\"kText" + std::to_string(i) + "\":\"" +
            std::string(i ? 1 : textBytes, 't') + "\"";
  return part + "} }\n}\n";
}

TEST_F(ResourceRulesTest, ASectionPastALimitIsRefusedNamingTheLimitAndTheModule) {
  struct Limit {
    const char* name;
    std::string part;
    std::string plugIn;   // of the module that loads
    std::string message;  // what follows "MODULE: bad resources: "; empty: within the limits
  };
  // The texts the loader's copy adds and the widgets' kinds and labels: 3 + 2 per widget. A
  // section at both limits loads (the fixture's classes let one copy of it load).
  const Limit limits[] = {
      {"widgets of a view", Sized(10001, 0), "",
       "view 1000 holds more than 10000 widgets, the most a view may hold"},
      {"widgets and strings at the limits", Sized(10000, 200000 - 3 - 2 * 9999), "0x30D01", ""},
      {"strings", Sized(1, 200000), "",
       "more than 200000 strings, the most a module's resources may hold"},
      {"bytes", Sized(1, 1, std::size_t{16} << 20), "",
       "the section .kestrum.resources holds BYTES bytes, more than the 16777216 a module's "
       "resources may hold"},
  };
  for (const Limit& limit : limits) {
    SCOPED_TRACE(limit.name);
    const std::string name = "limit-" + std::to_string(&limit - limits);
    const std::string module =
        Embed(name, limit.part, limit.plugIn.empty() ? "0x30C01" : limit.plugIn);
    std::string message = limit.message;
    if (size_t at = message.find("BYTES"); at != std::string::npos)
      message.replace(at, 5, std::to_string(fs::file_size(*scratch / (name + "-raw.json"))));
    std::string said;
    const bool loaded = host->LoadPlugIn(module, said) != nullptr;
    EXPECT_EQ(loaded, message.empty()) << said;
    EXPECT_EQ(said, message.empty() ? "" : module + ": bad resources: " + message);
    fs::remove(*scratch / (name + "-raw.json"));
  }
}

TEST_F(ResourceRulesTest, WhatKeepsTheRulesMerges) {
  // The rows above mean something only if the part they change is good, and a label may be a
  // literal text where it is shaped like none of the keys.
  EXPECT_EQ(Merge("good", kGood), "(merged)");
  EXPECT_EQ(Merge("literal", Changed("\"kPoke\", \"frame\"", "\"Poke it\", \"frame\"")),
            "(merged)");
}

}  // namespace
