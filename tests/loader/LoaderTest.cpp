// The loader against broken modules, each a real fixture module: every one is refused with a
// message naming the file and what is wrong, nothing of it stays, and the plug-in loaded before
// it keeps working.
#include <elf.h>
#include <gtest/gtest.h>
#include <platform/Regions.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneHarness.h"
#include "CorvaneID.h"
#include "core/ObjectModel.h"
#include "ui/UISubsystem.h"

namespace fs = std::filesystem;
using kestrum::host::Host;
using kestrum::host::Ledger;
using kestrum::host::UISubsystem;

namespace {

// This class and the implementation below are looked up after every refusal; finding either would
// mean a refused module left something behind.
constexpr ClassID kFixtureButtonBoss = 0x7F40;
constexpr ImplementationID kFixtureObserverImpl = 0x7F01;

// Turns a short name into the module's path: "good" becomes loader-good.so in the fixture folder.
std::string Fixture(const std::string& name) {
  return std::string(LOADER_FIXTURE_DIR) + "/loader-" + name + ".so";
}

// Boots a host with Corvane loaded for every test and checks on the way out that nothing leaked.
// Tests load further modules into that running host, then look at the error text, the object
// model, the UI and the journal. Corvane is the control: it must still work whatever happened to
// the module loaded after it.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.emplace("kestrum-loader");
    // Taken before the host exists, so that TearDown can compare the count once the host is gone.
    regionsBefore = KsLiveRegionCount();
    std::string error;
    host = corvane_harness::BootHostWithModule(error, corvane_harness::Calls::kRecorded);
    ui = host->Find<UISubsystem>();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(error.empty()) << error;
  }

  // The order matters. Misses are read from the running host, outstanding references after Stop
  // but while the object model still exists, and live regions only after the host is destroyed.
  // The scratch folder goes last because modules may have been loaded from it.
  void TearDown() override {
    EXPECT_EQ(corvane_harness::DescribeMisses(*host), "");
    host->Stop();
    EXPECT_EQ(Ledger::Outstanding(host->Objects()), 0) << Ledger::Describe(host->Objects());
    host.reset();
    EXPECT_EQ(KsLiveRegionCount(), regionsBefore);
    if (socketFd >= 0) close(socketFd);
    scratch.reset();
  }

  // A file in the scratch folder holding the given bytes.
  std::string Write(const std::string& name, const std::string& bytes) {
    fs::path path = *scratch / name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // A copy of module with the bytes at offset replaced by value, as stored in the file.
  template <typename T>
  std::string Patched(const std::string& name, std::string module, size_t offset, T value) {
    // The module is taken by value, so the caller's bytes stay intact for the next patch. The type
    // of value sets how many bytes are replaced and must match the width of the field; offset plus
    // that width must lie within the module.
    std::memcpy(module.data() + offset, &value, sizeof value);
    return Write(name, module);
  }

  // A bound socket in the scratch folder, as a module path.
  std::string Socket(const std::string& name) {
    std::string path = (*scratch / name).string();
    // The descriptor is kept in the fixture for TearDown to close. There is room for one, so a
    // test can make one socket.
    socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy stops one byte short of the array, and the structure was zeroed, so the path always
    // ends in a zero.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    return path;
  }

  // Corvane, loaded first, is whole: its panel shows, its New button makes a style.
  void ExpectCorvaneWorks() {
    // Exactly one plug-in and one panel also proves that a refused module is in neither list.
    ASSERT_EQ(host->PlugIns().size(), 1u);
    EXPECT_EQ(host->PlugIns()[0]->id, kCorvanePluginID);
    ASSERT_EQ(ui->Panels().size(), 1u);
    EXPECT_EQ(ui->Panels()[0].title, "Trap Styles");
    ASSERT_TRUE(ui->ShowPanel(kTrapStylePanelWidgetID));
    // Every call adds a style that stays, so the check compares with the count just before the
    // press and not with a fixed number.
    size_t rows = ui->ListRows(kTrapStyleListWidgetID).size();
    ASSERT_TRUE(ui->PressButton(kNewTrapStyleButtonWidgetID));
    // The list is read again only after the idle tasks have run, which gives it the chance to
    // follow the new style.
    host->RunIdleTasks();
    EXPECT_EQ(ui->ListRows(kTrapStyleListWidgetID).size(), rows + 1);
    // Hidden again, so that the next call shows the panel anew.
    ASSERT_TRUE(ui->HidePanel(kTrapStylePanelWidgetID));
  }

  // Optional because SetUp and TearDown can run several times in one test, each time with a new
  // folder.
  std::optional<corvane_harness::ScratchFolder> scratch;
  int32_t regionsBefore = 0;
  std::unique_ptr<Host> host;
  // Belongs to the host and is of no use once the host is reset; SetUp fetches it anew.
  UISubsystem* ui = nullptr;
  int socketFd = -1;
};

// One module that must be refused. The error is a part of the message, not all of it, so a case
// can leave out what varies, such as the folder.
struct RefusalCase {
  const char* name;
  std::string path;   // of the module to load
  std::string error;  // what the message must hold
};

// Runs all cases against one host, one after another, so anything left by one refusal would also
// disturb the cases after it. Each must give no plug-in, the stated reason and unchanged counts,
// with Corvane still working.
TEST_F(LoaderTest, EachBrokenModuleIsRefusedWithItsReasonAndNothingOfItStays) {
  const std::string corvaneBytes = corvane_harness::ReadFile(CORVANE_MODULE);
  // The truncated copy takes the first 1000 bytes, so the module has to be longer than that to be
  // cut at all.
  ASSERT_GT(corvaneBytes.size(), 1000u);
  const std::string text = Write("notes.so", "These are notes, not a module.\n");
  const std::string truncated = Write("truncated.so", corvaneBytes.substr(0, 1000));
  // Messages that name the module loaded first give its canonical path, so the expected texts are
  // built from the same form.
  const std::string corvanePath = fs::canonical(CORVANE_MODULE).string();
  // Files that are no module, which the loader must refuse without waiting on them.
  const std::string pipe = (*scratch / "pipe.so").string();
  // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string socketPath = Socket("socket.so");
  // Modules for other machines, and damaged section tables, made from Corvane's own bytes.
  Elf64_Ehdr header;
  // Copied out of the byte string, not read in place, so alignment does not matter. The header's
  // section table fields are needed for the offset computed below.
  std::memcpy(&header, corvaneBytes.data(), sizeof header);
  const std::string foreign =
      Patched("aarch64.so", corvaneBytes, offsetof(Elf64_Ehdr, e_machine), uint16_t{EM_AARCH64});
  // The class and byte order are single bytes at the very start of the file, so the constants
  // serve directly as offsets.
  const std::string narrow =
      Patched("elf32.so", corvaneBytes, EI_CLASS, static_cast<unsigned char>(ELFCLASS32));
  const std::string bigEndian =
      Patched("msb.so", corvaneBytes, EI_DATA, static_cast<unsigned char>(ELFDATA2MSB));
  // Points the index of the section names at section 60000, far past the end of the table.
  const std::string badNames =
      Patched("names.so", corvaneBytes, offsetof(Elf64_Ehdr, e_shstrndx), uint16_t{60000});
  // The table's start plus one entry size reaches section 1, since section 0 is the reserved empty
  // one. Its file offset becomes 0xFFFFFFFFFF, just under one tebibyte and well past the end of
  // the module.
  const std::string badSection =
      Patched("section.so", corvaneBytes,
              header.e_shoff + header.e_shentsize + offsetof(Elf64_Shdr, sh_offset),
              uint64_t{0xFFFFFFFFFF});
  // The cases run roughly in the order a load proceeds: the kind of file, its ELF header, the
  // entry point, registration, then the resources and the contract. Where a number depends on the
  // build, as the count of sections after "60000 of ", the expected text stops before it.
  const RefusalCase cases[] = {
      {"a pipe", pipe, "pipe.so: not a loadable module: not a regular file: a pipe"},
      {"a socket", socketPath, "socket.so: not a loadable module: not a regular file: a socket"},
      {"a device", "/dev/zero", "/dev/zero: not a loadable module: not a regular file: a device"},
      {"another machine", foreign,
       "aarch64.so: not a loadable module: built for AArch64; this host runs x86-64"},
      {"another class", narrow,
       "elf32.so: not a loadable module: built as a 32-bit module; this host runs 64-bit "
       "modules"},
      {"another byte order", bigEndian,
       "msb.so: not a loadable module: built for big-endian machines; this host runs "
       "little-endian"},
      {"names past the table", badNames,
       "names.so: not a loadable module: the section table is damaged: its names are in section "
       "60000 of "},
      {"a section past the end", badSection,
       "section.so: not a loadable module: the section table is damaged: section 1 lies past the "
       "end of the file"},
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
      {"an ID that is none, in the second boss", Fixture("half-bosses"),
       "loader-half-bosses.so:19:13: bad resources: boss class 0x7F41: interface twelve: iid: "
       "expected an ID (a number or its hexadecimal text \"0x...\"), got \"twelve\""},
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
       "loader-unknown-kind.so:40:14: bad resources: view 1000: widget 0x7F03: unknown widget "
       "kind \"slider\" (known: button, checkbox, dialog, dropdown, group, listbox, pagerange, "
       "panel, radio, real, static, text)"},
      {"a host class again", Fixture("host-class"),
       "bad resources: boss class 0x1F7 is defined already by the host"},
      // Modules built against another contract, or without a record of one.
      {"no contract version", Fixture("no-contract"),
       "loader-no-contract.so: records no contract version: build it with kestrum_add_plugin, "
       "whose resource merger records the version of the SDK it was built against"},
      {"another major contract version", Fixture("contract-major"),
       "loader-contract-major.so: built against contract 2.0; this host implements contract 1.0: "
       "rebuild the plug-in against this host's SDK"},
      {"a newer minor contract version", Fixture("contract-minor"),
       "loader-contract-minor.so: built against contract 1.3; this host implements contract 1.0 "
       "and lacks what 1.1 to 1.3 added: run it in a newer host, or build it against this host's "
       "SDK"},
      {"a contract version that is none", Fixture("contract-bad"),
       "loader-contract-bad.so: contract: not a version MAJOR.MINOR: \"one\""},
      // What would let one module's code or words take the place of another's.
      {"an implementation ID another module registered", Fixture("taken-impl"),
       "loader-taken-impl.so: implementation 0x10A03 is registered already by " + corvanePath +
           "; give the module's implementations IDs from its own prefix"},
      {"a boss class another module defined", Fixture("taken-class"),
       "loader-taken-class.so: bad resources: boss class 0x10A40 is defined already by " +
           corvanePath},
      {"a boss of another module's implementation", Fixture("other-impl"),
       "loader-other-impl.so: bad resources: boss class 0x7F41 (kBorrowingBoss): interface 282: "
       "implementation 0x10A03 belongs to " +
           corvanePath},
      {"a string key another module defined", Fixture("taken-string"),
       "loader-taken-string.so: bad resources: string kNewTrapStyleButtonLabel is defined already "
       "by " +
           corvanePath + "; give the module's strings keys of its own"},
  };
  // Corvane's own views, menus and handlers are counted before the first case; every refusal must
  // leave these numbers as they are.
  const size_t views = ui->Held().views;
  const size_t menus = ui->Held().menus;
  const size_t handlers = ui->Held().flavorHandlers;
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(host->LoadPlugIn(c.path, error), nullptr);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // Some fixtures fail only after registering classes or part of their resources, so these
    // lookups check that the loader took that part back.
    EXPECT_EQ(host->Objects().FindBossClass(kFixtureButtonBoss), nullptr);
    EXPECT_EQ(host->Objects().FindImplementation(kFixtureObserverImpl), nullptr);
    EXPECT_FALSE(host->Translate("kFixtureTitle").has_value());
    EXPECT_EQ(ui->Held().views, views);
    EXPECT_EQ(ui->Held().menus, menus);
    EXPECT_EQ(ui->Held().flavorHandlers, handlers);
    // Run after every case and not once at the end, so a failure is reported under the case that
    // caused it.
    ExpectCorvaneWorks();
  }
}

TEST_F(LoaderTest, TheGoodFixtureLoadsBesideCorvaneWithEverythingItDeclares) {
  // The table above means something only if the fixture loads when nothing is wrong with it.
  std::string error;
  // If this module were refused too, the refusals above could come from the fixtures' common parts
  // and not from the one fault each is meant to show.
  ASSERT_NE(host->LoadPlugIn(Fixture("good"), error), nullptr) << error;
  EXPECT_NE(host->Objects().FindBossClass(kFixtureButtonBoss), nullptr);
  EXPECT_NE(host->Objects().FindImplementation(kFixtureObserverImpl), nullptr);
  EXPECT_EQ(host->Translate("kFixtureTitle"), "Fixture");
  ASSERT_EQ(ui->Panels().size(), 2u);
  // Panels are listed in the order their modules were loaded, Corvane's first.
  EXPECT_EQ(ui->Panels()[1].title, "Fixture");
}

// A fixture and the answer its CanUnload gives.
struct UnloadCase {
  const char* fixture;
  bool canUnload;
};

// Stops a host with two plug-ins and reads from the journal what each was asked and told, once
// with a fixture that agrees to unload and once with one that does not.
TEST_F(LoaderTest, AtStopEachPlugInIsAskedCanUnloadAndToldHostWillUnload) {
  for (const UnloadCase& c : {UnloadCase{"good", true}, UnloadCase{"cannot-unload", false}}) {
    SCOPED_TRACE(c.fixture);
    // Stopping ends the host's use, so each case gets a new one with an empty journal. The
    // framework's own SetUp and TearDown pair up with the first and last calls here.
    TearDown();
    SetUp();
    std::string error;
    const auto* loaded = host->LoadPlugIn(Fixture(c.fixture), error);
    ASSERT_NE(loaded, nullptr) << error;
    // The ID is copied while the plug-in is loaded, since the record belongs to the host and is
    // not touched after Stop.
    PluginID fixtureID = loaded->id;
    // TearDown will call Stop again on this same host, so a second call must be harmless.
    host->Stop();
    auto asked = host->GetJournal().Find("IPlugIn::CanUnload");
    auto told = host->GetJournal().Find("IPlugIn::HostWillUnload");
    ASSERT_EQ(asked.size(), 2u);
    // Both plug-ins are told even when the fixture answered no: the answer is recorded but does
    // not keep the notice from being sent.
    ASSERT_EQ(told.size(), 2u);
    // The last loaded first, as a host unloads them.
    EXPECT_EQ(asked[0].args["id"], fixtureID);
    // Only the fixture's answer differs between the two cases; the order and the counts are the
    // same in both.
    EXPECT_EQ(asked[0].args["answer"], c.canUnload);
    EXPECT_EQ(told[0].args["id"], fixtureID);
    EXPECT_EQ(asked[1].args["id"], kCorvanePluginID);
    EXPECT_EQ(told[1].args["id"], kCorvanePluginID);
  }
}

}  // namespace
