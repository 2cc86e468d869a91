// Each setting of a style, given by a document file, is shown by the shell's state under its
// name, saved, and opened again unchanged; the others keep their factory values throughout.
#include <fstream>
#include <string>

#include "CorvaneHarness.h"
#include "ShellFixture.h"
#include "shell/StatePrinter.h"

namespace kestrum::shell {
namespace {

using nlohmann::json;

// What a new style starts with, as the state shows it.
constexpr const char* kFactoryState =
    R"({"choice1": 0, "choice2": 0, "choice3": 0, "flag1": 1, "flag2": 1, "flag3": 0,
        "flag4": 0, "real1": 0.25, "real2": 0.125, "real3": 10.0, "real4": 100.0,
        "real5": 70.0, "real6": 1.6, "real7": 0.5})";

class StyleSettingsRoundTripTest : public ShellTest {
 protected:
  // The settings the state shows for the front document's first style of its own.
  std::string EdgeSettings() const {
    const json style = BuildState(*shell)["styles"]["items"][2];
    EXPECT_EQ(style["name"], "Edge");
    return style["settings"].dump();
  }

  corvane_harness::ScratchFolder folder{"settings-round-trip"};
};

TEST_F(StyleSettingsRoundTripTest, EverySettingIsReadShownSavedAndReadBack) {
  const struct {
    const char* key;
    const char* inFile;   // a value other than the factory's
    const char* inState;  // as the state shows it
  } rows[] = {
      {"flag1", "0", "0"},       {"flag2", "0", "0"},       {"flag3", "1", "1"},
      {"flag4", "1", "1"},       {"real1", "0.5", "0.5"},   {"real2", "0.375", "0.375"},
      {"real3", "12.5", "12.5"}, {"real4", "95", "95.0"},   {"real5", "42.25", "42.25"},
      {"real6", "2.25", "2.25"}, {"real7", "0.75", "0.75"}, {"choice1", "2", "2"},
      {"choice2", "1", "1"},     {"choice3", "3", "3"},
  };
  const std::string opened = folder / "given.kdoc", saved = folder / "saved.kdoc";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    std::ofstream(opened) << R"({"format": "kestrum-document", "version": 1,)"
                          << R"( "sections": [{"pages": 1}], "styles": [{"name": "Edge", ")"
                          << row.key << "\": " << row.inFile << "}]}";
    json expected = json::parse(kFactoryState);
    expected[row.key] = json::parse(row.inState);
    Run("open " + opened);
    EXPECT_EQ(EdgeSettings(), expected.dump());
    Run("save " + saved);
    Run("close");
    Run("open " + saved);
    EXPECT_EQ(EdgeSettings(), expected.dump());
    Run("close");
  }
}

}  // namespace
}  // namespace kestrum::shell
