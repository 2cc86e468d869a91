// The new/edit/duplicate, delete and load operations called directly, for what no menu item
// reaches: a dialog mode outside the three, a deletion of every row, the session data reader.
#include "StyleDialogFixture.h"
#include "TrapStylePanelUtils.h"

namespace corvane_test {
namespace {

namespace utils = TrapStylePanelUtils;

class StyleOperationsUtilsTest : public StyleDialogTest {};

TEST_F(StyleOperationsUtilsTest, AnUnknownModeOpensTheDialogUntitledAndChangesNothingOnOK) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  const Snapshot before = Take(document);
  const auto lastStep = model::UndoName(*host, document);
  utils::OpenTrapStyleDialog(static_cast<utils::TrapStyleDialogMode>(7));
  ASSERT_TRUE(ui->IsDialogOpen());
  auto titles = Calls("IWindow::SetTitle");
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0].args["title"], "");
  auto mode = Query<ITrapStyleDialogMode>(ui->FrontDialog());
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->GetMode(), 7);
  Set("name", "Gamma");
  OK();
  EXPECT_FALSE(ui->IsDialogOpen());
  EXPECT_EQ(Take(document), before);
  EXPECT_EQ(model::UndoName(*host, document), lastStep);
  EXPECT_FALSE(model::IsSequenceOpen(*host));
}

TEST_F(StyleOperationsUtilsTest, DeletingEveryRowOffersNoReplacementAndDeletesNothing) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  SelectInOrder(Rows());
  const Snapshot before = Take(document);
  utils::DeleteSelectedStyles(kFalse);
  ASSERT_TRUE(ui->IsDialogOpen()) << "pages use [Default]";
  auto replacement = Field("replacement");
  ASSERT_TRUE(replacement);
  EXPECT_TRUE(replacement->items.empty());
  EXPECT_EQ(replacement->selectedIndex, -1);
  auto ok = Field("ok");
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->enabled);
  EXPECT_FALSE(ui->PressOK()) << "there is nothing to confirm";

  // Even driven past the disabled button, the dialog neither reads a missing item nor deletes.
  auto controller = Query<IDialogController>(ui->FrontDialog());
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->ValidateDialog(), kReplacementStyleWidgetID);
  controller->ApplyDialog(kDialogOKWidgetID);
  EXPECT_TRUE(Calls("ITrapStyleUtils::DeleteStyles").empty());
  Cancel();
  EXPECT_EQ(Take(document), before);
}

// Called with nothing selected (no button or item of the panel allows it), nothing is asked of
// the host, whether the user is asked first or not.
TEST_F(StyleOperationsUtilsTest, DeletingWithNothingSelectedCallsNothing) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  const Snapshot before = Take(document);
  for (bool16 ask : {kFalse, kTrue}) {
    SCOPED_TRACE(ask ? "asked" : "not asked");
    host->Answers().alertButtons.push_back(1);
    utils::DeleteSelectedStyles(ask);
    EXPECT_FALSE(ui->IsDialogOpen());
    EXPECT_TRUE(Calls("ITrapStyleUtils::DeleteStyles").empty());
    host->Answers().alertButtons.clear();
  }
  EXPECT_EQ(Take(document), before);
}

TEST_F(StyleOperationsUtilsTest, TheSessionInt32ReaderFallsBackForAnythingButAnInt32) {
  const struct {
    const char* what;
    std::optional<KestrumSessionDataValue> stored;
    int32 expected;
  } rows[] = {
      {"absent", std::nullopt, 42},
      {"int32", KestrumSessionDataValue(int32(7)), 7},
      {"int32 zero", KestrumSessionDataValue(int32(0)), 0},
      {"int16", KestrumSessionDataValue(int16(7)), 42},
      {"text", KestrumSessionDataValue(QdString("7")), 42},
      {"uint64", KestrumSessionDataValue(uint64(7)), 42},
  };
  const int32 fallback = 42;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    KestrumSessionDataManager::GetInstance()->Remove(kSessionDataStyleLoadWatchKey);
    if (row.stored) SetSessionValue(kSessionDataStyleLoadWatchKey, *row.stored);
    EXPECT_EQ(utils::GetSessionInt32(kSessionDataStyleLoadWatchKey, &fallback), row.expected);
  }
  EXPECT_EQ(utils::GetSessionInt32(kSessionDataStyleLoadWatchKey, nullptr), 0)
      << "no default given counts as 0";
}

}  // namespace
}  // namespace corvane_test
