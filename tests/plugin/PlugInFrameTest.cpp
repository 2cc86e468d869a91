// The module's frame, through the real module loaded by the real loader: its one plug-in object,
// its fourteen registrations, its create, size and destroy functions, its attach hook and the
// resource file it names.
#include <cxxabi.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <kestrum/PlugIn.h>
#include <platform/Module.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <typeinfo>

#include "AssignTrapStyelDialogController.h"
#include "AssignTrapStyleDialogObserver.h"
#include "CorvaneHarness.h"
#include "CorvaneID.h"
#include "DeleteTrapStyleButtonDragDrop.h"
#include "DeleteTrapStyleButtonObserver.h"
#include "DeleteTrapStyleDialogController.h"
#include "NewTrapStyleButtonDragDrop.h"
#include "NewTrapStyleButtonObserver.h"
#include "TrapStyleDialogController.h"
#include "TrapStyleListBoxObserver.h"
#include "TrapStyleListDEHandler.h"
#include "TrapStyleListDragDropSource.h"
#include "TrapStyleListboxEventHandler.h"
#include "TrapStylePanel.h"
#include "TrapStylePanelMenuComponent.h"

namespace fs = std::filesystem;
using kestrum::host::Allocator;
using kestrum::host::Boss;
using kestrum::host::CreateStandardHost;
using kestrum::host::Host;
using kestrum::host::Ledger;

namespace {

// The demangler allocates its result with malloc, so the unique_ptr hands it to free. A name it
// cannot read leaves a nonzero status, and the raw name is returned instead.
std::string Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> text(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  // The returned std::string is built before `text` frees its buffer, so nothing dangles.
  return status == 0 ? text.get() : name;
}

// Gives each test its own recording host and, at the end, requires that no lookup was missed and
// that no object is still referenced.
class PlugInFrameTest : public ::testing::Test {
 protected:
  // Recording starts before a module can be loaded, so the registrations made during the load are
  // in the journal. ExpectCopyNamesItsPath also calls this directly to get a second host.
  void SetUp() override {
    host = CreateStandardHost();
    host->GetJournal().SetRecording(true);
  }
  // The allocator is reset first, so a failure still armed by a test that stopped early cannot
  // disturb the checks. Both checks read the host, so it is let go last, and a test that drops it
  // must put one back.
  void TearDown() override {
    Allocator::Reset();
    EXPECT_EQ(corvane_harness::DescribeMisses(*host), "");
    EXPECT_EQ(Ledger::Outstanding(host->Objects()), 0) << Ledger::Describe(host->Objects());
    host.reset();
  }
  // A failed load is recorded but does not stop the test. The caller has to assert on the returned
  // pointer before using it.
  const kestrum::host::LoadedPlugIn* Load(const std::string& path = CORVANE_MODULE) {
    std::string error;
    const auto* loaded = host->LoadPlugIn(path, error);
    EXPECT_NE(loaded, nullptr) << error;
    return loaded;
  }
  // Loads the module's copy at `copy`, which must name itself by that very path and read its
  // resources from it; then that host is checked as at the end of a test, and a fresh one takes
  // over, so that the next copy can load.
  void ExpectCopyNamesItsPath(const fs::path& copy) {
    // This assertion returns from the helper alone, skipping the change of host below. Callers
    // with more copies to load must therefore check for a fatal failure themselves.
    const auto* loaded = Load(copy.string());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->plugIn->GetPlugInFile().GetPath(), copy.string());
    EXPECT_TRUE(loaded->resources.contains("views"));
    // `loaded` came from the host that goes away here, so it is not used past this point.
    TearDown();
    SetUp();
  }

  std::unique_ptr<Host> host;
};

TEST_F(PlugInFrameTest, GivesOnePlugInObjectWhoseIDIsZeroUntilSet) {
  // Opened beside the host's own load, so the module's state is seen before registration.
  void* handle = dlopen(fs::canonical(CORVANE_MODULE).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto getPlugIn = reinterpret_cast<GetPlugInProc>(dlsym(handle, "GetPlugIn"));
  ASSERT_NE(getPlugIn, nullptr);
  IPlugIn* first = getPlugIn();
  EXPECT_EQ(first, getPlugIn());
  // Has to be read before Load, because after the load the same object holds kCorvanePluginID.
  EXPECT_EQ(first->GetPlugInID(), 0u);
  EXPECT_EQ(first->IsCompatibleWithHost(), kTrue);
  EXPECT_EQ(first->CanUnload(), kTrue);
  EXPECT_EQ(first->NeedsEarlyLoad(), kFalse);
  EXPECT_EQ(first->HasResources(), kTrue);

  const auto* loaded = Load();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->plugIn, first) << "one static object serves every caller";
  EXPECT_EQ(first->GetPlugInID(), kCorvanePluginID);
  // Gives back the reference taken by the dlopen above; `first` is not used afterwards.
  dlclose(handle);
}

TEST_F(PlugInFrameTest, RegistersFourteenImplementationsOnlyThePanelWithAFourthFunction) {
  ASSERT_NE(Load(), nullptr);
  auto calls = host->GetJournal().Find("IImplementationRegistry::RegisterImplementation");
  ASSERT_EQ(calls.size(), 14u);
  std::set<ImplementationID> ids;
  for (const auto& call : calls) {
    ImplementationID id = call.args["id"];
    SCOPED_TRACE(id);
    ids.insert(id);
    EXPECT_EQ(call.args["plugIn"], kCorvanePluginID);
    EXPECT_TRUE(call.args["create"]);
    EXPECT_TRUE(call.args["destroy"]);
    // The fourth function is expected for the panel's ID and for none of the other thirteen.
    EXPECT_EQ(call.args["readWrite"], id == kTrapStylePanelImpl);
    EXPECT_FALSE(call.args["fifth"]);
    EXPECT_FALSE(call.args["sixth"]);
  }
  // The set and the count of calls work together. Fourteen calls with one ID repeated would leave
  // at most thirteen in `ids`, which could not equal the fourteen consecutive IDs built here.
  std::set<ImplementationID> expected;
  for (ImplementationID id = kCorvanePrefix + 1; id <= kCorvanePrefix + 14; ++id)
    expected.insert(id);
  EXPECT_EQ(ids, expected);
}

// The ID the host passes is the one registered under, whatever ID the plug-in holds.
TEST_F(PlugInFrameTest, RegistersUnderTheIDGivenNotTheOneStored) {
  const auto* loaded = Load();
  ASSERT_NE(loaded, nullptr);
  // Without this the load's own fourteen registrations would still be in the journal, and the
  // search below would find 28.
  host->GetJournal().Clear();
  loaded->plugIn->SetPlugInID(0x20B01);
  loaded->plugIn->RegisterImplementations(kCorvanePluginID);
  // The stored ID goes back before the first assertion that could end the test, so the teardown
  // sees the plug-in as it was loaded.
  loaded->plugIn->SetPlugInID(kCorvanePluginID);
  auto calls = host->GetJournal().Find("IImplementationRegistry::RegisterImplementation");
  ASSERT_EQ(calls.size(), 14u);
  for (const auto& call : calls) EXPECT_EQ(call.args["plugIn"], kCorvanePluginID);
}

// One row of the size and type check: the name as the demangler spells it, and the size the class
// has when compiled into this test. The module must be built from the same class definitions for
// the sizes to agree.
struct ClassCase {
  ImplementationID id;
  const char* name;
  uint32 size;
};

TEST_F(PlugInFrameTest, EachCreateFunctionMakesItsOwnClassOfItsOwnSize) {
  ASSERT_NE(Load(), nullptr);
  // The names must match the class declarations letter for letter, "Styel" included, because they
  // are compared with what the compiled type reports.
  const ClassCase cases[] = {
      {kTrapStylePanelMenuComponentImpl, "TrapStylePanelMenuComponent",
       sizeof(TrapStylePanelMenuComponent)},
      {kTrapStyleDialogControllerImpl, "TrapStyleDialogController",
       sizeof(TrapStyleDialogController)},
      {kNewTrapStyleButtonObserverImpl, "NewTrapStyleButtonObserver",
       sizeof(NewTrapStyleButtonObserver)},
      {kNewTrapStyleButtonDragDropImpl, "NewTrapStyleButtonDragDrop",
       sizeof(NewTrapStyleButtonDragDrop)},
      {kDeleteTrapStyleButtonObserverImpl, "DeleteTrapStyleButtonObserver",
       sizeof(DeleteTrapStyleButtonObserver)},
      {kDeleteTrapStyleButtonDragDropImpl, "DeleteTrapStyleButtonDragDrop",
       sizeof(DeleteTrapStyleButtonDragDrop)},
      {kTrapStyleListDragDropSourceImpl, "TrapStyleListDragDropSource",
       sizeof(TrapStyleListDragDropSource)},
      {kTrapStyleListDEHandlerImpl, "TrapStyleListDEHandler", sizeof(TrapStyleListDEHandler)},
      {kTrapStyleListBoxObserverImpl, "TrapStyleListBoxObserver", sizeof(TrapStyleListBoxObserver)},
      {kTrapStylePanelImpl, "TrapStylePanel", sizeof(TrapStylePanel)},
      {kAssignTrapStyleDialogControllerImpl, "AssignTrapStyelDialogController",
       sizeof(AssignTrapStyelDialogController)},
      {kDeleteTrapStyleDialogControllerImpl, "DeleteTrapStyleDialogController",
       sizeof(DeleteTrapStyleDialogController)},
      {kTrapStyleListboxEventHandlerImpl, "TrapStyleListboxEventHandler",
       sizeof(TrapStyleListboxEventHandler)},
      {kAssignTrapStyleDialogObserverImpl, "AssignTrapStyleDialogObserver",
       sizeof(AssignTrapStyleDialogObserver)},
  };
  // An empty boss to build the objects on.
  host->Objects().DefineBossClass({0x7E000001, 0, "test boss", {}});
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* procs = host->Objects().FindImplementation(c.id);
    ASSERT_NE(procs, nullptr);
    EXPECT_EQ(procs->size(), c.size);
    // Each case gets its own boss. The object is built on it and destroyed before the boss is
    // released, so the reference count is back to zero for the teardown.
    Boss* boss = host->Objects().CreateBoss(0x7E000001);
    ASSERT_NE(boss, nullptr);
    IQdImplementation* object = procs->create(boss);
    ASSERT_NE(object, nullptr);
    // typeid of the dereferenced pointer gives the class really built, not the interface. For the
    // panel the mangled "14TrapStylePanel" comes back as "TrapStylePanel".
    EXPECT_EQ(Demangle(typeid(*object).name()), c.name);
    procs->destroy(object);
    boss->Release();
  }
}

TEST_F(PlugInFrameTest, FailedAllocationGivesNullAndDestroyOfNullDoesNothing) {
  ASSERT_NE(Load(), nullptr);
  host->Objects().DefineBossClass({0x7E000001, 0, "test boss", {}});
  Boss* boss = host->Objects().CreateBoss(0x7E000001);
  for (ImplementationID id = kCorvanePrefix + 1; id <= kCorvanePrefix + 14; ++id) {
    SCOPED_TRACE(id);
    const auto* procs = host->Objects().FindImplementation(id);
    ASSERT_NE(procs, nullptr);
    // Read just before the failure is armed, so the boss and the host's own blocks are in both
    // counts and cancel out.
    int64 before = Allocator::LiveBlocks();
    // Lets no allocation through and fails one, so the very first allocation inside create is the
    // one that fails.
    Allocator::FailAfter(0, 1);
    EXPECT_EQ(procs->create(boss), nullptr);
    Allocator::Reset();
    EXPECT_EQ(Allocator::LiveBlocks(), before) << "nothing was built on a failed allocation";
    // No expectation follows: returning from the call is the whole check.
    procs->destroy(nullptr);
  }
  boss->Release();
}

TEST_F(PlugInFrameTest, ResourceFileIsTheModulesOwnFileAndOtherReasonsLeaveItAlone) {
  const auto* loaded = Load();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->plugIn->GetPlugInFile().GetPath(), fs::canonical(CORVANE_MODULE).string());
  EXPECT_TRUE(loaded->resources.contains("views")) << "the resources came from that file";

  void* instance = KsFindModuleInstance(loaded->path.c_str());
  ASSERT_NE(instance, nullptr);
  // The reasons other than process attach. The detach is only announced, the module stays loaded,
  // and its stored path has to survive each call.
  for (uint32_t reason : {KS_THREAD_ATTACH, KS_THREAD_DETACH, KS_PROCESS_DETACH}) {
    SCOPED_TRACE(reason);
    EXPECT_EQ(KsCallModuleEntry(instance, reason), 1);
    EXPECT_EQ(loaded->plugIn->GetPlugInFile().GetPath(), loaded->path);
  }
}

TEST_F(PlugInFrameTest, RegistrationWithoutASessionRegistersNothing) {
  // The fixture's host goes first, so that the one without a session is the only host when the
  // module registers.
  host.reset();
  Host bare;  // never started: no session
  bare.GetJournal().SetRecording(true);
  void* handle = dlopen(fs::canonical(CORVANE_MODULE).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto getPlugIn = reinterpret_cast<GetPlugInProc>(dlsym(handle, "GetPlugIn"));
  getPlugIn()->RegisterImplementations(kCorvanePluginID);
  EXPECT_EQ(bare.Objects().FindImplementation(kTrapStylePanelImpl), nullptr);
  // The journal is empty as well, so the plug-in did not even try to register, rather than trying
  // and being turned away.
  EXPECT_TRUE(bare.GetJournal().Entries().empty());
  dlclose(handle);
  // TearDown dereferences `host`, so one has to be in place again before the test ends.
  host = CreateStandardHost();
}

TEST_F(PlugInFrameTest, NamesItsWholePathBeyondTwoHundredSixtyCharacters) {
  const corvane_harness::ScratchFolder dir("corvane-long-path");
  fs::path deep = dir.Path();
  while (deep.string().size() <= 300) deep /= "a-directory-whose-name-makes-the-path-long";
  // Each round of the loop adds 43 characters, a separator and a 42-character name, which keeps
  // each single name short enough for the file system. From 298 characters it goes once more, to
  // 341, and stops.
  fs::create_directories(deep);
  fs::path copy = deep / "corvane.so";
  fs::copy_file(CORVANE_MODULE, copy);
  ASSERT_GT(copy.string().size(), 260u);
  ExpectCopyNamesItsPath(copy);
}

// A file system takes any bytes in a name; the module must name itself by the very bytes.
TEST_F(PlugInFrameTest, NamesItsPathWhenItsBytesAreNotUtf8) {
  const corvane_harness::ScratchFolder dir("corvane-bytes");
  // Three ways to break UTF-8: a lone Latin-1 byte, a byte that UTF-8 does not use, and the first
  // two bytes of a three-byte sequence. In "x\xFFy" the escape ends at the y because that is no
  // hexadecimal digit.
  const struct {
    const char* what;
    const char* directory;
  } rows[] = {{"latin-1", "caf\xE9"}, {"a stray byte", "x\xFFy"}, {"cut short", "\xE2\x82"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path copy = dir / row.directory / "corvane.so";
    fs::create_directories(copy.parent_path());
    fs::copy_file(CORVANE_MODULE, copy);
    // Stops at the first copy that does not load, since the helper then returned without putting a
    // fresh host in place.
    ASSERT_NO_FATAL_FAILURE(ExpectCopyNamesItsPath(copy));
  }
}

TEST(PlugInExports, GetPlugInIsTheModulesOnlyFunctionOfItsOwn) {
  std::string command = std::string("nm -D --defined-only '") + CORVANE_MODULE + "'";
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> functions;
  char line[1024];
  while (fgets(line, sizeof line, pipe.get())) {
    char type = 0;
    char name[900] = {};
    // A line reads like "0000000000001139 T GetPlugIn". The address is skipped and not counted, so
    // two conversions mean a full match. T is an ordinary function and W a weak one, such as an
    // inline function that leaked out; letters for data are passed over.
    if (sscanf(line, "%*s %c %899s", &type, name) == 2 && (type == 'T' || type == 'W'))
      functions.push_back(name);
  }
  // Comparing the whole list also fails when nm printed nothing, so a command that could not run
  // does not pass for a module without stray exports.
  EXPECT_EQ(functions, std::vector<std::string>{"GetPlugIn"});
}

}  // namespace
