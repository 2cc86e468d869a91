// Deleting styles from the panel menu: the confirmation, deletion at once, and the replacement
// dialog when pages still use a style; undo of each.
#include "StyleDialogFixture.h"

namespace corvane_test {
namespace {

// The tests select rows, queue the answer to the confirmation and only then run the menu action,
// because the alert is answered while that action runs. They then compare the recorded calls, the
// style table and the panel rows with what was expected. Where a deletion goes through, a snapshot
// taken beforehand is what its undo has to bring back.
class DeleteStylesTest : public StyleDialogTest {
 protected:
  // Answers the confirmation with its first button (Yes) or its second (No).
  void Answer(int16 button) { host->Answers().alertButtons.push_back(button); }

  // Any count of calls but one is recorded as a failure without stopping the test, so the guard
  // below returns an empty list instead of reading a call that isn't there.
  std::vector<int32> DeletedIndices() {
    auto deleted = Calls("ITrapStyleUtils::DeleteStyles");
    EXPECT_EQ(deleted.size(), 1u);
    if (deleted.empty() || !deleted[0].args.contains("indices")) return {};
    return deleted[0].args["indices"].get<std::vector<int32>>();
  }

  // This is an index in the style table, not a row number of the list. Ask for it before the
  // deletion, while the name can still be found.
  int32 IndexOf(IDocument* document, const std::string& name) {
    return model::StyleTable(*host, document)->FindStyleByName(QdString(name));
  }
};

TEST_F(DeleteStylesTest, NoDeletesNothing) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  Click("Alpha");
  // Taken after the click, so the comparison at the end covers just the command and its refusal.
  const Snapshot before = Take(document);
  Answer(2);
  RunMenu(kDeleteTrapStyleActionID);
  auto asked = Calls("CAlert::ModalAlert");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].args["text"], "Delete the selected trap styles?");
  EXPECT_EQ(asked[0].args["buttons"], (std::vector<std::string>{"Yes", "No"}));
  EXPECT_TRUE(Calls("ITrapStyleUtils::DeleteStyles").empty());
  EXPECT_FALSE(ui->IsDialogOpen());
  EXPECT_EQ(Take(document), before);
}

TEST_F(DeleteStylesTest, UnusedStylesGoAtOnceInSelectionOrder) {
  IDocument* document = MakeDocument({"Alpha", "Beta", "Gamma"});
  ShowPanel();
  SelectInOrder({"Gamma", "Alpha"});
  const Snapshot before = Take(document);
  // Gamma comes first because it was selected first. With no page using the styles, the deletion
  // call gets the selection as it stands.
  const std::vector<int32> expected{IndexOf(document, "Gamma"), IndexOf(document, "Alpha")};
  Answer(1);
  RunMenu(kDeleteTrapStyleActionID);
  EXPECT_FALSE(ui->IsDialogOpen());
  EXPECT_EQ(DeletedIndices(), expected);
  auto deleted = Calls("ITrapStyleUtils::DeleteStyles");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].args["replace"], kFalse) << "no page uses them: nothing to replace";
  EXPECT_TRUE(deleted[0].args["usage"].is_null());
  EXPECT_TRUE(deleted[0].args["replacement"].is_null());
  EXPECT_EQ(StyleNames(document), (std::vector<std::string>{kNone, kDefault, "Beta"}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{kNone, kDefault, "Beta"}));
  // The step's name is read back rather than spelled out, so the test depends on there being a
  // step that restores the snapshot and not on its wording.
  auto step = model::UndoName(*host, document);
  ASSERT_TRUE(step);
  ExpectUndoRestores(document, *step, before);
}

TEST_F(DeleteStylesTest, ThreeStylesOneInUseWaitForTheReplacementDialog) {
  IDocument* document = MakeDocument({"Alpha", "Beta", "Gamma", "Delta"});
  ShowPanel();
  // Page ranges count from 1 while the vectors count from 0: "2-3" becomes entries 1 and 2 of the
  // page lists below.
  AssignStyle(document, "Beta", "2-3");
  SelectInOrder({"Gamma", "Alpha", "Beta"});
  const Snapshot before = Take(document);
  // Row order, not selection order.
  const std::vector<int32> expected{IndexOf(document, "Alpha"), IndexOf(document, "Beta"),
                                    IndexOf(document, "Gamma")};
  // Copied before the deletion and changed in two entries, so the later comparison also shows that
  // the other pages kept their styles.
  std::vector<std::string> pagesAfter = PageStyles(document);
  pagesAfter[1] = pagesAfter[2] = "Delta";
  Answer(1);
  RunMenu(kDeleteTrapStyleActionID);
  ASSERT_TRUE(ui->IsDialogOpen());
  auto created = Calls("IDialogManager::CreateNewDialog");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].args, DialogArguments(1600));
  auto dialog = ui->Dialog();
  EXPECT_EQ(dialog->view, kDeleteTrapStyleDialogRsrcID);
  EXPECT_EQ(dialog->title, "Delete Trap Styles");
  EXPECT_EQ(dialog->owner, kTrapStylePanelWidgetID);
  EXPECT_EQ(Take(document), before) << "nothing goes before OK";

  auto replacement = Field("replacement");
  ASSERT_TRUE(replacement);
  // The selected styles are left out, so a style about to be deleted can't be chosen to replace
  // itself. Delta is picked below because the preselected first item would not show that the
  // choice is used.
  EXPECT_EQ(replacement->items, (std::vector<std::string>{kNone, kDefault, "Delta"}));
  EXPECT_EQ(replacement->selectedIndex, 0);
  Set("replacement", "Delta");
  OK();
  EXPECT_FALSE(ui->IsDialogOpen());
  EXPECT_EQ(DeletedIndices(), expected);
  auto deleted = Calls("ITrapStyleUtils::DeleteStyles");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].args["replace"], kTrue);
  const auto pages = model::Pages(*host, document);
  EXPECT_EQ(deleted[0].args["usage"], (std::vector<UID>{pages[1].uid, pages[2].uid}))
      << "the pages that used the styles";
  // Delta can still be looked up after the deletion because it is the one user style that was not
  // selected.
  EXPECT_EQ(deleted[0].args["replacement"], StyleRef(document, "Delta").GetUID());
  EXPECT_EQ(StyleNames(document), (std::vector<std::string>{kNone, kDefault, "Delta"}));
  EXPECT_EQ(PageStyles(document), pagesAfter);
  auto step = model::UndoName(*host, document);
  ASSERT_TRUE(step);
  ExpectUndoRestores(document, *step, before);
}

TEST_F(DeleteStylesTest, TheTitleCountsTheSelectedStylesNotTheUsedOnes) {
  IDocument* document = MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  // Alpha is the one style in use in both rounds. The title is singular with Alpha selected and
  // plural with Alpha and Beta selected, so it can't come from the number of used styles.
  // Cancelling the first dialog keeps Alpha for the second round.
  AssignStyle(document, "Alpha", "1");
  Click("Alpha");
  Answer(1);
  RunMenu(kDeleteTrapStyleActionID);
  EXPECT_EQ(Title(), "Delete Trap Style");
  Cancel();
  SelectInOrder({"Alpha", "Beta"});
  Answer(1);
  RunMenu(kDeleteTrapStyleActionID);
  EXPECT_EQ(Title(), "Delete Trap Styles");
  Cancel();
  EXPECT_TRUE(Calls("ITrapStyleUtils::DeleteStyles").empty()) << "Cancel deletes nothing";
  // Four names are the two fixed styles, Alpha and Beta.
  EXPECT_EQ(StyleNames(document).size(), 4u);
}

TEST_F(DeleteStylesTest, TheReplacementDialogListsTheUnselectedRowsInRowOrder) {
  // Rows 0 to 5: the two fixed styles, then A, B, C, D by name; rows 3 and 5 selected, the
  // later row first.
  IDocument* document = MakeDocument({"D", "C", "B", "A"});
  ShowPanel();
  AssignStyle(document, "D", "4");
  ASSERT_EQ(Rows(), (std::vector<std::string>{kNone, kDefault, "A", "B", "C", "D"}));
  SelectInOrder({"D", "B"});
  // B is on row 3 and D on row 5, so B comes first here although D was selected first.
  const std::vector<int32> expected{IndexOf(document, "B"), IndexOf(document, "D")};
  Answer(1);
  RunMenu(kDeleteTrapStyleActionID);
  auto replacement = Field("replacement");
  ASSERT_TRUE(replacement);
  EXPECT_EQ(replacement->items, (std::vector<std::string>{kNone, kDefault, "A", "C"}));
  EXPECT_EQ(replacement->selectedIndex, 0);
  // Nothing is chosen before OK, so item 0 applies and page 4, entry 3 in the list, moves from D
  // to the first row's style.
  OK();
  EXPECT_EQ(DeletedIndices(), expected);
  EXPECT_EQ(Rows(), (std::vector<std::string>{kNone, kDefault, "A", "C"}));
  EXPECT_EQ(PageStyles(document)[3], kNone) << "the first remaining row replaces";
}

TEST_F(DeleteStylesTest, WithoutADocumentTheApplicationsStylesGoAtOnce) {
  // A null document makes the helpers work on the application's own styles. No pages belong to
  // them, so the deletion needs no replacement.
  AddStyles(nullptr, {"Alpha", "Beta"});
  ShowPanel();
  Click("Beta");
  const Snapshot before = Take(nullptr);
  Answer(1);
  RunMenu(kDeleteTrapStyleActionID);
  EXPECT_FALSE(ui->IsDialogOpen());
  EXPECT_EQ(StyleNames(nullptr), (std::vector<std::string>{kNone, kDefault, "Alpha"}));
  auto step = model::UndoName(*host, nullptr);
  ASSERT_TRUE(step);
  ExpectUndoRestores(nullptr, *step, before);
}

}  // namespace
}  // namespace corvane_test
