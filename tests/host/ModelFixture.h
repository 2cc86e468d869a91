// A running standard host for the model's tests, with an observer boss that records what it
// hears. Every test ends with the reference ledger balanced.
#pragma once

#include <gtest/gtest.h>
#include <kestrum/HostBosses.h>
#include <kestrum/HostIDs.h>
#include <kestrum/TrapStyles.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StandardHost.h"
#include "core/Host.h"
#include "core/ObjectModel.h"
#include "model/ModelApi.h"

namespace kestrum::host::test {

// A lazy or regular notification as an observer heard it.
struct Heard {
  // Stays 0 for a lazy notification, because LazyUpdate is given no change ID; a regular Update
  // fills it.
  ClassID change = 0;
  QdIID protocol = 0;
  // True only when a lazy notification carried list data. When false, the three lists below are
  // empty because nothing was broken out, not because an empty change was reported.
  bool hasData = false;
  std::vector<UID> added, deleted, changed;
  QdIID changedBy = 0;  // the IID changedBy pointed to, for protocol 290
  friend bool operator==(const Heard&, const Heard&) = default;
};

// Turns both kinds of notification into Heard entries in one list, so a test can check their order
// as well as their content.
class RecordingObserver final : public CObserver {
 public:
  explicit RecordingObserver(IQdUnknown* boss) : CObserver(boss) {}
  void Update(const ClassID& change, ISubject*, const QdIID& protocol, void* changedBy) override {
    Heard h;
    h.change = change;
    h.protocol = protocol;
    // changedBy is an untyped pointer, so it is read as an IID only under this protocol and only
    // when non-null. Under other protocols Heard::changedBy stays 0.
    if (protocol == IActiveContext::kDefaultIID && changedBy)
      h.changedBy = *static_cast<const QdIID*>(changedBy);
    heard.push_back(h);
    // Runs after the entry is stored, so a callback already finds this notification at
    // heard.back(). LazyUpdate has no such callback.
    if (onUpdate) onUpdate();
  }
  void LazyUpdate(ISubject*, const QdIID& protocol, const LazyNotificationData* data) override {
    Heard h;
    h.protocol = protocol;
    // A dynamic_cast of null gives null, so missing data and data of another kind both end up with
    // hasData false.
    if (auto* list = dynamic_cast<const ListLazyNotificationData*>(data)) {
      h.hasData = true;
      list->BreakoutChanges(&h.added, &h.deleted, &h.changed);
    }
    heard.push_back(h);
  }
  std::vector<Heard> heard;
  std::function<void()> onUpdate;
};

// A file's bytes, and a file written with exactly these bytes.
inline std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so a Read that follows sees every byte.
inline void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

constexpr ClassID kRecordingObserverBoss = 498;
constexpr ImplementationID kRecordingObserverImpl = 498;
constexpr ClassID kScratchStyleBoss = 497;
constexpr ClassID kListHolderBoss = 496;

class ModelTest : public ::testing::Test {
 public:
  // The implementation is registered before the boss class that refers to it by ID. A derived
  // fixture that overrides this must call it first, since its other helpers use the host made
  // here.
  void SetUp() override {
    host = CreateStandardHost();
    host->GetJournal().SetRecording(true);
    host->Objects().RegisterHostImplementation<RecordingObserver>(kRecordingObserverImpl);
    host->Objects().DefineBossClass({kRecordingObserverBoss,
                                     0,
                                     "kRecordingObserverBoss",
                                     {{IObserver::kDefaultIID, kRecordingObserverImpl}}});
    // What the plug-in's dialogs carry.
    host->Objects().DefineBossClass(
        {kScratchStyleBoss,
         0,
         "kScratchStyleBoss",
         {{ITrapStyleData::kDefaultIID, kScratchTrapStyleDataImpl},
          {ITrapStyleDialogMode::kDefaultIID, kTrapStyleDialogModeImpl}}});
    host->Objects().DefineBossClass({kListHolderBoss,
                                     0,
                                     "kListHolderBoss",
                                     {{IUIDListHolder::kDefaultIID, kUIDListHolderImpl}}});
  }
  // The order matters. Idle work runs while the observers are still held, then their references
  // are dropped, and only then is the ledger checked. The host goes last because the ledger is
  // read through its object model.
  void TearDown() override {
    host->RunIdleTasks();
    for (Boss* b : observers) b->Release();
    observers.clear();
    EXPECT_EQ(Ledger::Outstanding(host->Objects()), 0) << Ledger::Describe(host->Objects());
    host.reset();
  }

  // An observer that lives until the end of the test.
  RecordingObserver* NewObserver() {
    // The created reference is kept in observers and released by TearDown, so the caller gets a
    // borrowed pointer and must not release it. The static_cast holds because this boss class maps
    // IObserver to RecordingObserver.
    Boss* boss = host->Objects().CreateBoss(kRecordingObserverBoss);
    observers.push_back(boss);
    return static_cast<RecordingObserver*>(boss->Get<IObserver>());
  }

  // A failed creation is recorded as a non-fatal failure and null is returned, so a test that goes
  // on to use the document should check it first.
  IDocument* NewDocument(const std::vector<SectionSpec>& sections = {{"A", 1, 3}, {"B", 1, 2}},
                         bool makeFront = true) {
    std::string error;
    IDocument* doc = model::CreateDocument(*host, "Test", sections, makeFront, &error);
    EXPECT_NE(doc, nullptr) << error;
    return doc;
  }

  // The new object goes straight into a QdRef, which leaves the caller no Release to write; one
  // still held at TearDown would show up in the ledger.
  QdRef<ITrapStyleData> NewScratch() {
    return QdRef<ITrapStyleData>::AdoptUnknown(
        CreateObject(GetObjectModelInstance(), kScratchStyleBoss, ITrapStyleData::kDefaultIID));
  }

  ITrapStyleTable* Table(IDocument* doc) { return model::StyleTable(*host, doc); }

  QdRef<ITrapStyleUtils> Utils() { return UtilsBoss::Query<ITrapStyleUtils>(); }

  std::vector<std::string> Names(IDocument* doc) {
    std::vector<std::string> names;
    for (const StyleInfo& s : model::Styles(*host, doc)) names.push_back(s.name);
    return names;
  }

  // Positions are looked up and appended in the order given, with no range check here.
  UIDList PageList(IDocument* doc, std::vector<int32> positions) {
    auto pages = Query<IPageList>(doc);
    UIDList list(doc->GetDocDataBase());
    for (int32 p : positions) list.Append(pages->GetNthPageUID(p));
    return list;
  }

  std::unique_ptr<Host> host;
  std::vector<Boss*> observers;
};

}  // namespace kestrum::host::test
