// The Assign Trap Style dialog from the panel menu: its start state, the page choice, Assign
// presses held in one step that OK keeps and Cancel takes back, and a bad range.
#include "StyleDialogFixture.h"

namespace corvane_test {
namespace {

// Fixture around one dialog on a four-page document with two user styles. Tests work the dialog's
// fields by short names, then compare page styles, document snapshots, the last undo name and the
// journal of host calls, so both the result and the way it came about are checked.
class AssignStyleDialogTest : public StyleDialogTest {
 protected:
  void SetUp() override {
    // Names PanelTest's SetUp directly, so a SetUp of StyleDialogTest's own would not run for
    // these tests.
    PanelTest::SetUp();
    // The styles are given out of alphabetical order, and the 4 is the page count that the
    // four-entry page lists below rely on.
    document = MakeDocument({"Beta", "Alpha"}, 4);
    ShowPanel();
  }

  // A failed ASSERT leaves only this helper, so the calling test would still run on without a
  // dialog.
  void Open() {
    RunMenu(kAssignTrapStyleActionID);
    ASSERT_TRUE(ui->IsDialogOpen());
  }

  void AssignPress() { Press("assign"); }

  // The dialog's boss as the resources define it, less one interface.
  void DropFromDialogBoss(QdIID iid) {
    const kestrum::host::BossClass* defined =
        host->Objects().FindBossClass(kAssignTrapStyleDialogBoss);
    ASSERT_NE(defined, nullptr);
    // With its parent's entries taken in, so that none comes back from there.
    kestrum::host::BossClass less = *defined;
    less.parent = 0;
    less.interfaces = host->Objects().ResolveInterfaces(kAssignTrapStyleDialogBoss);
    // Exactly one entry must go. Were none removed, the dialog would keep the interface and the
    // test would no longer show what happens without it.
    ASSERT_EQ(std::erase_if(less.interfaces, [&](const auto& entry) { return entry.iid == iid; }),
              1u);
    // Replaces the class under its own ID, so a test calls this helper before Open.
    host->Objects().DefineBossClass(less);
  }

  const std::string stepName = "Assign Trap Style";
  IDocument* document = nullptr;
};

TEST_F(AssignStyleDialogTest, OpensWithAllPagesTheDefaultStyleAndTheSummary) {
  Open();
  auto dialog = ui->Dialog();
  EXPECT_EQ(dialog->view, kAssignTrapStyleDialogRsrcID);
  EXPECT_EQ(dialog->owner, kTrapStylePanelWidgetID);
  auto options = Calls("IDialogWindowOptions::SetWindowOption");
  // Sizes are asserted, not just expected, before an element is read, because indexing an empty
  // vector is undefined.
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].args["option"], 0);

  auto styles = Field("style");
  ASSERT_TRUE(styles);
  EXPECT_EQ(styles->items, Rows()) << "every panel style, in row order";
  const std::string defaultName =
      model::StyleTable(*host, document)->GetDefaultStyleName().GetUTF8String();
  // Checked before the cast below, which would turn -1 for no selection into a huge index.
  ASSERT_GE(styles->selectedIndex, 0);
  EXPECT_EQ(styles->items[static_cast<size_t>(styles->selectedIndex)], defaultName);
  EXPECT_EQ(FieldText("range"), "");
  // The states are those of ITriStateControlData: 2 is kSelected and 0 is kUnselected.
  EXPECT_EQ(FieldState("pages-all"), 2);
  EXPECT_EQ(FieldState("pages-range"), 0);
  EXPECT_FALSE(FieldText("summary").empty());
  // Opening the dialog must not open a sequence; the first Assign press does that.
  EXPECT_FALSE(model::IsSequenceOpen(*host));
}

TEST_F(AssignStyleDialogTest, TheRadioButtonsAreExclusiveAndTypingARangeChoosesTheRange) {
  Open();
  // A radio button takes no text, so Set with an empty string just chooses it.
  Set("pages-range", "");
  EXPECT_EQ(FieldState("pages-range"), 2);
  EXPECT_EQ(FieldState("pages-all"), 0);
  Set("pages-all", "");
  EXPECT_EQ(FieldState("pages-all"), 2);
  EXPECT_EQ(FieldState("pages-range"), 0);

  Set("range", "2-3");
  EXPECT_EQ(FieldState("pages-range"), 2);
  EXPECT_EQ(FieldState("pages-all"), 0);
  // All pages is chosen again first, so that an emptied field wrongly switching to the range would
  // show below.
  Set("pages-all", "");
  Set("range", "");
  EXPECT_EQ(FieldState("pages-all"), 2) << "emptying the field changes neither";
  EXPECT_EQ(FieldState("pages-range"), 0);
  Cancel();
}

TEST_F(AssignStyleDialogTest, TwoAssignsThenCancelAreUndoneTogether) {
  const Snapshot before = Take(document);
  // Kept next to the snapshot because Cancel must restore the undo history as well as the
  // document; a leftover step would show only here.
  const auto lastStep = model::UndoName(*host, document);
  Open();
  const std::string summaryAtStart = FieldText("summary");
  Set("style", "Alpha");
  AssignPress();
  // The range field is still empty and all pages is chosen, so one press changes all four pages
  // before OK is pressed.
  EXPECT_EQ(PageStyles(document), (std::vector<std::string>(4, "Alpha"))) << "at once";
  const std::string summaryAfterFirst = FieldText("summary");
  EXPECT_NE(summaryAfterFirst, summaryAtStart);
  Set("style", "Beta");
  // Typing the range also moves the choice away from all pages, so the second press reaches pages
  // 2 and 3 only.
  Set("range", "2-3");
  AssignPress();
  EXPECT_EQ(PageStyles(document), (std::vector<std::string>{"Alpha", "Beta", "Beta", "Alpha"}));
  EXPECT_NE(FieldText("summary"), summaryAfterFirst);
  // The sequence stays open between presses; that is what lets Cancel take back both of them.
  EXPECT_TRUE(model::IsSequenceOpen(*host));
  // One host call per press, with the pages and the style of that press.
  auto applied = Calls("ITrapStyleUtils::ApplyStyleToPages");
  ASSERT_EQ(applied.size(), 2u);
  // The list counts from 0 while the range text counts from 1, so "2-3" is pages[1] and pages[2].
  const auto pages = model::Pages(*host, document);
  auto uid = [&](const char* name) { return StyleRef(document, name).GetUID(); };
  EXPECT_EQ(applied[0].args["pages"],
            (std::vector<UID>{pages[0].uid, pages[1].uid, pages[2].uid, pages[3].uid}));
  EXPECT_EQ(applied[0].args["style"], uid("Alpha"));
  EXPECT_EQ(applied[1].args["pages"], (std::vector<UID>{pages[1].uid, pages[2].uid}));
  EXPECT_EQ(applied[1].args["style"], uid("Beta"));

  Cancel();
  EXPECT_FALSE(ui->IsDialogOpen());
  EXPECT_FALSE(model::IsSequenceOpen(*host));
  EXPECT_EQ(Take(document), before);
  EXPECT_EQ(model::UndoName(*host, document), lastStep);
  auto opened = Calls("IDialogCommandSequence::OpenSequence");
  ASSERT_EQ(opened.size(), 1u) << "one sequence for both presses";
  EXPECT_EQ(opened[0].args["kind"], 2);
  // Each press marks a step inside the one sequence, hence two marks for one opening.
  EXPECT_EQ(Calls("IDialogCommandSequence::MarkStep").size(), 2u);
  EXPECT_EQ(Calls("IDialogCommandSequence::AbandonSequence").size(), 1u);
}

TEST_F(AssignStyleDialogTest, TwoAssignsThenOKAreOneStepNamedAfterTheDialog) {
  const Snapshot before = Take(document);
  Open();
  Set("style", "Alpha");
  AssignPress();
  Set("style", "Beta");
  // Page 4 alone gets Beta and the other three keep Alpha from the first press, so the final list
  // shows that OK kept both presses.
  Set("range", "4");
  AssignPress();
  OK();
  EXPECT_FALSE(ui->IsDialogOpen());
  EXPECT_FALSE(model::IsSequenceOpen(*host));
  EXPECT_EQ(PageStyles(document), (std::vector<std::string>{"Alpha", "Alpha", "Alpha", "Beta"}));
  EXPECT_EQ(Calls("IDialogCommandSequence::EndSequence").size(), 1u);
  // The snapshot predates both presses, so a step that covered only the second one would fail
  // here.
  ExpectUndoRestores(document, stepName, before);
}

TEST_F(AssignStyleDialogTest, OKWithoutAssignAssignsNothing) {
  const Snapshot before = Take(document);
  const auto lastStep = model::UndoName(*host, document);
  Open();
  // Moves the choice off the default style, so that an assignment made by OK would change the
  // snapshot.
  Set("style", "Alpha");
  OK();
  EXPECT_FALSE(ui->IsDialogOpen());
  EXPECT_EQ(Take(document), before);
  EXPECT_TRUE(Calls("ITrapStyleUtils::ApplyStyleToPages").empty());
  EXPECT_TRUE(Calls("IDialogCommandSequence::OpenSequence").empty());
  EXPECT_EQ(model::UndoName(*host, document), lastStep);
}

// Each row gives a bad range and the locale its message must appear in. The dialog stays open
// across the rows, so the second one also shows that an earlier refusal does not block a later
// press.
TEST_F(AssignStyleDialogTest, ABadRangeIsRefusedWithoutAssigningOrRebuildingTheSummary) {
  const struct {
    const char* what;
    const char* locale;
    const char* range;
    const char* error;
  } rows[] = {
      {"beyond the pages", "en_US", "9",
       "Value out of range. Please enter pages of this document, such as 1-3, 5."},
      {"not a range", "de_DE", "two",
       "Wert außerhalb des gültigen Bereichs. Bitte geben Sie Seiten dieses Dokuments ein, etwa "
       "1-3, 5."},
  };
  const Snapshot before = Take(document);
  Open();
  Set("style", "Alpha");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Changed while the dialog is open, so the message must follow the locale in force at the
    // press, not the one at opening.
    host->SetLocale(row.locale);
    // Earlier errors stay in the list, so each row expects one more than before: 1 after the first
    // row, 2 after the second.
    const size_t errors = AlertTexts("error").size();
    Set("range", row.range);
    // Read after the range is typed, so that only the press itself could account for a difference.
    const std::string summary = FieldText("summary");
    host->GetJournal().Clear();
    AssignPress();
    auto texts = AlertTexts("error");
    ASSERT_EQ(texts.size(), errors + 1);
    EXPECT_EQ(texts.back(), row.error);
    EXPECT_TRUE(ui->IsDialogOpen());
    EXPECT_TRUE(Calls("ITrapStyleUtils::ApplyStyleToPages").empty());
    EXPECT_EQ(FieldText("summary"), summary);
    EXPECT_EQ(Take(document), before);
  }
  Cancel();
}

TEST_F(AssignStyleDialogTest, WithAllPagesChosenABadRangeTextDoesNotStopAssign) {
  Open();
  Set("style", "Alpha");
  Set("range", "nonsense");
  // Must come after the text is typed, because typing a range chooses the range button.
  Set("pages-all", "");
  AssignPress();
  EXPECT_TRUE(AlertTexts("error").empty());
  EXPECT_EQ(PageStyles(document), (std::vector<std::string>(4, "Alpha")));
  OK();
}

TEST_F(AssignStyleDialogTest, OKWithABadRangeStaysOpenButEndsTheHeldSequence) {
  const Snapshot before = Take(document);
  Open();
  Set("style", "Alpha");
  AssignPress();
  // Page 9 does not exist in a four-page document, and typing it switches from all pages to the
  // range, so OK now has a bad range to refuse.
  Set("range", "9");
  OK();
  EXPECT_TRUE(ui->IsDialogOpen()) << "the range is at fault";
  EXPECT_EQ(AlertTexts("error").back(),
            "Value out of range. Please enter pages of this document, such as 1-3, 5.");
  EXPECT_FALSE(model::IsSequenceOpen(*host)) << "ended all the same";
  // The first press survives as a finished undo step even though the dialog was not closed.
  EXPECT_EQ(model::UndoName(*host, document), stepName);

  // A later press opens a new one.
  Set("style", "Beta");
  Set("range", "1");
  AssignPress();
  EXPECT_TRUE(model::IsSequenceOpen(*host));
  // The count covers the whole test: one opening for the press before OK and one for the press
  // after it.
  EXPECT_EQ(Calls("IDialogCommandSequence::OpenSequence").size(), 2u);
  Cancel();
  // Page 1 was Beta for a moment. It returns to Alpha, not to the default, because the Alpha step
  // had already ended.
  EXPECT_EQ(PageStyles(document), (std::vector<std::string>(4, "Alpha")))
      << "Cancel takes back only the open sequence";
  ExpectUndoRestores(document, stepName, before);
}

// Without the held sequence only its own steps go: each press still validates, assigns (as a
// step of its own) and refreshes the summary.
TEST_F(AssignStyleDialogTest, WithoutTheHeldSequenceEachPressStillValidatesAssignsAndRefreshes) {
  DropFromDialogBoss(IDialogCommandSequence::kDefaultIID);
  Open();
  Set("style", "Alpha");
  Set("range", "9");
  const std::string summary = FieldText("summary");
  AssignPress();
  ASSERT_EQ(AlertTexts("error").size(), 1u);
  EXPECT_EQ(AlertTexts("error").back(),
            "Value out of range. Please enter pages of this document, such as 1-3, 5.");
  EXPECT_EQ(FieldText("summary"), summary);

  Set("range", "2-3");
  AssignPress();
  // Pages 1 and 4 still carry the default style they started with; only the typed range was
  // assigned.
  EXPECT_EQ(PageStyles(document), (std::vector<std::string>{kDefault, "Alpha", "Alpha", kDefault}));
  EXPECT_NE(FieldText("summary"), summary);
  EXPECT_TRUE(Calls("IDialogCommandSequence::OpenSequence").empty());
  // With no sequence to abandon, Cancel only closes the dialog and the assigned pages keep their
  // style.
  Cancel();
  EXPECT_FALSE(model::IsSequenceOpen(*host));
  EXPECT_EQ(PageStyles(document), (std::vector<std::string>{kDefault, "Alpha", "Alpha", kDefault}))
      << "nothing held, nothing to take back";
}

// Without a controller the rows that need one do nothing; typing a range still chooses it.
TEST_F(AssignStyleDialogTest, WithoutTheControllerOnlyTheRowsThatNeedItAreSkipped) {
  DropFromDialogBoss(IDialogController::kDefaultIID);
  const Snapshot before = Take(document);
  Open();
  Set("range", "2");
  // The switch to the range works without the controller, whereas the press below assigns nothing.
  EXPECT_EQ(FieldState("pages-range"), 2);
  AssignPress();
  EXPECT_TRUE(Calls("ITrapStyleUtils::ApplyStyleToPages").empty());
  OK();
  EXPECT_FALSE(ui->IsDialogOpen());
  EXPECT_EQ(Take(document), before);
}

}  // namespace
}  // namespace corvane_test
