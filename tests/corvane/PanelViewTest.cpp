// The Trap Styles panel's size: within bounds, and its list a whole number of rows high.
#include <cmath>

#include "PanelFixture.h"

namespace corvane_test {
namespace {

class PanelViewTest : public PanelTest {
 protected:
  // The part of the panel that is not list rows: the sizing widget's height.
  void SetFixedHeight(QdReal height) {
    Boss* sizing = ui->FindWidget(kTrapStylePanelSizingWidgetID);
    ASSERT_NE(sizing, nullptr);
    auto view = Query<IControlView>(sizing);
    ASSERT_TRUE(view);
    QdRect frame = view->GetFrame();
    // The top edge stays where it is and the bottom edge moves, so the frame's height becomes
    // exactly the given one.
    view->SetFrame(QdRect(frame.Left(), frame.Top(), frame.Right(), frame.Top() + height));
  }

  void SetSmallRows(bool small) {
    auto rowMode = Query<IPanelRowMode>(ui->PanelBoss(kPanel));
    ASSERT_TRUE(rowMode);
    rowMode->SetSmallRowMode(small ? kTrue : kFalse);
  }

  QdPoint Resize(QdPoint proposed) {
    QdPoint taken;
    auto resized = ui->ResizePanel(kPanel, proposed, &taken);
    EXPECT_TRUE(resized) << resized.message;
    return taken;
  }
};

TEST_F(PanelViewTest, KeepsItsSizeInBoundsAndItsListWholeRowsHigh) {
  MakeDocument({"a"});
  ShowPanel();
  // The height taken is the fixed part plus whole rows of 22, or 16 when small: (500 - 40) / 22
  // gives 20 rows and 40 + 20 * 22 = 480; small rows give 28 and 40 + 28 * 16 = 488. Widths are
  // held between 240 and 4000.
  struct Case {
    const char* what;
    QdReal fixed;
    bool small;
    QdPoint proposed;
    QdPoint taken;
  } cases[] = {
      {"normal rows: 20.9 rows become 20", 40, false, {100, 500}, {240, 480}},
      {"small rows: 28.75 rows become 28", 40, true, {100, 500}, {240, 488}},
      {"too large: clamped, then 134 rows", 40, false, {5000, 5000}, {4000, 2988}},
      {"whole rows already", 40, false, {300, 260}, {300, 260}},
      {"small rows, whole rows already", 40, true, {300, 264}, {300, 264}},
      {"lowest height: one row above the fixed part", 40, false, {240, 10}, {240, 62}},
      {"below the fixed part: no rows, never less", 100, false, {240, 68}, {240, 100}},
      {"below the fixed part with small rows", 90, true, {240, 20}, {240, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fixed part and row mode are set before resizing, because the height taken depends on both.
    SetFixedHeight(c.fixed);
    SetSmallRows(c.small);
    QdPoint taken = Resize(c.proposed);
    EXPECT_EQ(taken.X(), c.taken.X());
    EXPECT_EQ(taken.Y(), c.taken.Y());
  }
}

TEST_F(PanelViewTest, AsShippedTheListTakesWholeRowsInEitherRowMode) {
  ShowPanel();
  Boss* sizing = ui->FindWidget(kTrapStylePanelSizingWidgetID);
  ASSERT_NE(sizing, nullptr);
  // Read from the panel instead of set, so the test follows whatever layout the module brings.
  QdReal fixed = Query<IControlView>(sizing)->GetFrame().Height();
  ASSERT_GT(fixed, 0);
  for (bool small : {false, true}) {
    SCOPED_TRACE(small ? "small rows" : "normal rows");
    SetSmallRows(small);
    QdReal row = small ? IPanelRowMode::kSmallRowHeight : IPanelRowMode::kNormalRowHeight;
    for (QdReal height : {300.0, 301.5, 777.0}) {
      QdPoint taken = Resize({320, height});
      QdReal rows = (taken.Y() - fixed) / row;
      // Together the three checks pin the result: a whole number of rows, no higher than proposed,
      // and with no room left for one more row.
      EXPECT_EQ(rows, std::floor(rows)) << height;
      EXPECT_LE(taken.Y(), height);
      EXPECT_GT(taken.Y() + row, height);
    }
  }
}

}  // namespace
}  // namespace corvane_test
