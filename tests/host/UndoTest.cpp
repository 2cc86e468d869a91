// Command sequences, undo and redo, and the notifications that changes raise.
#include <kestrum/Commands.h>

#include "ModelFixture.h"
#include "model/ModelIDs.h"

namespace kestrum::host::test {
namespace {

// Drives a document's trap style table and compares snapshots of its styles and pages before and
// after undo and redo. SetUp builds a known start with three steps in the history, and the tests
// count on it: four styles, Heavy at index 2 and Light at 3, with "Apply Trap Style" on top. Take
// and ExpectSame check the data, while Deliver checks what the observer was told. A test that
// counts steps or notifications must allow for the set-up's steps and drain the pending notices at
// the right moment.
class UndoTest : public ModelTest {
 public:
  // The document with styles Heavy and Light, Heavy on the first page; history cleared of
  // nothing: the set-up's own steps stay below the step under test.
  void SetUp() override {
    ModelTest::SetUp();
    doc = NewDocument();
    table = Table(doc);
    ASSERT_EQ(table->AddStyle(1, QdString("Heavy")), kSuccess);
    ASSERT_EQ(table->AddStyle(1, QdString("Light")), kSuccess);
    ASSERT_EQ(Utils()->ApplyStyleToPages(PageList(doc, {0}), table->GetStyleRef(2)), kSuccess);
    observer = NewObserver();
    subject = Query<ISubject>(Instantiate<IDocumentWorkspace>(doc->GetWorkspaceRef()));
    subject->AttachObserver(ISubject::kLazyAttachment, observer, ITrapStyleTable::kDefaultIID,
                            IObserver::kDefaultIID);
    // The same observer listens under both protocols, so style changes and page changes land in
    // one list in the order they are told.
    subject->AttachObserver(ISubject::kLazyAttachment, observer, IPageTrapStyle::kDefaultIID,
                            IObserver::kDefaultIID);
    // Whatever is still pending from the steps above is delivered now and dropped, so the first
    // Deliver in a test returns that test's changes alone.
    model::DeliverLazyNotifications(*host);
    observer->heard.clear();
  }
  void TearDown() override {
    // The subject's reference is given up before the base fixture's teardown runs, so this class
    // holds no interface on the workspace by then.
    subject.reset();
    ModelTest::TearDown();
  }

  // The state that undo has to restore: every style in table order, and the style on each page.
  struct Snapshot {
    std::vector<StyleInfo> styles;
    std::vector<PageInfo> pages;
  };
  Snapshot Take() { return {model::Styles(*host, doc), model::Pages(*host, doc)}; }
  // Compares position by position, so a style that comes back at another index counts as a
  // difference. The size checks come first because the loops index both sides. A failed ASSERT
  // leaves only this function, and the calling test goes on.
  static void ExpectSame(const Snapshot& a, const Snapshot& b) {
    ASSERT_EQ(a.styles.size(), b.styles.size());
    for (size_t i = 0; i < a.styles.size(); ++i) {
      EXPECT_EQ(a.styles[i].uid, b.styles[i].uid) << i;
      EXPECT_EQ(a.styles[i].settings, b.styles[i].settings) << i;
      EXPECT_EQ(a.styles[i].isDefault, b.styles[i].isDefault) << i;
    }
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (size_t i = 0; i < a.pages.size(); ++i) EXPECT_EQ(a.pages[i].style, b.pages[i].style) << i;
  }
  // Forces the pending notifications out and hands over what was heard, leaving the list empty.
  // Two calls in a row therefore never report the same change twice.
  std::vector<Heard> Deliver() {
    model::DeliverLazyNotifications(*host);
    return std::exchange(observer->heard, {});
  }

  IDocument* doc = nullptr;
  ITrapStyleTable* table = nullptr;
  RecordingObserver* observer = nullptr;
  // Unlike the plain pointers above, this member holds a reference, which is why TearDown resets
  // it.
  QdRef<ISubject> subject;
};

// Takes each kind of change through do, undo, redo and undo again. Data, step name and
// notifications are checked on the way, and the last undo returns the document to where the row
// began.
TEST_F(UndoTest, EveryKindOfChangeIsUndoneAndRedoneExactly) {
  struct Row {
    const char* name;
    std::function<void(UndoTest&)> change;
  };
  // The name is the label expected in the history, compared with both UndoName and RedoName. The
  // changes find Heavy at 2 and Light at 3, which holds only because every row ends undone.
  const Row rows[] = {
      {"New Trap Style", [](UndoTest& t) { t.table->CreateStyle(QdString("New"), 0, 0, kTrue); }},
      {"New Trap Style", [](UndoTest& t) { t.table->AddStyle(1, QdString("Added")); }},
      {"Edit Trap Style",
       [](UndoTest& t) {
         // The edit is prepared on a scratch copy outside the table, so the new name and the new
         // choice go in together as one step.
         auto scratch = t.NewScratch();
         scratch->CopyFrom(Instantiate<ITrapStyleData>(t.table->GetStyleRef(2)).get());
         scratch->SetName(QdString("Renamed"));
         scratch->SetChoice2(1);
         t.table->ReplaceStyleData(2, scratch.get(), 0, kFalse, kFalse, kTrue);
       }},
      {"Edit Trap Style",
       [](UndoTest& t) { Instantiate<ITrapStyleData>(t.table->GetStyleRef(3))->SetFlag4(1); }},
      {"Delete Trap Styles",
       [](UndoTest& t) {
         // Heavy is on the first page, so undo has to restore that page's style as well as the
         // deleted style. Here Light is passed along with the deletion; the next row passes no
         // such style.
         std::vector<int32> indices{2};
         UIDRef light = t.table->GetStyleRef(3);
         t.Utils()->DeleteStyles(t.table, &indices, kTrue, nullptr, &light);
       }},
      {"Delete Trap Styles",
       [](UndoTest& t) {
         // Two styles go in one call, higher index first. A single undo must bring both back at
         // their old positions.
         std::vector<int32> indices{3, 2};
         t.Utils()->DeleteStyles(t.table, &indices, kFalse, nullptr, nullptr);
       }},
      {"Apply Trap Style",
       [](UndoTest& t) {
         t.Utils()->ApplyStyleToPages(t.PageList(t.doc, {1, 2, 4}), t.table->GetStyleRef(3));
       }},
      {"Load Trap Style",
       [](UndoTest& t) {
         // The source has its own Heavy, changed below so that it differs from the one here, and
         // Loaded, whose name is new. Loading thus meets both a name clash and a plain addition.
         IDocument* other = t.NewDocument({{"", 1, 1}}, false);
         t.Table(other)->AddStyle(1, QdString("Heavy"));
         t.Table(other)->AddStyle(1, QdString("Loaded"));
         Instantiate<ITrapStyleData>(t.Table(other)->GetStyleRef(2))->SetReal7(3);
         ICommandSequence* seq = CmdUtils::BeginCommandSequence();
         seq->SetName(QdString("Load Trap Style"));
         t.table->LoadStylesFrom(UIDRef(other->GetDocDataBase(), other->GetWorkspaceRef().GetUID()),
                                 nullptr);
         CmdUtils::EndCommandSequence(seq);
         // The source document is closed before the undo and redo below, so the step must work
         // without it.
         model::CloseDocument(*t.host, other);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Snapshot before = Take();
    row.change(*this);
    Snapshot after = Take();
    // Draining here separates the change's own notifications from those the undo raises.
    std::vector<Heard> forward = Deliver();
    // With nothing heard, the comparison of the two lists further down would pass without checking
    // anything.
    ASSERT_FALSE(forward.empty());
    EXPECT_EQ(model::UndoName(*host, doc), row.name);

    ASSERT_EQ(model::Undo(*host, doc), kSuccess);
    ExpectSame(Take(), before);
    EXPECT_EQ(model::RedoName(*host, doc), row.name);
    std::vector<Heard> back = Deliver();
    ASSERT_EQ(back.size(), forward.size());
    for (size_t i = 0; i < back.size(); ++i) {
      // Undo raises the notification of the forward change with added and deleted swapped.
      EXPECT_EQ(back[i].protocol, forward[i].protocol);
      EXPECT_EQ(back[i].added, forward[i].deleted);
      EXPECT_EQ(back[i].deleted, forward[i].added);
      EXPECT_EQ(back[i].changed, forward[i].changed);
    }

    ASSERT_EQ(model::Redo(*host, doc), kSuccess);
    ExpectSame(Take(), after);
    // Redo tells the observers exactly what the first run told them, UIDs included, so a style
    // made again keeps its UID.
    EXPECT_EQ(Deliver(), forward);
    ASSERT_EQ(model::Undo(*host, doc), kSuccess);  // the next row starts where this one did
    Deliver();
  }
}

TEST_F(UndoTest, LazyNotificationsCarryTheUIDsAndAreMergedUntilDelivered) {
  ASSERT_EQ(table->AddStyle(1, QdString("One")), kSuccess);
  ASSERT_EQ(table->AddStyle(1, QdString("Two")), kSuccess);
  // UIDs are read while the indices still hold. Deleting index 2 below moves every later style
  // down by one.
  UID one = table->GetStyleRef(4).GetUID(), two = table->GetStyleRef(5).GetUID();
  UID heavy = table->GetStyleRef(2).GetUID();
  Instantiate<ITrapStyleData>(table->GetStyleRef(3))->SetReal2(5);
  UID light = table->GetStyleRef(3).GetUID();
  std::vector<int32> indices{2};
  ASSERT_EQ(Utils()->DeleteStyles(table, &indices, kFalse, nullptr, nullptr), kSuccess);

  std::vector<Heard> heard = Deliver();
  // Five changes come out as two notifications, one for each protocol: the two additions, the edit
  // and the deletion are merged into the table's.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].protocol, ITrapStyleTable::kDefaultIID);
  EXPECT_EQ(heard[0].added, (std::vector<UID>{one, two}));
  EXPECT_EQ(heard[0].deleted, (std::vector<UID>{heavy}));
  EXPECT_EQ(heard[0].changed, (std::vector<UID>{light}));
  // The page that used Heavy took the default style: told under the pages' protocol.
  EXPECT_EQ(heard[1].protocol, IPageTrapStyle::kDefaultIID);
  EXPECT_EQ(heard[1].changed, PageList(doc, {0}).UIDs());
  // Delivery empties the queue, so a second one has nothing to tell.
  EXPECT_TRUE(Deliver().empty());

  // A change with no UIDs still reaches the observers, with empty data.
  subject->ModelChange(kTrapStyleTableChangedMessage, ITrapStyleTable::kDefaultIID, nullptr,
                       nullptr, nullptr);
  heard = Deliver();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(heard[0].hasData);
  EXPECT_TRUE(heard[0].added.empty() && heard[0].deleted.empty() && heard[0].changed.empty());
}

TEST_F(UndoTest, OnlyTheOutermostSequenceMakesAStepAndNothingIsToldWhileItIsOpen) {
  // The count of BeginCommandSequence entries at the end must cover this test's two calls alone.
  host->GetJournal().Clear();
  ICommandSequence* outer = CmdUtils::BeginCommandSequence();
  outer->SetName(QdString("New Style"));
  ICommandSequence* inner = CmdUtils::BeginCommandSequence();
  inner->SetName(QdString("Inner"));
  ASSERT_EQ(table->CreateStyle(QdString("Made"), 0, 0, kFalse), kSuccess);
  EXPECT_EQ(table->FindStyleByName(QdString("Made")), 4);  // visible inside the sequence
  // Closing the inner sequence makes no step of its own. The next AddStyle still joins the outer
  // one.
  EXPECT_EQ(CmdUtils::EndCommandSequence(inner), kSuccess);
  ASSERT_EQ(table->AddStyle(1, QdString("Also")), kSuccess);
  // Even an idle pass tells the observer nothing while the outer sequence is open, and undo is
  // refused for as long.
  host->RunIdleTasks();
  EXPECT_TRUE(observer->heard.empty());
  EXPECT_EQ(model::Undo(*host, doc), kNotAllowedError);
  EXPECT_EQ(CmdUtils::EndCommandSequence(outer), kSuccess);

  // The outer name wins over "Inner" and over the names the commands carry by themselves.
  EXPECT_EQ(model::UndoName(*host, doc), "New Style");
  std::vector<Heard> heard = Deliver();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].added.size(), 2u);
  // One undo removes both Made and Also, which takes the count from six back to four.
  ASSERT_EQ(model::Undo(*host, doc), kSuccess);
  EXPECT_EQ(table->GetStyleCount(), 4);
  EXPECT_EQ(model::UndoName(*host, doc), "Apply Trap Style");  // the set-up's last step

  ASSERT_EQ(host->GetJournal().Find("CmdUtils::BeginCommandSequence").size(), 2u);
  // The label begins with the source file and a colon, so the journal shows where a sequence was
  // begun. Searching backwards from position 0 makes this a test of the prefix.
  std::string label = host->GetJournal().Find("CmdUtils::BeginCommandSequence")[0].args["label"];
  EXPECT_EQ(label.rfind("UndoTest.cpp:", 0), 0u) << label;
}

// A sequence can end badly in two ways, by an explicit abort or by a global error set before its
// end. Both must leave data, history and notifications as if it had never begun.
TEST_F(UndoTest, AbortAndAFailedSequenceTakeEverythingBack) {
  struct Row {
    const char* what;
    std::function<void(ICommandSequence*)> finish;
    ErrorCode globalError;
  };
  const Row rows[] = {
      {"abort", [](ICommandSequence* s) { CmdUtils::AbortCommandSequence(s); }, kSuccess},
      {"error",
       [](ICommandSequence* s) {
         // The end of the sequence picks up the global error, returns it and rolls back instead of
         // committing.
         ErrorUtils::QdSetGlobalErrorCode(kNameInUseError);
         EXPECT_EQ(CmdUtils::EndCommandSequence(s), kNameInUseError);
       },
       kNameInUseError},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Snapshot before = Take();
    ICommandSequence* seq = CmdUtils::BeginCommandSequence();
    seq->SetName(QdString("Edit Style"));
    // The inner sequence ends successfully, yet its style must go too, because only the outer end
    // decides.
    ICommandSequence* inner = CmdUtils::BeginCommandSequence();
    table->AddStyle(1, QdString("Gone"));
    CmdUtils::EndCommandSequence(inner);
    Instantiate<ITrapStyleData>(table->GetStyleRef(2))->SetReal1(99);
    Utils()->ApplyStyleToPages(PageList(doc, {1, 2}), table->GetStyleRef(3));
    row.finish(seq);
    ExpectSame(Take(), before);
    // The error row still finds its code set after the rollback; the abort row leaves none.
    EXPECT_EQ(model::GlobalError(*host), row.globalError);
    EXPECT_EQ(model::UndoName(*host, doc), "Apply Trap Style");
    EXPECT_FALSE(model::IsSequenceOpen(*host));
    EXPECT_TRUE(Deliver().empty());
    // The next step starts clean and is kept.
    ICommandSequence* next = CmdUtils::BeginCommandSequence();
    // An error left from the row above must not fail this sequence as well. The undo afterwards
    // removes Kept, so the second row starts from the same state.
    table->AddStyle(1, QdString("Kept"));
    EXPECT_EQ(CmdUtils::EndCommandSequence(next), kSuccess);
    EXPECT_EQ(model::GlobalError(*host), kSuccess);
    ASSERT_EQ(model::Undo(*host, doc), kSuccess);
    Deliver();
  }
}

TEST_F(UndoTest, TheApplicationHasAHistoryOfItsOwn) {
  // A null document stands for the application, whose table and history are separate from the
  // document's.
  ITrapStyleTable* app = Table(nullptr);
  ASSERT_EQ(app->AddStyle(1, QdString("Session")), kSuccess);
  EXPECT_EQ(model::UndoName(*host, nullptr), "New Trap Style");
  EXPECT_EQ(model::UndoName(*host, doc), "Apply Trap Style");
  ASSERT_EQ(model::Undo(*host, nullptr), kSuccess);
  // Undo in the application takes its table back to two styles while the document keeps its four.
  EXPECT_EQ(app->GetStyleCount(), 2);
  EXPECT_EQ(table->GetStyleCount(), 4);
  EXPECT_EQ(model::Undo(*host, nullptr), kNotAllowedError);
}

TEST_F(UndoTest, TheHistoryListsEveryStepEachEndingWithTheNextOne) {
  ITrapStyleTable* app = Table(nullptr);
  ASSERT_EQ(app->AddStyle(1, QdString("First")), kSuccess);
  ASSERT_EQ(app->AddStyle(1, QdString("Second")), kSuccess);
  // A refused command must leave no step, so the history below holds two entries, not three.
  ASSERT_EQ(app->ReplaceStyleData(2, nullptr, 0, kFalse, kFalse, kFalse), kInvalidParameterError);
  using Names = std::vector<std::string>;
  EXPECT_EQ(model::UndoNames(*host, nullptr), (Names{"New Trap Style", "New Trap Style"}));
  EXPECT_EQ(model::RedoNames(*host, nullptr), Names{});
  ASSERT_EQ(model::Undo(*host, nullptr), kSuccess);
  EXPECT_EQ(model::UndoNames(*host, nullptr), Names{"New Trap Style"});
  EXPECT_EQ(model::RedoNames(*host, nullptr), Names{"New Trap Style"});
  ASSERT_EQ(model::Undo(*host, nullptr), kSuccess);
  EXPECT_EQ(model::UndoNames(*host, nullptr), Names{});
  EXPECT_EQ(model::RedoNames(*host, nullptr), (Names{"New Trap Style", "New Trap Style"}));
  ASSERT_EQ(model::Redo(*host, nullptr), kSuccess);
  EXPECT_EQ(app->GetStyleCount(), 3);
  // Both lists end with the step that comes next, so the single name equals the last one in the
  // list.
  EXPECT_EQ(model::RedoName(*host, nullptr), model::RedoNames(*host, nullptr).back());
}

TEST_F(UndoTest, UndoingBackToTheSavedStateMakesTheDocumentUnmodified) {
  std::string path = ::testing::TempDir() + "undo-saved.kdoc";
  // The saved point lies after the set-up's three steps, so there are steps to undo on either side
  // of it.
  ASSERT_EQ(model::SaveDocument(*host, doc, path), kSuccess) << model::LastFileError(*host);
  EXPECT_FALSE(doc->IsModified());
  ASSERT_EQ(table->AddStyle(1, QdString("After")), kSuccess);
  EXPECT_TRUE(doc->IsModified());
  ASSERT_EQ(model::Undo(*host, doc), kSuccess);
  EXPECT_FALSE(doc->IsModified());
  // Going one step further back leaves the saved state on the other side, so the document counts
  // as modified again.
  ASSERT_EQ(model::Undo(*host, doc), kSuccess);
  EXPECT_TRUE(doc->IsModified());
  std::remove(path.c_str());
}

// Each row makes steps under a limit; the history keeps the newest, and undoing all of them
// gives the state after the oldest kept step's predecessor, exactly.
TEST_F(UndoTest, TheHistoryKeepsTheNewestStepsUpToItsLimit) {
  struct Row {
    size_t limit;  // 0: the default
    int made;
    // Counts the set-up's three steps too: with no limit, 150 made and 3 before them give 153.
    size_t kept;
  };
  const Row rows[] = {
      {0, 120, 100},  // the default keeps a hundred
      {kUnlimitedUndo, 150, 153},
      {10, 25, 10},
      {1, 3, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.limit);
    // Each row needs a fresh history and limit, so the fixture is restarted by hand. The first
    // TearDown matches the framework's SetUp, and the framework tears down the last one.
    TearDown();
    SetUp();
    if (row.limit) model::SetUndoLimit(*host, row.limit);
    // Entry 0 is the state before the loop, and entry n the state after n of its steps.
    std::vector<Snapshot> after{Take()};  // after the set-up's three steps
    for (int i = 0; i < row.made; ++i) {
      // Every third step edits Heavy instead of adding a style. The value alternates: i = 2 sets
      // 1, i = 5 sets 0, i = 8 sets 1, so neighbouring edits differ.
      if (i % 3 == 2)
        Instantiate<ITrapStyleData>(table->GetStyleRef(2))->SetFlag4((i / 3) % 2 == 0 ? 1 : 0);
      else
        ASSERT_EQ(table->AddStyle(1, QdString("Step " + std::to_string(i))), kSuccess);
      after.push_back(Take());
    }
    EXPECT_EQ(model::UndoNames(*host, doc).size(), row.kept);
    size_t undone = 0;
    while (model::Undo(*host, doc) == kSuccess) ++undone;
    ASSERT_EQ(undone, row.kept);
    // The set-up made three steps before the snapshots began.
    const size_t made = static_cast<size_t>(row.made) + 3;
    // With 25 made and 10 kept, undoing all ends at entry 15. Where the set-up's steps are kept as
    // well, undo goes back past entry 0, so there is no snapshot to compare and only the count is
    // checked.
    if (row.kept <= static_cast<size_t>(row.made))
      ExpectSame(Take(), after[static_cast<size_t>(row.made) - row.kept]);
    else
      EXPECT_EQ(made, row.kept);
    size_t redone = 0;
    while (model::Redo(*host, doc) == kSuccess) ++redone;
    EXPECT_EQ(redone, row.kept);
    ExpectSame(Take(), after.back());
  }
}

TEST_F(UndoTest, LoweringTheLimitDropsTheOldestStepsAndKeepsTheData) {
  // Six additions on top of the set-up's three make nine steps and ten styles. The two undos leave
  // seven steps to undo, two to redo and eight styles.
  for (int i = 0; i < 6; ++i)
    ASSERT_EQ(table->AddStyle(1, QdString("Step " + std::to_string(i))), kSuccess);
  ASSERT_EQ(model::Undo(*host, doc), kSuccess);
  ASSERT_EQ(model::Undo(*host, doc), kSuccess);
  const Snapshot now = Take();
  // The limit covers both directions together: one step to undo and two to redo make three.
  // Dropping steps must not touch the data.
  model::SetUndoLimit(*host, 3);
  ExpectSame(Take(), now);
  // The oldest go first: one step is left to take back, both undone ones to make again.
  EXPECT_EQ(model::UndoNames(*host, doc).size(), 1u);
  EXPECT_EQ(model::RedoNames(*host, doc).size(), 2u);
  EXPECT_EQ(table->GetStyleCount(), 8);
  ASSERT_EQ(model::Undo(*host, doc), kSuccess);
  EXPECT_EQ(table->GetStyleCount(), 7);
  EXPECT_EQ(model::Undo(*host, doc), kNotAllowedError);
  // The step just undone and the two from before come back in turn, one style each.
  for (int32 count : {8, 9, 10}) {
    ASSERT_EQ(model::Redo(*host, doc), kSuccess);
    EXPECT_EQ(table->GetStyleCount(), count);
  }
  EXPECT_EQ(model::Redo(*host, doc), kNotAllowedError);
}

TEST_F(UndoTest, ADocumentSavedBeforeItsOldestKeptStepStaysModified) {
  // With room for two steps, the first of the three additions below falls out of the history.
  model::SetUndoLimit(*host, 2);
  std::string path = ::testing::TempDir() + "undo-limit-saved.kdoc";
  ASSERT_EQ(model::SaveDocument(*host, doc, path), kSuccess) << model::LastFileError(*host);
  for (const char* name : {"One", "Two", "Three"})
    ASSERT_EQ(table->AddStyle(1, QdString(name)), kSuccess);
  while (model::Undo(*host, doc) == kSuccess) {
  }
  // Undo stops with One still in the table, five styles against the four that were saved. The
  // saved state is out of reach, so the document must stay modified.
  EXPECT_EQ(table->GetStyleCount(), 5);
  EXPECT_TRUE(doc->IsModified());
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kestrum::host::test
