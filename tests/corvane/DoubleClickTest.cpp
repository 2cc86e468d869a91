// A double click on the panel list: the edit dialog for one editable style, after the Alt
// assignment to the selected pages, and nothing in every other case.
#include <platform/Regions.h>

#include "PanelFixture.h"

namespace corvane_test {
namespace {

ModifierKeys Keys(bool alt, bool command, bool shift) {
  ModifierKeys keys;
  keys.alt = alt;
  keys.command = command;
  keys.shift = shift;
  return keys;
}

class DoubleClickTest : public PanelTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(KsLiveRegionCount(), 0);
    PanelTest::TearDown();
  }

  void DoubleClick(const std::string& text, ModifierKeys keys = {}) {
    int32 row = RowOf(text);
    ASSERT_GE(row, 0) << text << " is not in the list";
    auto clicked = ui->DoubleClickRow(kList, row, keys);
    ASSERT_TRUE(clicked) << clicked.message;
  }

  // The edit dialog's title when it opened, else empty.
  std::string OpenDialogTitle() {
    auto dialog = ui->Dialog();
    return dialog ? dialog->title : std::string();
  }
};

TEST_F(DoubleClickTest, EditsTheStyleClickedWhenItMayBeEdited) {
  struct Row {
    const char* what;
    std::string style;
    bool opens;
  };
  const Row rows[] = {
      {"a style of the user's", "Beta", true},
      {"the default style", kDefault, true},
      {"the style that means no trapping", kNone, false},
  };
  MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    host->GetJournal().Clear();
    DoubleClick(row.style);
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{row.style});
    auto opened = host->GetJournal().Find("IDialog::Open");
    if (row.opens) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].args["view"], kTrapStyleDialogRsrcID);
      EXPECT_EQ(opened[0].args["owner"], kPanel);
      EXPECT_EQ(OpenDialogTitle(), "Modify Trap Style Options");
      ASSERT_TRUE(ui->PressCancel());
    } else {
      EXPECT_TRUE(opened.empty());
      EXPECT_FALSE(ui->IsDialogOpen());
    }
  }
}

// Where in a row the double click lands, by the row's frame: its icon and its text both edit.
TEST_F(DoubleClickTest, TheIconAndTheTextOfARowBothOpenTheEditDialog) {
  struct Row {
    const char* what;
    QdReal x;  // from the row's left end
    bool opens;
  };
  const QdReal icon = UISubsystem::kRowIconWidth;
  const Row rows[] = {
      {"the icon's middle", icon / 2, true},
      {"the icon's last unit", icon - 1, true},
      {"the text's first unit", icon, true},
  };
  MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto frame = ui->RowFrame(kList, RowOf("Beta"));
    ASSERT_TRUE(frame);
    QdPoint at(frame->left + row.x, (frame->top + frame->bottom) / 2);
    ASSERT_TRUE(ui->ClickAt(kList, at, {}, true));
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Beta"});
    EXPECT_EQ(ui->IsDialogOpen(), row.opens);
    if (ui->IsDialogOpen()) {
      EXPECT_EQ(OpenDialogTitle(), "Modify Trap Style Options");
      ASSERT_TRUE(ui->PressCancel());
    }
  }
}

TEST_F(DoubleClickTest, WithCommandHeldNothingHappens) {
  MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  host->GetJournal().Clear();
  // The click before the double click selects Alpha alone: only the key stops the dialog.
  DoubleClick("Alpha", Keys(false, true, false));
  ASSERT_EQ(SelectedNames(), std::vector<std::string>{"Alpha"});
  EXPECT_FALSE(ui->IsDialogOpen());
  EXPECT_TRUE(host->GetJournal().Find("IDialogManager::CreateNewDialog").empty());
}

TEST_F(DoubleClickTest, BelowTheLastRowNothingHappens) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  Click("Alpha");
  SelectPages(document, "1-2");
  const auto before = PageStyles(document);
  auto last = ui->RowPoint(kList, static_cast<int32>(Rows().size()) - 1);
  ASSERT_TRUE(last);
  // Shift keeps the selection when the click misses the rows, so one editable style stays
  // selected: only the hit test stops the dialog.
  QdPoint below(last->x, last->y + 3 * IPanelRowMode::kNormalRowHeight);
  ASSERT_TRUE(ui->ClickAt(kList, below, Keys(true, false, true), true));
  ASSERT_EQ(SelectedNames(), std::vector<std::string>{"Alpha"});
  EXPECT_FALSE(ui->IsDialogOpen());
  EXPECT_EQ(PageStyles(document), before);
}

TEST_F(DoubleClickTest, WithAltTheSelectedPagesGetTheStyleFirst) {
  struct Row {
    const char* what;
    std::string style;
    bool opens;
  };
  const Row rows[] = {
      {"an editable style: then the edit dialog opens", "Beta", true},
      {"a style that may not be edited: no dialog", kNone, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    IDocument* document = MakeDocument({"Alpha", "Beta"}, 4, row.what);
    ShowPanel();
    Click(row.style);
    SelectPages(document, "2-3");
    const auto before = PageStyles(document);
    host->GetJournal().Clear();
    DoubleClick(row.style, Keys(true, false, false));
    // The click before it assigns as a selection by the user; the double click once more.
    auto applied = host->GetJournal().Find("ITrapStyleUtils::ApplyStyleToPages");
    ASSERT_EQ(applied.size(), 2u);
    const UID style = StyleRef(document, row.style).GetUID();
    const auto pages = model::Pages(*host, document);
    for (const auto& call : applied) {
      EXPECT_EQ(call.args["style"], style);
      EXPECT_EQ(call.args["pages"], (std::vector<UID>{pages[1].uid, pages[2].uid}));
    }
    auto after = before;
    after[1] = after[2] = row.style;
    EXPECT_EQ(PageStyles(document), after);
    EXPECT_EQ(ui->IsDialogOpen(), row.opens);
    if (row.opens) {
      EXPECT_EQ(OpenDialogTitle(), "Modify Trap Style Options");
      ASSERT_TRUE(ui->PressCancel());
    }
    // The assignment stays: it was not part of the dialog.
    EXPECT_EQ(PageStyles(document), after);
    ASSERT_EQ(model::CloseDocument(*host, document), kSuccess);
  }
}

TEST_F(DoubleClickTest, TwoSelectedRowsOpenNothing) {
  IDocument* document = MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  Click("Alpha");
  SelectPages(document, "1");
  const auto before = PageStyles(document);
  // Shift extends the selection from Alpha to Beta on the click before the double click.
  DoubleClick("Beta", Keys(true, false, true));
  ASSERT_EQ(SelectedNames().size(), 2u);
  EXPECT_FALSE(ui->IsDialogOpen());
  EXPECT_EQ(PageStyles(document), before);
}

}  // namespace
}  // namespace corvane_test
