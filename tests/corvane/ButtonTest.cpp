// The panel's New and Delete buttons: New adds a style in its own undo step (or opens the
// dialog with Alt held), Delete deletes, and Delete is enabled exactly while the selection may
// be deleted, redrawn only when that changes.
#include <kestrum/Alerts.h>
#include <platform/Regions.h>

#include "PanelFixture.h"

namespace corvane_test {
namespace {

using Texts = std::vector<std::string>;

// The other modifier keys keep the values a new ModifierKeys starts with.
ModifierKeys Alt() {
  ModifierKeys keys;
  keys.alt = true;
  return keys;
}

// Fixture that presses the panel's two buttons and reads the outcome from the style table, the
// list rows, the button's enable state and the journal. Each test shows the panel itself, after
// making any document it needs.
class ButtonTest : public PanelTest {
 protected:
  static constexpr WidgetID kNew = kNewTrapStyleButtonWidgetID;
  static constexpr WidgetID kDelete = kDeleteTrapStyleButtonWidgetID;

  void TearDown() override {
    // The region count is shared by the whole process, so a region leaked in one test would also
    // upset the counts of later ones.
    EXPECT_EQ(KsLiveRegionCount(), 0);
    PanelTest::TearDown();
  }

  // For presses that must succeed; a refused press fails with the host's message. A test that
  // expects refusal calls PressButton itself.
  void Press(WidgetID button, ModifierKeys keys = {}) {
    auto pressed = ui->PressButton(button, keys);
    ASSERT_TRUE(pressed) << pressed.message;
  }

  // Names come in table order, in which new styles stand last. A null document gives the
  // application's own styles.
  Texts StyleNames(IDocument* document) {
    Texts names;
    for (const auto& style : model::Styles(*host, document)) names.push_back(style.name);
    return names;
  }

  // Finds the widget anew on each call and does not check for null, so the panel must be showing.
  IControlView* DeleteView() { return ui->FindWidget(kDelete)->Get<IControlView>(); }
  // Reads the button's own state, not IsEnabled, which would also depend on its ancestors.
  bool DeleteEnabled() { return DeleteView()->GetEnableState() != kFalse; }

  std::vector<kestrum::host::JournalEntry> DeleteRedraws() {
    std::vector<kestrum::host::JournalEntry> redraws;
    // Covers the redraws since the journal was last cleared and drops those of other widgets.
    for (auto& entry : host->GetJournal().Find("IControlView::ForceRedraw"))
      if (entry.args["widget"] == kDelete) redraws.push_back(entry);
    return redraws;
  }
};

TEST_F(ButtonTest, NewTwiceMakesTwoStylesInTwoUndoSteps) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  Click("Alpha");
  const Texts before = StyleNames(document);

  Press(kNew);
  Press(kNew);
  Texts after = StyleNames(document);
  ASSERT_EQ(after.size(), before.size() + 2);
  // New styles are appended, so the first one sits at the old size and the second one right after
  // it.
  const std::string first = after[before.size()];
  const std::string second = after[before.size() + 1];
  EXPECT_NE(first, second);
  EXPECT_GE(RowOf(first), 0);
  EXPECT_GE(RowOf(second), 0);
  EXPECT_EQ(SelectedNames(), Texts{"Alpha"}) << "the selection is neither read nor changed";
  EXPECT_FALSE(model::IsSequenceOpen(*host));

  EXPECT_EQ(model::UndoName(*host, document), "New Trap Style");
  ASSERT_EQ(model::Undo(*host, document), kSuccess);
  // The panel hears of an undo through lazy notifications, so they are delivered before the rows
  // are looked at.
  model::DeliverLazyNotifications(*host);
  Texts once = before;
  // One undo must remove only the second style. If both presses shared a step, the first would be
  // gone as well.
  once.push_back(first);
  EXPECT_EQ(StyleNames(document), once);
  EXPECT_EQ(model::UndoName(*host, document), "New Trap Style");
  ASSERT_EQ(model::Undo(*host, document), kSuccess);
  model::DeliverLazyNotifications(*host);
  EXPECT_EQ(StyleNames(document), before);
  EXPECT_EQ(RowOf(first), -1);
}

// Each of the list's changes the panel passes on makes Delete test the selection again.
TEST_F(ButtonTest, DeleteRetestsOnEveryListChangeThePanelHears) {
  MakeDocument({"Alpha"});
  ShowPanel();
  Click("Alpha");
  ASSERT_TRUE(DeleteEnabled());
  // The test speaks through the panel's subject itself, so each change arrives alone and the
  // selection stays as it is.
  auto panelSubject = Query<ISubject>(ui->PanelBoss(kPanel));
  ASSERT_TRUE(panelSubject);
  for (ClassID change :
       {kListSelectionChangedMessage, kListUserSelectionMessage, kListStateChangedMessage}) {
    SCOPED_TRACE(change);
    DeleteView()->Disable(kTrue);  // as left by a change the button has not heard yet
    panelSubject->Change(change, IListBoxStrings::kDefaultIID, nullptr);
    EXPECT_TRUE(DeleteEnabled());
  }
  DeleteView()->Disable(kTrue);
  // Differs from the three changes above. With Alpha still selected, a retest would enable the
  // button, so staying disabled shows that none took place.
  const ClassID kSomeOtherChange = 0x7777;
  panelSubject->Change(kSomeOtherChange, IListBoxStrings::kDefaultIID, nullptr);
  EXPECT_FALSE(DeleteEnabled()) << "another change is not the list's";
  // Puts the state back in line with the selection, which still holds a deletable style.
  DeleteView()->Enable(kTrue, kTrue);
}

TEST_F(ButtonTest, NewCopiesTheDefaultStylesSettings) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  // Moves the default style away from its initial settings; otherwise a copy of it could not be
  // told from a style with the factory's values.
  ChangeSettings(document, kDefault);
  const QdReal defaultReal1 = StyleData(document, kDefault)->GetReal1();
  Press(kNew);
  const Texts names = StyleNames(document);
  auto added = StyleData(document, names.back());
  ASSERT_TRUE(added);
  EXPECT_EQ(added->GetReal1(), defaultReal1);
  // Alpha was made before the change, so a differing value shows that the change really reached
  // this setting.
  EXPECT_NE(StyleData(document, "Alpha")->GetReal1(), defaultReal1) << "not the factory's";
}

// Whichever allocation of the table's AddStyle fails, its error is the host's global error and
// nothing of the press is left.
TEST_F(ButtonTest, AFailingAddIsReportedThroughTheGlobalError) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  int failures = 0;
  // Lets allocation 0 fail, then 1, and so on, with a fresh press each time, until the failure
  // lands inside AddStyle. The cap of 200 keeps the search finite.
  for (int64 k = 0; k < 200 && failures == 0; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    // Taken anew each round, since a press in an earlier round may have added a style.
    const Texts before = StyleNames(document);
    const auto lastStep = model::UndoName(*host, document);
    host->GetJournal().Clear();
    kestrum::host::Allocator::FailAfter(k, 1);
    Press(kNew);
    // Ends the forced failure before the journal and the styles are read, as those reads allocate
    // too.
    kestrum::host::Allocator::Reset();
    auto added = host->GetJournal().Find("ITrapStyleTable::AddStyle");
    // Passes over rounds in which AddStyle was not reached or succeeded, as the failing allocation
    // then lay elsewhere.
    if (added.size() != 1 || added[0].args["result"] == kSuccess) continue;
    ++failures;
    auto reported = host->GetJournal().Find("ErrorUtils::QdSetGlobalErrorCode");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].args["error"], added[0].args["result"]);
    EXPECT_EQ(StyleNames(document), before);
    EXPECT_EQ(model::UndoName(*host, document), lastStep);
    EXPECT_FALSE(model::IsSequenceOpen(*host));
    // Cleared so that the deliberate error does not linger into the teardown.
    model::ClearGlobalError(*host);
  }
  // Without this check the test would pass even if no round had ever made AddStyle fail.
  EXPECT_EQ(failures, 1) << "no allocation of AddStyle was found to fail";
}

TEST_F(ButtonTest, NewWithoutADocumentAddsToTheApplicationsStyles) {
  ShowPanel();
  const Texts before = StyleNames(nullptr);
  Press(kNew);
  EXPECT_EQ(StyleNames(nullptr).size(), before.size() + 1);
  // The rows are compared as well, because with no document open the panel must list the
  // application's styles.
  EXPECT_EQ(Rows().size(), before.size() + 1);
}

TEST_F(ButtonTest, NewWithAltOpensTheNewDialogOnly) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  const Texts before = StyleNames(document);
  const auto undoBefore = model::UndoName(*host, document);
  // Drops the sequences recorded during setup, so that the empty searches below speak only of this
  // press and the Cancel.
  host->GetJournal().Clear();
  Press(kNew, Alt());
  auto dialog = ui->Dialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->view, kTrapStyleDialogRsrcID);
  EXPECT_EQ(dialog->title, "New Trap Style");
  EXPECT_EQ(StyleNames(document), before);
  EXPECT_TRUE(host->GetJournal().Find("CmdUtils::BeginCommandSequence").empty());
  ASSERT_TRUE(ui->PressCancel());
  EXPECT_EQ(StyleNames(document), before);
  EXPECT_EQ(model::UndoName(*host, document), undoBefore);
  EXPECT_TRUE(host->GetJournal().Find("CmdUtils::BeginCommandSequence").empty());
}

TEST_F(ButtonTest, APressToldWhileTheButtonIsNotSelectedDoesNothing) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  const Texts before = StyleNames(document);
  Boss* button = ui->FindWidget(kNew);
  ASSERT_FALSE(button->Get<ITriStateControlData>()->IsSelected());
  // Sends the pressed message without a press, so the button hears it while its state is still
  // unselected.
  Query<ISubject>(button)->Change(kButtonPressedMessage, ITriStateControlData::kDefaultIID);
  // Gives any delayed effect the chance to happen before its absence is checked.
  model::DeliverLazyNotifications(*host);
  EXPECT_EQ(StyleNames(document), before);
  EXPECT_FALSE(ui->IsDialogOpen());
}

TEST_F(ButtonTest, DeleteIsEnabledExactlyWhileTheSelectionMayBeDeleted) {
  struct Row {
    const char* what;
    Texts selection;
    bool enabled;
  };
  // One fixed style is enough to disable the button. In the mixed row it stands between two
  // deletable ones, so looking at only the first or last selected style would give the wrong
  // answer.
  const Row rows[] = {
      {"nothing selected", {}, false},
      {"one style of the user's", {"Alpha"}, true},
      {"two styles of the user's", {"Alpha", "Beta"}, true},
      {"a fixed style alone", {kDefault}, false},
      {"the no-trapping style", {kNone}, false},
      {"a fixed style among deletable ones", {"Alpha", kDefault, "Beta"}, false},
      {"deletable ones again", {"Beta"}, true},
  };
  MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Starts each row from an empty selection, so its answer does not depend on the row before.
    ClearSelection();
    SelectInOrder(row.selection);
    ASSERT_EQ(SelectedNames(), row.selection);
    EXPECT_EQ(DeleteEnabled(), row.enabled);
  }
}

TEST_F(ButtonTest, DeleteRedrawsItsBoxAtOnceWhenItsStateChanges) {
  MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  ASSERT_FALSE(DeleteEnabled());
  // The attaching and showing of the panel may have redrawn the button; only the click is to be
  // counted.
  host->GetJournal().Clear();
  Click("Alpha");
  ASSERT_TRUE(DeleteEnabled());
  auto redraws = DeleteRedraws();
  ASSERT_EQ(redraws.size(), 1u);
  const SysRect box = DeleteView()->GetBBox();
  // The region must match the button's box in window pixels, edge for edge.
  EXPECT_EQ(redraws[0].args["region"], nlohmann::json({box.left, box.top, box.right, box.bottom}));
  EXPECT_EQ(redraws[0].args["immediate"], true);
  EXPECT_EQ(KsLiveRegionCount(), 0) << "the region is deleted once drawn";
}

TEST_F(ButtonTest, DeleteRedrawCountFollowsTheAnswer) {
  MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  struct Row {
    const char* what;
    Texts selection;
    size_t redraws;
  };
  // Each row starts from the selection the previous one left, so their order matters. From Alpha
  // to Beta the answer stays enabled and nothing is redrawn; from Beta to the default style it
  // turns to disabled, which takes one redraw.
  const Row rows[] = {
      {"nothing to deletable", {"Alpha"}, 1},
      {"deletable to deletable", {"Beta"}, 0},
      {"deletable to fixed", {kDefault}, 1},
      {"fixed to fixed", {kNone}, 0},
      {"fixed to two deletable", {"Alpha", "Beta"}, 1},
      {"the same two again", {"Alpha", "Beta"}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Only the journal is cleared. Clearing the selection too would change the button's state and
    // spoil the count.
    host->GetJournal().Clear();
    SelectInOrder(row.selection);
    EXPECT_EQ(DeleteRedraws().size(), row.redraws);
  }
}

TEST_F(ButtonTest, AttachedWithASelectionPresentDeleteHasTheRightStateAtOnce) {
  struct Row {
    const char* what;
    Texts before;  // selected while the button is in use
    Texts after;   // selected while it is not
  };
  // The two selections of a row always differ in whether they may be deleted, so the right state
  // after attaching is the opposite of the one before.
  const Row rows[] = {
      {"a deletable style, then a fixed one", {"Alpha"}, {kDefault}},
      {"a fixed style, then a deletable one", {kDefault}, {"Beta"}},
  };
  MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  auto observer = Query<IObserver>(ui->FindWidget(kDelete));
  ASSERT_TRUE(observer);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearSelection();
    SelectInOrder(row.before);
    const bool was = DeleteEnabled();
    // As the host takes the button's widgets out of use and back: nobody tells the button of
    // the selection in between.
    observer->AutoDetach();
    ClearSelection();
    SelectInOrder(row.after);
    // While detached the button hears nothing, so it still shows the old state. This makes sure
    // that attaching, and not the selection change, corrects it below.
    ASSERT_EQ(DeleteEnabled(), was);
    observer->AutoAttach();
    EXPECT_EQ(DeleteEnabled(), !was);
  }
}

TEST_F(ButtonTest, DeleteFollowsSelectUnused) {
  MakeDocument({"Alpha"});
  ShowPanel();
  ASSERT_FALSE(DeleteEnabled());
  auto ran = ui->RunMenuItem(kPanel, kSelectUnusedTrapStylesActionID);
  ASSERT_TRUE(ran) << ran.message;
  ASSERT_EQ(SelectedNames(), Texts{"Alpha"});
  // The host counts the fixed styles as used, so what is selected may all be deleted.
  EXPECT_TRUE(DeleteEnabled());
  // Selecting by hand after the menu command must lead to the same state as the command did.
  ClearSelection();
  Click("Alpha");
  EXPECT_TRUE(DeleteEnabled());
}

TEST_F(ButtonTest, DeleteAsksUnlessAltIsHeld) {
  struct Row {
    const char* what;
    bool alt;
    size_t alerts;
  };
  const Row rows[] = {{"without Alt", false, 1}, {"with Alt", true, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The first row deletes both styles, so each row needs a document of its own.
    IDocument* document = MakeDocument({"Alpha", "Beta"}, 2, row.what);
    ShowPanel();
    SelectInOrder({"Alpha", "Beta"});
    // Earlier alerts are dropped so that the count is that of this press alone.
    host->Answers().alerts.clear();
    host->Answers().alertButtons = {1};  // Yes, if asked
    Press(kDelete, row.alt ? Alt() : ModifierKeys{});
    EXPECT_EQ(host->Answers().alerts.size(), row.alerts);
    EXPECT_EQ(StyleNames(document), (Texts{kNone, kDefault}));
    EXPECT_EQ(Rows(), (Texts{kNone, kDefault}));
    EXPECT_FALSE(DeleteEnabled()) << "nothing deletable is selected any more";
    // With Alt no alert is shown, so the prepared answer may be left over and must not reach a
    // later alert.
    host->Answers().alertButtons.clear();
    // Closed so that the next round's panel does not still have this document to deal with.
    ASSERT_EQ(model::CloseDocument(*host, document), kSuccess);
  }
}

TEST_F(ButtonTest, ADisabledDeleteCannotBePressed) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  Click(kDefault);
  // Calls PressButton directly because the refusal is the expected result, which the Press helper
  // would report as a failure.
  EXPECT_FALSE(ui->PressButton(kDelete));
  EXPECT_EQ(StyleNames(document), (Texts{kNone, kDefault, "Alpha"}));
}

}  // namespace
}  // namespace corvane_test
