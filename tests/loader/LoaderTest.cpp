// The loader against broken modules, each a real fixture module: every one is refused with a
// message naming the file and what is wrong, nothing of it stays, and the plug-in loaded before
// it keeps working.
#include <gtest/gtest.h>
#include <platform/Regions.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneHarness.h"
#include "CorvaneID.h"
#include "core/ObjectModel.h"
#include "ui/UIPrivate.h"
#include "ui/UISubsystem.h"

namespace fs = std::filesystem;
using kestrum::host::Host;
using kestrum::host::Ledger;
using kestrum::host::UISubsystem;

namespace {

constexpr ClassID kFixtureButtonBoss = 0x7F40;
constexpr ImplementationID kFixtureObserverImpl = 0x7F01;

std::string Fixture(const std::string& name) {
  return std::string(LOADER_FIXTURE_DIR) + "/loader-" + name + ".so";
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.emplace("kestrum-loader");
    regionsBefore = KsLiveRegionCount();
    std::string error;
    host = corvane_harness::BootHostWithModule(error, corvane_harness::Calls::kRecorded);
    ui = host->Find<UISubsystem>();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(error.empty()) << error;
  }

  void TearDown() override {
    EXPECT_EQ(corvane_harness::DescribeMisses(*host), "");
    host->Stop();
    EXPECT_EQ(Ledger::Outstanding(host->Objects()), 0) << Ledger::Describe(host->Objects());
    host.reset();
    EXPECT_EQ(KsLiveRegionCount(), regionsBefore);
    scratch.reset();
  }

  // A file in the scratch folder holding the given bytes.
  std::string Write(const std::string& name, const std::string& bytes) {
    fs::path path = *scratch / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Corvane, loaded first, is whole: its panel shows, its New button makes a style.
  void ExpectCorvaneWorks() {
    ASSERT_EQ(host->PlugIns().size(), 1u);
    EXPECT_EQ(host->PlugIns()[0]->id, kCorvanePluginID);
    ASSERT_EQ(ui->Panels().size(), 1u);
    EXPECT_EQ(ui->Panels()[0].title, "Trap Styles");
    ASSERT_TRUE(ui->ShowPanel(kTrapStylePanelWidgetID));
    size_t rows = ui->ListRows(kTrapStyleListWidgetID).size();
    ASSERT_TRUE(ui->PressButton(kNewTrapStyleButtonWidgetID));
    host->RunIdleTasks();
    EXPECT_EQ(ui->ListRows(kTrapStyleListWidgetID).size(), rows + 1);
    ASSERT_TRUE(ui->HidePanel(kTrapStylePanelWidgetID));
  }

  std::optional<corvane_harness::ScratchFolder> scratch;
  int32_t regionsBefore = 0;
  std::unique_ptr<Host> host;
  UISubsystem* ui = nullptr;
};

struct RefusalCase {
  const char* name;
  std::string path;   // of the module to load
  std::string error;  // what the message must hold
};

TEST_F(LoaderTest, EachBrokenModuleIsRefusedWithItsReasonAndNothingOfItStays) {
  const std::string corvaneBytes = corvane_harness::ReadFile(CORVANE_MODULE);
  ASSERT_GT(corvaneBytes.size(), 1000u);
  const std::string text = Write("notes.so", "These are notes, not a module.\n");
  const std::string truncated = Write("truncated.so", corvaneBytes.substr(0, 1000));
  const std::string corvanePath = fs::canonical(CORVANE_MODULE).string();
  const RefusalCase cases[] = {
      {"empty path", "", "cannot load plug-in: no path given"},
      {"missing file", (*scratch / "missing.so").string(),
       "missing.so: cannot load plug-in: no such file"},
      {"a folder", scratch->Path().string(), ": not a loadable module: not a regular file"},
      {"not ELF", text, "notes.so: not a loadable module: not an ELF file"},
      {"truncated", truncated, "truncated.so: not a loadable module: truncated"},
      {"loaded already", CORVANE_MODULE, corvanePath + ": plug-in is loaded already"},
      {"no GetPlugIn", Fixture("no-entry"),
       "loader-no-entry.so: not a plug-in: no GetPlugIn entry"},
      {"GetPlugIn gives null", Fixture("null-entry"),
       "loader-null-entry.so: not a plug-in: GetPlugIn gave no plug-in"},
      {"incompatible", Fixture("incompatible"),
       "loader-incompatible.so: the plug-in says it is not compatible with this host"},
      {"registration throws after registering", Fixture("throwing-registration"),
       "loader-throwing-registration.so: the plug-in failed to register its classes: no room for "
       "a second class"},
      {"no section", Fixture("no-section"),
       "loader-no-section.so: no resource section .kestrum.resources"},
      {"malformed", Fixture("malformed"), "loader-malformed.so:1:48: malformed resources"},
      {"no ID", Fixture("no-id"), "loader-no-id.so: bad resources: no plugIn ID is declared"},
      {"ID taken", Fixture("taken-id"),
       "loader-taken-id.so: plug-in ID 0x10A01 is taken by " + corvanePath},
      {"throw half-way through the bosses", Fixture("half-bosses"),
       "loader-half-bosses.so: bad resources: "},
      {"refused half-way through the panels", Fixture("half-panels"),
       "loader-half-panels.so: bad resources: panel 0x7F05: no view 2000"},
      {"self parent", Fixture("self-parent"),
       "boss class 0x7F40 (kFixtureButtonBoss): parent 0x7F40 is the class itself"},
      {"cyclic parent", Fixture("cyclic-parent"),
       "boss class 0x7F40 (kFixtureButtonBoss): its parents loop: 0x7F40 -> 0x7F41 -> 0x7F40"},
      {"unknown parent", Fixture("unknown-parent"),
       "boss class 0x7F40 (kFixtureButtonBoss): unknown parent 0x7F99"},
      {"unknown implementation", Fixture("unknown-impl"),
       "boss class 0x7F40 (kFixtureButtonBoss): interface 1537: unknown implementation 0x7F77"},
      {"unknown widget kind", Fixture("unknown-kind"),
       "bad resources: view 1000: widget 0x7F03: unknown kind \"slider\""},
      {"a host class again", Fixture("host-class"),
       "bad resources: boss class 0x1F7 is defined already"},
  };
  const size_t views = ui->State().views.size();
  const size_t menus = ui->State().menus.size();
  const size_t handlers = ui->State().flavorHandlers.size();
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(host->LoadPlugIn(c.path, error), nullptr);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(host->Objects().FindBossClass(kFixtureButtonBoss), nullptr);
    EXPECT_EQ(host->Objects().FindImplementation(kFixtureObserverImpl), nullptr);
    EXPECT_FALSE(host->Translate("kFixtureTitle").has_value());
    EXPECT_EQ(ui->State().views.size(), views);
    EXPECT_EQ(ui->State().menus.size(), menus);
    EXPECT_EQ(ui->State().flavorHandlers.size(), handlers);
    ExpectCorvaneWorks();
  }
}

TEST_F(LoaderTest, TheGoodFixtureLoadsBesideCorvaneWithEverythingItDeclares) {
  // The table above means something only if the fixture loads when nothing is wrong with it.
  std::string error;
  ASSERT_NE(host->LoadPlugIn(Fixture("good"), error), nullptr) << error;
  EXPECT_NE(host->Objects().FindBossClass(kFixtureButtonBoss), nullptr);
  EXPECT_NE(host->Objects().FindImplementation(kFixtureObserverImpl), nullptr);
  EXPECT_EQ(host->Translate("kFixtureTitle"), "Fixture");
  ASSERT_EQ(ui->Panels().size(), 2u);
  EXPECT_EQ(ui->Panels()[1].title, "Fixture");
}

struct UnloadCase {
  const char* fixture;
  bool canUnload;
};

TEST_F(LoaderTest, AtStopEachPlugInIsAskedCanUnloadAndToldHostWillUnload) {
  for (const UnloadCase& c : {UnloadCase{"good", true}, UnloadCase{"cannot-unload", false}}) {
    SCOPED_TRACE(c.fixture);
    TearDown();
    SetUp();
    std::string error;
    const auto* loaded = host->LoadPlugIn(Fixture(c.fixture), error);
    ASSERT_NE(loaded, nullptr) << error;
    PluginID fixtureID = loaded->id;
    host->Stop();
    auto asked = host->GetJournal().Find("IPlugIn::CanUnload");
    auto told = host->GetJournal().Find("IPlugIn::HostWillUnload");
    ASSERT_EQ(asked.size(), 2u);
    ASSERT_EQ(told.size(), 2u);
    // The last loaded first, as a host unloads them.
    EXPECT_EQ(asked[0].args["id"], fixtureID);
    EXPECT_EQ(asked[0].args["answer"], c.canUnload);
    EXPECT_EQ(told[0].args["id"], fixtureID);
    EXPECT_EQ(asked[1].args["id"], kCorvanePluginID);
    EXPECT_EQ(told[1].args["id"], kCorvanePluginID);
  }
}

}  // namespace
