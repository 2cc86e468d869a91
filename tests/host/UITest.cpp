// The UI subsystem's mechanisms on the real host, with bosses, implementations and view
// resources of the tests' own.
#include <gtest/gtest.h>
#include <kestrum/Actions.h>
#include <kestrum/Dialogs.h>
#include <kestrum/DragDrop.h>
#include <kestrum/HostBosses.h>
#include <kestrum/HostIDs.h>
#include <kestrum/LocalText.h>
#include <kestrum/Session.h>
#include <platform/Regions.h>

#include <algorithm>

#include "StandardHost.h"
#include "fixtures/UITestPlugIn.h"
#include "model/ModelApi.h"
#include "ui/UISubsystem.h"

using namespace kestrum::host;
using namespace ui_test_plugin;

namespace {

// Gives each test a host of its own with the test plug-in loaded. The plug-in's parts write what
// happens to them into the journal, and most helpers here either drive the UI or read that journal
// back.
class UITest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = CreateStandardHost();
    // Recording starts before the plug-in is added, so whatever happens from then on is in the
    // journal; a test that counts entries of one step clears it first.
    host->GetJournal().SetRecording(true);
    ui = host->Find<UISubsystem>();
    ASSERT_NE(ui, nullptr);
    UIResult added = AddTestPlugIn(*host, *ui);
    ASSERT_TRUE(added) << added.message;
    // The number of live regions is noted here and compared once the host is gone, which catches a
    // region nobody deleted.
    regionsBefore = KsLiveRegionCount();
  }

  // The order matters: the references still held are counted while the host and its object model
  // exist, the regions after the host is destroyed and has given up its own.
  void TearDown() override {
    EXPECT_EQ(Ledger::Outstanding(host->Objects()), 0) << Ledger::Describe(host->Objects());
    host.reset();
    EXPECT_EQ(KsLiveRegionCount(), regionsBefore);
  }

  Boss* Widget(WidgetID id) const { return ui->FindWidget(id); }

  // Appends to whatever the list holds and does not clear it first. The rows are numbered from 0,
  // as the list's own indices are.
  void FillList(int32 rows) {
    auto strings = Query<IListBoxStrings>(Widget(kList));
    for (int32 i = 0; i < rows; ++i)
      strings->AddString(QdString("row " + std::to_string(i)), IListBoxStrings::kEnd, kTrue,
                         kFalse);
  }

  // The change IDs the test observers heard from a widget, in order.
  std::vector<ClassID> Heard(WidgetID widget, QdIID protocol) const {
    std::vector<ClassID> changes;
    // Goes through the whole journal since it was last cleared and keeps the entries that match
    // both widget and protocol, since one widget can be observed under several protocols.
    for (const JournalEntry& entry : host->GetJournal().Find("test.Update"))
      if (entry.args["widget"] == widget && entry.args["protocol"] == protocol)
        changes.push_back(entry.args["change"]);
    return changes;
  }

  // Gives the widgets of one journaled call in the order the calls came. The entries asked for
  // must carry a "widget" argument.
  std::vector<WidgetID> Calls(const std::string& call) const {
    std::vector<WidgetID> widgets;
    for (const JournalEntry& entry : host->GetJournal().Find(call))
      widgets.push_back(entry.args["widget"]);
    return widgets;
  }

  // Creates the dialog from view 2000 of the test plug-in and opens it with the test panel as its
  // owner. Returns null after a recorded failure, so callers assert on the result before they use
  // it.
  IDialog* OpenTestDialog() {
    auto application = Adopt(host->Session()->QueryApplication());
    auto manager = Query<IDialogManager>(application);
    EXPECT_TRUE(manager);
    // A fatal gtest assertion returns without a value and so cannot stand in a function that
    // returns one; hence the check and the return by hand.
    if (!manager) return nullptr;
    IDialog* dialog = manager->CreateNewDialog(
        ResourceSpec(WLocaleSetting::GetLocale(), kTestPlugIn, kViewRsrcType, 2000, kTrue),
        IDialog::kMovableModal, 1, kTrue, kFalse);
    EXPECT_NE(dialog, nullptr);
    if (dialog) dialog->Open(ui->PanelBoss(kPanel)->Get<IControlView>(), kTrue);
    return dialog;
  }

  // Alerts pile up over the test and the last one counts. Without one the text is empty, which
  // avoids reading the back of an empty list.
  std::string LastAlert() const {
    const auto& alerts = host->Answers().alerts;
    return alerts.empty() ? std::string() : alerts.back().text;
  }

  std::unique_ptr<Host> host;
  // Borrowed from the host and not released here; it must not be used once the host is reset.
  UISubsystem* ui = nullptr;
  int32_t regionsBefore = 0;
};

TEST_F(UITest, BuildsThePanelAndFindsItsWidgets) {
  auto info = ui->Panel(kPanel);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "Test Panel");
  EXPECT_EQ(info->list, kList);
  EXPECT_FALSE(info->shown);
  // The size the panel starts with; the resizing tests count their differences from it.
  EXPECT_EQ(info->size, QdPoint(260, 268));

  auto panels = UtilsBoss::Query<IPanelUtils>();
  auto panel = Adopt(panels->QueryPanelByWidgetID(kPanel));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panels->GetPanelListWidgetID(kPanel, kFalse), kList);
  // An ID that no panel has gives null and no error.
  EXPECT_EQ(panels->QueryPanelByWidgetID(0x1234), nullptr);
  // Length counts the direct children, the list and the group of buttons, and not the buttons
  // inside the group.
  EXPECT_EQ(panel->Length(), 2);
  // The panel counts itself; a button sits two levels down.
  EXPECT_EQ(IdOf(panel->FindWidget(kPanel, 0)), kPanel);
  // The second argument limits how many levels are searched: 0 reaches the panel itself, 1 its
  // children, and without a limit the button inside the group is found.
  EXPECT_EQ(panel->FindWidget(kDropButton, 1), nullptr);
  EXPECT_EQ(IdOf(panel->FindWidget(kDropButton)), kDropButton);

  // From a button: up to the panel and down to the list.
  auto widgets = UtilsBoss::Query<IWidgetUtils>();
  auto list = QdRef<IListBoxController>::AdoptUnknown(
      widgets->QueryWidgetInterface(Widget(kPlainButton), kList, IListBoxController::kDefaultIID));
  EXPECT_TRUE(list);
  auto parentMode = QdRef<IPanelRowMode>::AdoptUnknown(
      Query<IWidgetParent>(Widget(kList))->QueryParentFor(IPanelRowMode::kDefaultIID));
  EXPECT_TRUE(parentMode);

  // Window pixels of a nested widget: its frame moved by its group's.
  SysRect box = Widget(kDropButton)->Get<IControlView>()->GetBBox();
  // The group starts at 240 in the window and the button 4 below that, which makes its top 244;
  // the box is 20 wide and 20 high.
  EXPECT_EQ(std::vector<int32>({box.left, box.top, box.right, box.bottom}),
            std::vector<int32>({30, 244, 50, 264}));
}

TEST_F(UITest, ShowingAttachesInTreeOrderAndHidingDetachesInReverse) {
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  EXPECT_TRUE(ui->Panel(kPanel)->shown);
  EXPECT_TRUE(Widget(kList)->Get<IControlView>()->IsVisible());
  // The parent is attached before its children. The drop button is missing because it keeps no
  // journal of being attached.
  EXPECT_EQ(Calls("test.AutoAttach"), std::vector<WidgetID>({kPanel, kList, kPlainButton}));
  ASSERT_TRUE(ui->HidePanel(kPanel));
  EXPECT_EQ(Calls("test.AutoDetach"), std::vector<WidgetID>({kPlainButton, kList, kPanel}));
  // Asked plainly, a widget is visible when its parents are too. With kFalse it answers for
  // itself, and hiding the panel has not touched the list's own state.
  EXPECT_FALSE(Widget(kList)->Get<IControlView>()->IsVisible());
  EXPECT_TRUE(Widget(kList)->Get<IControlView>()->IsVisible(kFalse));
}

TEST_F(UITest, SelectionKeepsItsOrderAndTellsOnlyWhenAsked) {
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  FillList(4);
  auto list = Query<IListBoxController>(Widget(kList));
  // The last argument says whether observers are told; the selection changes either way.
  list->Select(2, kTrue, kTrue);
  list->Select(0, kTrue, kTrue);
  list->Select(0, kTrue, kTrue);  // already selected: no change, nothing told
  list->Select(3, kTrue, kFalse);
  list->Deselect(2, kTrue, kTrue);
  std::vector<int32> selected;
  list->GetSelected(selected);
  // The order is that of selecting, 2, 0, 3, from which 2 was taken out again.
  EXPECT_EQ(selected, std::vector<int32>({0, 3}));
  // Three messages: for selecting 2, for selecting 0 the first time, and for deselecting 2. The
  // repeated selection and the silent one of row 3 add none.
  EXPECT_EQ(Heard(kList, IListBoxStrings::kDefaultIID),
            std::vector<ClassID>(3, kListSelectionChangedMessage));
}

TEST_F(UITest, ClicksSelectAsTheKeysSay) {
  struct Click {
    int32 row;
    ModifierKeys keys;
  };
  // Going by the names given here, the second flag is command and the third is shift.
  const ModifierKeys plain, shift{false, false, true}, command{false, true, false};
  // The expected rows stand in the order of selection, not sorted: a shift click upwards from 3 to
  // 1 gives 3, 2, 1. A second shift click measures again from the first plain click: after 2,
  // shift 4 and shift 0 the range runs from 2 to 0 and drops 3 and 4.
  struct Case {
    const char* name;
    std::vector<Click> clicks;
    std::vector<int32> selected;
  } cases[] = {
      {"plain", {{1, plain}}, {1}},
      {"plain replaces", {{4, plain}, {0, plain}}, {0}},
      {"shift down", {{1, plain}, {3, shift}}, {1, 2, 3}},
      {"shift up", {{3, plain}, {1, shift}}, {3, 2, 1}},
      {"shift again from the anchor", {{2, plain}, {4, shift}, {0, shift}}, {2, 1, 0}},
      {"command adds", {{1, plain}, {3, command}}, {1, 3}},
      {"command removes", {{1, plain}, {3, command}, {1, command}}, {3}},
  };
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  FillList(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The journal is cleared for each case, the selection is not; it need not be, as each case
    // opens with a plain click, which replaces whatever was selected.
    host->GetJournal().Clear();
    for (const Click& click : c.clicks) ASSERT_TRUE(ui->ClickRow(kList, click.row, click.keys));
    EXPECT_EQ(ui->ListSelection(kList), c.selected);
    // One message for each click, and it is the one for a user's selection, distinct from the
    // message a selection made by code sends.
    EXPECT_EQ(Heard(kList, IListBoxStrings::kDefaultIID),
              std::vector<ClassID>(c.clicks.size(), kListUserSelectionMessage));
    // The keys are held for the click alone. Left down, they would change what the next click
    // means.
    EXPECT_FALSE(host->Keys().shift || host->Keys().command);
  }
}

TEST_F(UITest, HitTestsRowsAtBothHeights) {
  // The list's frame starts at (10, 20) in the window; rows go down from there.
  struct Case {
    // Rows are 22 high, or 16 in small mode. With three rows the last one ends at 20 + 66 = 86 in
    // normal mode: 85 still hits row 2, 87 the background. A point outside the list's frame has no
    // part at all, which is something other than the background below the rows.
    bool small;
    QdPoint at;
    int32 row;
    int16 part;
  } cases[] = {
      {false, {40, 25}, 0, IListBoxController::kRowTextPart},
      {false, {15, 25}, 0, IListBoxController::kRowIconPart},
      {false, {40, 20 + 22 + 1}, 1, IListBoxController::kRowTextPart},
      {false, {40, 20 + 3 * 22 - 1}, 2, IListBoxController::kRowTextPart},
      {false, {40, 20 + 3 * 22 + 1}, -1, IListBoxController::kBackgroundPart},
      {false, {5, 25}, -1, IListBoxController::kNoPart},
      {true, {40, 20 + 16 + 1}, 1, IListBoxController::kRowTextPart},
      {true, {12, 20 + 2 * 16 + 15}, 2, IListBoxController::kRowIconPart},
      {true, {40, 20 + 3 * 16 + 1}, -1, IListBoxController::kBackgroundPart},
      {true, {40, 300}, -1, IListBoxController::kNoPart},
  };
  FillList(3);
  auto list = Query<IListBoxController>(Widget(kList));
  auto mode = Query<IPanelRowMode>(ui->PanelBoss(kPanel));
  EXPECT_FALSE(mode->GetReferenceRowMode());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.small ? "small " : "normal ") << c.at.x << "," << c.at.y);
    // The same list answers for both heights: the mode is kept by the panel, and the hit test must
    // look it up each time.
    mode->SetSmallRowMode(c.small);
    // Starts at a value that is no expected part, so an output left unwritten shows up.
    int16 part = -1;
    EXPECT_EQ(list->HitTestPoint(c.at, &part), c.row);
    EXPECT_EQ(part, c.part);
  }
  // A click lands on the row drawn at the current height.
  mode->SetSmallRowMode(kTrue);
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  // At y = 55 the point is 35 below the top of the list: row 2 at a height of 16, but row 1 at 22.
  // So a click that ignored the mode would select the wrong row.
  ASSERT_TRUE(ui->ClickAt(kList, QdPoint(40, 20 + 2 * 16 + 3)));
  EXPECT_EQ(ui->ListSelection(kList), std::vector<int32>({2}));
}

TEST_F(UITest, ResizingAsksThePanelViewAndItsStateRoundTrips) {
  QdPoint taken;
  // The width 100 is raised to the least the panel allows, and the height is cut to whole rows: 28
  // + 21 * 22 = 490, since one more row would need 512.
  ASSERT_TRUE(ui->ResizePanel(kPanel, QdPoint(100, 500), &taken));
  EXPECT_EQ(taken, QdPoint(240, 490));  // 28 + 21 rows of 22
  EXPECT_EQ(ui->Panel(kPanel)->size, taken);
  // Small rows are switched on before saving, so the saved state differs from the panel's first
  // one in size and in mode.
  Query<IPanelRowMode>(ui->PanelBoss(kPanel))->ToggleRowMode();
  nlohmann::json saved = ui->SavePanelState(kPanel);

  // Mode and size are both changed away from the saved state; otherwise the restore could do
  // nothing and still pass.
  Query<IPanelRowMode>(ui->PanelBoss(kPanel))->ToggleRowMode();
  ASSERT_TRUE(ui->ResizePanel(kPanel, QdPoint(300, 300)));
  ASSERT_TRUE(ui->RestorePanelState(kPanel, saved));
  // The size comes back as it was saved and is not fitted again to the small rows, of which 490 -
  // 28 is no whole number.
  EXPECT_EQ(ui->Panel(kPanel)->size, QdPoint(240, 490));
  EXPECT_TRUE(ui->Panel(kPanel)->smallRows);
}

TEST_F(UITest, ResizingMovesAndStretchesTheWidgetsAsTheyAreBound) {
  QdPoint taken;
  // 400 is not a height of whole rows: 28 + 16 * 22 = 380 is the nearest one below.
  ASSERT_TRUE(ui->ResizePanel(kPanel, QdPoint(300, 400), &taken));
  ASSERT_EQ(taken, QdPoint(300, 380));  // 40 wider, 112 higher
  struct Case {
    WidgetID widget;
    QdRect frame;  // in the window
  } cases[] = {
      {kList, {10, 20, 290, 352}},        // stretched both ways
      {kButtons, {0, 352, 300, 380}},     // wider, moved down with the bottom
      {kPlainButton, {4, 356, 24, 376}},  // keeps its place in its group
      {kDropButton, {70, 356, 90, 376}},  // keeps its distance from the group's right side
  };
  // The descriptions are a copy made after the resize, with frames in window coordinates, so the
  // group's own move is already in the buttons' numbers.
  std::vector<FieldInfo> widgets = ui->PanelWidgets(kPanel);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.widget);
    auto found = std::find_if(widgets.begin(), widgets.end(),
                              [&](const FieldInfo& w) { return w.id == c.widget; });
    ASSERT_NE(found, widgets.end());
    EXPECT_EQ(std::vector<QdReal>(
                  {found->frame.left, found->frame.top, found->frame.right, found->frame.bottom}),
              std::vector<QdReal>({c.frame.left, c.frame.top, c.frame.right, c.frame.bottom}));
  }
  // The list is now 332 high, and 332 / 22 leaves 15 whole rows; the rest of a row does not count.
  EXPECT_EQ(ui->List(kList)->shownRows, 15);
  // The same proposal asked again is only an answer.
  EXPECT_EQ(ui->ProposePanelSize(kPanel, QdPoint(0, 0)), QdPoint(240, 50));
  // Proposing does not resize. The answer to (0, 0) was the smallest size, 240 wide and 28 + 22
  // high, with room for one row.
  EXPECT_EQ(ui->Panel(kPanel)->size, taken);
  auto drop = std::find_if(widgets.begin(), widgets.end(),
                           [](const FieldInfo& w) { return w.id == kDropButton; });
  // The shortcut keys belong to the widget's description, together with the ID of its parent.
  EXPECT_EQ(drop->keys, std::vector<std::string>({"Delete"}));
  EXPECT_EQ(drop->parent, kButtons);
}

TEST_F(UITest, AScrolledListHitsAndClicksTheRowsItShows) {
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  FillList(30);  // the frame shows 10 rows of 22
  // Each step scrolls, clicks or both, and then expects a first row. Row 25 comes into view as the
  // last of ten, so the first is 25 - 9 = 16. Row 3 lies above the frame and becomes the first
  // itself. 1000 is held to 30 - 10 = 20, and -5 to 0.
  struct Step {
    const char* what;
    std::optional<int32> scrollTo;
    std::optional<int32> click;
    int32 firstRow;
  } steps[] = {
      {"a row out of sight is scrolled into view and clicked", std::nullopt, 25, 16},
      {"a row in sight is clicked where it is", std::nullopt, 20, 16},
      {"a row above is scrolled to the top", std::nullopt, 3, 3},
      {"scrolling stops at the last full frame", 1000, std::nullopt, 20},
      {"and at the top", -5, std::nullopt, 0},
  };
  // The steps build on each other: row 20 is in sight without scrolling because the step before
  // left rows 16 to 25 in the frame.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.scrollTo) {
      ASSERT_TRUE(ui->ScrollList(kList, *step.scrollTo));
    }
    if (step.click) {
      ASSERT_TRUE(ui->ClickRow(kList, *step.click));
      EXPECT_EQ(ui->ListSelection(kList), std::vector<int32>({*step.click}));
    }
    auto info = ui->List(kList);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->firstRow, step.firstRow);
    // The top row drawn is the one hit there.
    int16 part = 0;
    // The point is 5 pixels below the top of the list, inside the first row drawn, so the hit test
    // must add the scroll position.
    EXPECT_EQ(Query<IListBoxController>(Widget(kList))->HitTestPoint(QdPoint(40, 25), &part),
              step.firstRow);
    // The row just below the frame has no point in the window; callers must check before they use
    // one.
    EXPECT_FALSE(ui->RowPoint(kList, step.firstRow + 10));
  }
  // A rebuild keeps the scroll position as far as the rows allow.
  ASSERT_TRUE(ui->ScrollList(kList, 12));
  auto strings = Query<IListBoxStrings>(Widget(kList));
  // The version lets a reader notice that the rows were rebuilt, even if count and position look
  // the same afterwards.
  uint64 before = ui->List(kList)->rowsVersion;
  strings->Clear(kTrue, kFalse);
  // With no rows the first one can only be 0, yet the wish for 12 is kept and takes effect again
  // once the list is refilled.
  EXPECT_EQ(ui->List(kList)->firstRow, 0);
  FillList(30);
  EXPECT_EQ(ui->List(kList)->firstRow, 12);
  EXPECT_GT(ui->List(kList)->rowsVersion, before);
}

TEST_F(UITest, ADragInStepsAsksEachTargetItEnters) {
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  FillList(3);
  // A drag carries the selected rows, so row 1 is selected first; the cases neither change that
  // nor repeat it.
  ASSERT_TRUE(ui->ClickRow(kList, 1));
  struct Case {
    const char* what;
    // The targets are entered one after the other within a single drag. In the second case the
    // last step leaves the good target, so the drop finds nothing beneath it.
    std::vector<WidgetID> over;  // kInvalidWidgetID: over nothing
    bool drop;
    bool accepted;
    int drops;
  } cases[] = {
      {"dropped on the target that takes it", {kPlainButton, kDropButton}, true, true, 1},
      {"moved off before the drop", {kDropButton, kInvalidWidgetID}, true, false, 0},
      {"cancelled over the target", {kDropButton}, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host->GetJournal().Clear();
    // The point can be read directly because row 1 is in sight.
    ASSERT_TRUE(ui->BeginDrag(kList, *ui->RowPoint(kList, 1)));
    EXPECT_TRUE(ui->IsDragging());
    for (WidgetID target : c.over)
      EXPECT_EQ(ui->DragOver(target), target == kDropButton) << std::hex << target;
    bool accepted = false;
    if (c.drop)
      accepted = ui->Drop().accepted;
    else
      ui->CancelDrag();
    EXPECT_FALSE(ui->IsDragging());
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(host->GetJournal().Find("test.Drop").size(), static_cast<size_t>(c.drops));
    // Every target entered was left again.
    EXPECT_EQ(Calls("IDragDropTarget::DoDragEnter"), Calls("IDragDropTarget::DoDragLeave"));
    auto end = host->GetJournal().Find("DragDrop::End");
    // The end is journaled once for each drag, cancelled ones included, and says whether the drop
    // was taken.
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].args["accepted"], c.accepted);
  }
  // A press on a row not selected starts no drag.
  EXPECT_FALSE(ui->BeginDrag(kList, *ui->RowPoint(kList, 2)));
  EXPECT_FALSE(ui->IsDragging());
}

TEST_F(UITest, MenuItemsTakeTheirStatesFromTheComponent) {
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  FillList(2);
  // The list is a copy of the states at this moment. Nothing is selected yet, which is why the
  // third item is disabled; it has to be asked for again after the click.
  auto items = ui->MenuItems(kPanel);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text, "Always");
  EXPECT_TRUE(items[0].enabled);
  EXPECT_TRUE(items[1].separator);
  EXPECT_FALSE(items[2].enabled);
  EXPECT_TRUE(items[3].enabled && items[3].checked);

  // Running a disabled item is refused with its text in the message, and the component's action
  // must not be called.
  UIResult refused = ui->RunMenuItem(kPanel, kSelectionAction);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.message, "the menu item is disabled: With Selection");
  ASSERT_TRUE(ui->ClickRow(kList, 1));
  EXPECT_TRUE(ui->MenuItems(kPanel)[2].enabled);
  ASSERT_TRUE(ui->RunMenuItem(kPanel, kSelectionAction));
  auto runs = host->GetJournal().Find("test.DoAction");
  // One run, that of the second attempt; the refused one would make it two.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args["action"], kSelectionAction);
}

TEST_F(UITest, NumberFieldsFormatAndParse) {
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  IDialog* dialog = OpenTestDialog();
  ASSERT_NE(dialog, nullptr);
  auto controller = Query<IDialogController>(dialog);
  // The cases build on each other. The unit may be left out or written in capitals, and blanks
  // around the text do not matter. A text that is no number, or one outside 0 to 10, sets the flag
  // and gives back the last good value: "abc" still reads as 4.5, and an empty text after "0.25"
  // reads as 0.25.
  struct Case {
    const char* typed;
    QdReal value;
    bool outOfRange;
  } cases[] = {
      {"3", 3, false},   {"3pt", 3, false},    {" 4.5 PT ", 4.5, false}, {"abc", 4.5, true},
      {"12", 4.5, true}, {"-1 pt", 4.5, true}, {"0.25", 0.25, false},    {"", 0.25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(ui->SetDialogField("width", c.typed));
    bool16 outOfRange = kFalse;
    EXPECT_EQ(controller->GetTextValue(kWidthField, nullptr, &outOfRange), c.value);
    EXPECT_EQ(outOfRange != 0, c.outOfRange);
  }
  // The text shows at most two decimals and drops zeros at the end: 0.126 becomes 0.13. What
  // rounds to zero loses its minus sign.
  struct Shown {
    QdReal value;
    const char* text;
  } shown[] = {{1.5, "1.5 pt"}, {2, "2 pt"}, {0.126, "0.13 pt"}, {-0.001, "0 pt"}, {12, "12 pt"}};
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.text);
    controller->SetTextValue(kWidthField, s.value);
    EXPECT_EQ(controller->GetTextControlData(kWidthField).GetUTF8String(), s.text);
    // Text left as shown gives back the very value, also one outside the range.
    bool16 outOfRange = kTrue;
    // The rounding stays in the text: reading gives 0.126 back and not 0.13. Also 12, beyond the
    // range, passes unflagged as long as the text is the one the code put there.
    EXPECT_EQ(controller->GetTextValue(kWidthField, nullptr, &outOfRange), s.value);
    EXPECT_FALSE(outOfRange);
  }
  // What counts is the text: typed over and then put back, it still means the value shown.
  controller->SetTextValue(kWidthField, 0.126);
  ASSERT_TRUE(ui->SetDialogField("width", "1"));
  EXPECT_EQ(controller->GetTextValue(kWidthField), 1);
  ASSERT_TRUE(ui->SetDialogField("width", "0.13 pt"));
  // The field compares the text with the one it put there; as they match again, it answers with
  // the exact 0.126 and does not parse 0.13.
  EXPECT_EQ(controller->GetTextValue(kWidthField), 0.126);
  ASSERT_TRUE(ui->PressCancel());
}

TEST_F(UITest, PageRangesNamePagesOfTheFrontDocument) {
  std::string error;
  // The front document has five pages, so 9 in the cases below names none of them.
  IDocument* document = model::CreateDocument(*host, "pages", {{"", 1, 5}}, true, &error);
  ASSERT_NE(document, nullptr) << error;
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  ASSERT_NE(OpenTestDialog(), nullptr);
  auto range = Query<IPageRangeControlData>(ui->FindDialogField("pages"));
  ASSERT_TRUE(range);
  auto pages = Query<IPageList>(document);
  // The user counts pages from 1, the indices start at 0: "2-4" gives 1, 2, 3. The order typed is
  // kept, so "5,1" gives the last page first. A page that does not exist and a word are both
  // faults, and then no page is named.
  struct Case {
    const char* text;
    std::vector<int32> indices;
    bool invalid;
  } cases[] = {{"2", {1}, false},
               {"2-4", {1, 2, 3}, false},
               {"5,1", {4, 0}, false},
               {"9", {}, true},
               {"two", {}, true},
               // An empty field names no page without being wrong: the caller must tell.
               {"", {}, false},
               {"  ", {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The field takes any text; a fault is found when the range is read, not when it is typed.
    ASSERT_TRUE(ui->SetDialogField("pages", c.text));
    // A fresh list for each case, bound to the document's database, so no page of the case before
    // can count.
    UIDList found(document->GetDocDataBase());
    int32 failed = 0;
    range->GetPageUIDs(found, &failed);
    EXPECT_EQ(failed != 0, c.invalid);
    std::vector<UID> expected;
    // The expected pages are named by their UIDs, as the field answers with UIDs and not with
    // indices.
    for (int32 index : c.indices) expected.push_back(pages->GetNthPageUID(index));
    EXPECT_EQ(found.UIDs(), expected);
  }
  ASSERT_TRUE(ui->PressCancel());
}

TEST_F(UITest, ADialogLivesFromOpenToOK) {
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  IDialog* dialog = OpenTestDialog();
  ASSERT_NE(dialog, nullptr);
  auto created = host->GetJournal().Find("IDialogManager::CreateNewDialog");
  // The arguments checked below are those of the resource spec: the view's ID, its plug-in and the
  // locale it was asked for in.
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].args["id"], 2000);
  EXPECT_EQ(created[0].args["plugIn"], kTestPlugIn);
  EXPECT_EQ(created[0].args["kind"], IDialog::kMovableModal);
  EXPECT_EQ(created[0].args["locale"], "en_US");

  ASSERT_TRUE(ui->Dialog());
  EXPECT_EQ(ui->Dialog()->title, "Test Dialog");
  EXPECT_EQ(ui->Dialog()->owner, kPanel);
  // The dialog's panel is a view on the same boss as the dialog itself, not a child of it.
  EXPECT_EQ(dialog->GetDialogPanel(), Boss::From(dialog)->Get<IControlView>());
  // The controller has filled the fields.
  auto fields = ui->DialogFields();
  // Looks a field up by name in the snapshot taken above. The name must exist, since the result is
  // read without a check; changes made later do not show in it.
  auto field = [&](const std::string& name) {
    return *std::find_if(fields.begin(), fields.end(),
                         [&](const FieldInfo& f) { return f.name == name; });
  };
  EXPECT_EQ(field("name").text, "first");
  EXPECT_EQ(field("width").text, "2.5 pt");
  EXPECT_EQ(field("flag").state, ITriStateControlData::kSelected);
  EXPECT_EQ(field("join").items, std::vector<std::string>({"kMiter", "kRound"}));

  // Only the dialog takes input.
  FillList(1);
  UIResult refused = ui->ClickRow(kList, 0);
  // The click fails with the dialog's title in the message, and the list under it stays out of
  // reach until the dialog closes.
  EXPECT_EQ(refused.message, "a dialog is open: Test Dialog");
  EXPECT_EQ(ui->RunMenuItem(kPanel, kAlwaysAction).message, "a dialog is open: Test Dialog");

  // Validation keeps it open while a field is at fault.
  ASSERT_TRUE(ui->SetDialogField("width", "lots"));
  // Pressing OK succeeds as a press even though validation then keeps the dialog open; whether it
  // closed has to be asked separately.
  ASSERT_TRUE(ui->PressOK());
  EXPECT_TRUE(dialog->IsOpen());
  EXPECT_EQ(LastAlert(), "please enter a number from 0 pt to 10 pt.");
  EXPECT_EQ(host->Answers().alerts.back().kind, "warning");
  // The width is put right and the name emptied, so the next press gets past the number and stops
  // at the second check.
  ASSERT_TRUE(ui->SetDialogField("width", "7"));
  ASSERT_TRUE(ui->SetDialogField("name", ""));
  ASSERT_TRUE(ui->PressOK());
  EXPECT_TRUE(dialog->IsOpen());
  EXPECT_EQ(LastAlert(), "A name is needed.");
  // Neither of the two failed presses has applied anything.
  EXPECT_TRUE(host->GetJournal().Find("test.Apply").empty());

  ASSERT_TRUE(ui->SetDialogField("name", "second"));
  // An empty text clears a check box, which was on when the dialog opened; the applied entry below
  // shows it unselected.
  ASSERT_TRUE(ui->SetDialogField("flag", ""));
  ASSERT_TRUE(ui->SetDialogField("join", "kRound"));
  ASSERT_TRUE(ui->PressOK());
  auto applied = host->GetJournal().Find("test.Apply");
  // Applied once, with the values typed last and with OK as the widget that caused it.
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].args["widget"], kDialogOKWidgetID);
  EXPECT_EQ(applied[0].args["name"], "second");
  EXPECT_EQ(applied[0].args["width"], 7);
  EXPECT_EQ(applied[0].args["flag"], ITriStateControlData::kUnselected);
  EXPECT_FALSE(ui->IsDialogOpen());
  // With the dialog closed, the same click that was refused before goes through.
  EXPECT_TRUE(ui->ClickRow(kList, 0));
}

TEST_F(UITest, CancelClosesWithoutApplying) {
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  ASSERT_NE(OpenTestDialog(), nullptr);
  // The text at fault is left in the field on purpose: Cancel must close without validating it,
  // where OK would stay open with an alert.
  ASSERT_TRUE(ui->SetDialogField("width", "not a number"));
  ASSERT_TRUE(ui->PressCancel());
  EXPECT_FALSE(ui->IsDialogOpen());
  // The controller is told of the cancel once, and applying is never reached.
  EXPECT_EQ(host->GetJournal().Find("test.Cancel").size(), 1u);
  EXPECT_TRUE(host->GetJournal().Find("test.Apply").empty());
}

// Only the dialog's own abandon takes the presses back: a sequence it leaves open is ended as it
// stands when the dialog goes, whichever button closed it.
TEST_F(UITest, TheHeldSequenceLeftOpenIsKeptWhenTheDialogGoes) {
  // Both rows expect the two held styles to stay. They differ in who ends the sequence: the dialog
  // on OK, or the host after a Cancel that left it open.
  struct Case {
    const char* name;
    bool ok;
    std::size_t stylesAfter;
    std::size_t leftOpen;
  } cases[] = {{"OK ends it itself", true, 2, 0}, {"Cancel forgets to abandon", false, 2, 1}};
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  // Counted once before the loop; the undo at the end of each case must bring the table back to
  // this number for the next one.
  std::size_t before = model::Styles(*host, nullptr).size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(OpenTestDialog(), nullptr);
    ASSERT_TRUE(ui->PressDialogButton("hold"));
    ASSERT_TRUE(ui->PressDialogButton("hold"));
    EXPECT_TRUE(model::IsSequenceOpen(*host));
    // The presses take effect at once, one style each, while the sequence is still open.
    EXPECT_EQ(model::Styles(*host, nullptr).size(), before + 2);
    ASSERT_TRUE(c.ok ? ui->PressOK() : ui->PressCancel());
    EXPECT_FALSE(model::IsSequenceOpen(*host));
    EXPECT_EQ(model::Styles(*host, nullptr).size(), before + c.stylesAfter);
    // The host notes a sequence it had to end itself, so a dialog that forgets to is found in the
    // journal.
    EXPECT_EQ(host->GetJournal().Find("UI::SequenceLeftOpen").size(), c.leftOpen);
    EXPECT_EQ(model::UndoName(*host, nullptr), std::optional<std::string>("Held Step"));
    // One undo takes back both presses, because they were held in one sequence under one name.
    ASSERT_EQ(model::Undo(*host, nullptr), kSuccess);
    EXPECT_EQ(model::Styles(*host, nullptr).size(), before);
    // The next case counts its own entries, so the note of this one must not stay.
    host->GetJournal().Clear();
  }
}

TEST_F(UITest, DragsAreAcceptedOrRefused) {
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  FillList(3);

  // With no row selected the drag does not even start: the result itself fails, in contrast to the
  // refused drop at the end, where the drag runs and the target says no.
  DragResult nothing = ui->DragSelection(kList, kDropButton);
  EXPECT_FALSE(nothing.result);
  EXPECT_EQ(nothing.result.message, "nothing to drag from 0x7E02");

  ASSERT_TRUE(ui->ClickRow(kList, 1));
  // The second flag is the command key, so row 2 joins row 1 and both are dragged.
  ASSERT_TRUE(ui->ClickRow(kList, 2, {false, true, false}));
  host->GetJournal().Clear();
  DragResult dropped = ui->DragSelection(kList, kDropButton);
  ASSERT_TRUE(dropped.result) << dropped.result.message;
  EXPECT_TRUE(dropped.accepted);
  std::vector<std::string> steps;
  for (const JournalEntry& entry : host->GetJournal().Entries()) steps.push_back(entry.call);
  // This compares the whole journal of the drag, so any further journaled call on the way changes
  // the list. The source promises its data before a target is entered, the target is asked about
  // the types before the drop, and it is left even after it took the drop.
  EXPECT_EQ(steps, std::vector<std::string>(
                       {"DragDrop::Start", "IDragDropController::QueryFlavorHandler",
                        "IDragDropController::SetSourceHandler", "IDragDropController::AddDragItem",
                        "IQdDataObject::PromiseFlavor", "IDragDropTarget::DoDragEnter",
                        "IDragDropTarget::CouldAcceptTypes", "IDragDropTarget::DoDragWithin",
                        "IDragDropTarget::ProcessDragDropCommand", "test.Drop",
                        "IDragDropTarget::DoDragLeave", "DragDrop::End"}));
  // A drop does not touch the selection of the list it came from.
  EXPECT_EQ(ui->ListSelection(kList), std::vector<int32>({1, 2}));

  // The plain button keeps the host's refusal.
  host->GetJournal().Clear();
  DragResult refused = ui->DragSelection(kList, kPlainButton);
  ASSERT_TRUE(refused.result);
  // The drag went through, hence the good result above; it is the drop that was not taken.
  EXPECT_FALSE(refused.accepted);
  EXPECT_TRUE(host->GetJournal().Find("test.Drop").empty());
}

TEST_F(UITest, ADragReportsTheOperationTheTargetUnderItNames) {
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  FillList(3);
  ASSERT_TRUE(ui->ClickRow(kList, 1));
  // The answer 1 stands for the operation the widget declares, or a copy if it declares none.
  // Other known answers win over the declaration: 3 is a move, 4 a delete. An unknown value such
  // as 77 falls back to a copy, and 0 refuses whatever the widget declares.
  struct Case {
    const char* what;
    WidgetID target;
    int32 answered;  // after the flavor answer, by an accepting target
    int32 operation;
  } cases[] = {
      {"the usual 1 on a widget that declares nothing is a copy", kDropButton, 1,
       DragDrop::kCopyDropOperation},
      {"the usual 1 on a widget that declares delete", kDeleteDropButton, 1,
       DragDrop::kDeleteDropOperation},
      {"an operation the target names wins over the declared", kDeleteDropButton, 3,
       DragDrop::kMoveDropOperation},
      {"named by a target whose widget declares nothing", kDropButton, 4,
       DragDrop::kDeleteDropOperation},
      {"a value nobody knows is a copy", kDropButton, 77, DragDrop::kCopyDropOperation},
      {"a refusal is no operation, whatever is declared", kDeleteDropButton, 0,
       DragDrop::kNoDropOperation},
      {"a widget that takes no drops", kPlainButton, 1, DragDrop::kNoDropOperation},
      {"over nothing", kInvalidWidgetID, 1, DragDrop::kNoDropOperation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets the answer of the test's target for this row; it must be in place before the drag
    // enters the target.
    SetTargetCursor(c.answered);
    ASSERT_TRUE(ui->BeginDrag(kList, *ui->RowPoint(kList, 1)));
    // DragOver says whether the target accepts, and that must agree with an operation being named.
    EXPECT_EQ(ui->DragOver(c.target), c.operation != DragDrop::kNoDropOperation);
    EXPECT_EQ(ui->DragOperation(), c.operation);
    // Moved off the target, the operation goes with it.
    ui->DragOver(kInvalidWidgetID);
    EXPECT_EQ(ui->DragOperation(), DragDrop::kNoDropOperation);
    // The target is entered once more so that the cancel happens over it: then it is the cancel,
    // and not the leaving, that must clear the operation.
    ui->DragOver(c.target);
    ui->CancelDrag();
    EXPECT_EQ(ui->DragOperation(), DragDrop::kNoDropOperation);
  }
}

TEST_F(UITest, ADragWithoutAHandlerCarriesNothingAndIsRefused) {
  // Defines the handler's boss again without any interfaces of its own, so the source finds
  // nothing that could supply data. This has to happen before the drag creates the handler.
  host->Objects().DefineBossClass({kTestHandlerBoss, kDataExchangeHandlerBoss, "no flavor", {}});
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  FillList(1);
  ASSERT_TRUE(ui->ClickRow(kList, 0));
  DragResult drag = ui->DragSelection(kList, kDropButton);
  // The drag itself runs to its end and reports no failure; with nothing to offer, the drop is
  // refused.
  ASSERT_TRUE(drag.result);
  EXPECT_FALSE(drag.accepted);
  auto end = host->GetJournal().Find("DragDrop::End");
  ASSERT_EQ(end.size(), 1u);
  // No item was ever added to the drag, which tells this refusal from one where the target did not
  // like the data.
  EXPECT_EQ(end[0].args["items"], 0);
}

TEST_F(UITest, RedrawsAreJournaledWithTheirRegion) {
  auto* view = Widget(kDropButton)->Get<IControlView>();
  SysRect box = view->GetBBox();
  // The region covers the button's box in window pixels, the same numbers the journal must show
  // below.
  HRGN region = CreateRectRgn(box.left, box.top, box.right, box.bottom);
  view->ForceRedraw(region, kTrue);
  // The region belongs to the test, which deletes it after the call. The journal is read later, so
  // it must hold the numbers and not the handle.
  DeleteObject(region);
  auto redraws = host->GetJournal().Find("IControlView::ForceRedraw");
  ASSERT_EQ(redraws.size(), 1u);
  EXPECT_EQ(redraws[0].args["widget"], kDropButton);
  EXPECT_EQ(redraws[0].args["region"], nlohmann::json({30, 244, 50, 264}));
  EXPECT_EQ(redraws[0].args["immediate"], true);
}

TEST_F(UITest, ADisabledButtonRefusesItsPress) {
  ASSERT_TRUE(ui->ShowPanel(kPanel));
  ASSERT_TRUE(ui->PressButton(kPlainButton));
  // Down, the press, up: as a real button tells it.
  EXPECT_EQ(Heard(kPlainButton, ITriStateControlData::kDefaultIID),
            std::vector<ClassID>({kTrueStateMessage, kButtonPressedMessage, kFalseStateMessage}));
  // The group is disabled, not the button: a widget counts as disabled as soon as a parent is.
  Widget(kButtons)->Get<IControlView>()->Disable();
  UIResult refused = ui->PressButton(kPlainButton);
  EXPECT_FALSE(refused);
  // The message names the button by its label, here a key for which the test plug-in has no
  // translation.
  EXPECT_EQ(refused.message, "the button is disabled: kPlainLabel");
}

// Radio buttons named GROUP-CHOICE carry both parts in their description; a name without a dash,
// or with one at either end, stands alone, and other kinds carry none.
TEST_F(UITest, RadioButtonsNamedGroupChoiceCarryTheirGroupAndChoice) {
  // A plug-in ID of its own, so these views can be added and removed without touching those of the
  // test plug-in.
  constexpr PluginID kViews = 0x7F00;
  // The split is made at the first dash: "join-miter-bevel" belongs to the group "join" and its
  // choice is "miter-bevel". A dash at the very start or end would leave one part empty, so
  // neither part is set.
  const struct {
    const char* kind;
    const char* name;
    WidgetKind described;
    const char* group;
    const char* choice;
  } cases[] = {
      {"radio", "pages-all", WidgetKind::kRadio, "pages", "all"},
      {"radio", "join-miter-bevel", WidgetKind::kRadio, "join", "miter-bevel"},
      {"radio", "-all", WidgetKind::kRadio, "", ""},
      {"radio", "pages-", WidgetKind::kRadio, "", ""},
      {"radio", "alone", WidgetKind::kRadio, "", ""},
      {"checkbox", "pages-all", WidgetKind::kCheckBox, "", ""},
      {"button", "pages-all", WidgetKind::kButton, "", ""},
  };
  nlohmann::json children = nlohmann::json::array();
  // The position in the table gives each widget its ID, 0x7F10 + i, and its place 30 pixels below
  // the one before. The second loop finds the widgets again by the same sum.
  for (size_t i = 0; i < std::size(cases); ++i)
    children.push_back({{"kind", cases[i].kind},
                        {"id", 0x7F10 + i},
                        {"name", cases[i].name},
                        {"frame", {10, 10 + 30 * i, 200, 30 + 30 * i}}});
  nlohmann::json view = {
      {"id", 3000}, {"kind", "panel"}, {"frame", {0, 0, 220, 240}}, {"children", children}};
  ASSERT_TRUE(ui->AddResources(kViews, {{"views", {view}}}));
  Boss* top = ui->BuildView(kViews, 3000);
  ASSERT_NE(top, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string(cases[i].kind) + " " + cases[i].name);
    FieldInfo field =
        ui->DescribeWidget(UISubsystem::FindWidgetIn(top, static_cast<WidgetID>(0x7F10 + i)));
    EXPECT_EQ(field.name, cases[i].name);
    EXPECT_EQ(field.kind, cases[i].described);
    EXPECT_EQ(field.group, cases[i].group);
    EXPECT_EQ(field.choice, cases[i].choice);
  }
  // BuildView handed out a reference that the test has to give back, or the count of outstanding
  // ones at the end would not be zero. The view goes before the resources it was built from.
  top->Release();
  ui->RemoveResources(kViews);
}

}  // namespace

TEST_F(UITest, AWidgetsIconIsTheSVGItsModuleNamesAndAWrongOneIsNamed) {
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'/>";
  // Builds the resources of a small plug-in: one group with one button. A null for either argument
  // leaves that entry out altogether.
  auto module = [&](nlohmann::json icon, nlohmann::json icons) {
    nlohmann::json button = {{"kind", "button"},
                             {"id", 0x7701},
                             {"name", "go"},
                             {"frame", {0, 0, 20, 20}},
                             {"label", "Go"}};
    if (!icon.is_null()) button["icon"] = icon;
    nlohmann::json resources = {
        {"views",
         {{{"id", 7700}, {"kind", "group"}, {"frame", {0, 0, 40, 40}}, {"children", {button}}}}}};
    if (!icons.is_null()) resources["icons"] = icons;
    return resources;
  };
  struct Case {
    const char* what;
    nlohmann::json icon, icons;
    // The refusal is compared as a whole. In the last case there are two faults, joined by a
    // semicolon: the text is not SVG and is dropped, and so the widget's icon is no longer to be
    // found.
    std::string refusal;  // empty: taken
  } cases[] = {
      {"named and given", "go", {{"go", svg}}, ""},
      {"named, not given", "stop", {{"go", svg}}, "widget \"go\": no icon \"stop\" in \"icons\""},
      {"not a name", 3, {{"go", svg}}, "widget \"go\": \"icon\" is not the name of an icon"},
      {"not SVG",
       "go",
       {{"go", "a picture"}},
       "icon \"go\" is not an SVG text; widget \"go\": no icon \"go\" in \"icons\""},
  };
  PluginID plugIn = 0x7700;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UIResult added = ui->AddResources(plugIn, module(c.icon, c.icons));
    EXPECT_EQ(added ? std::string() : added.message, c.refusal);
    // The cases share one plug-in ID, so the resources are taken away again, after a refused
    // attempt as well.
    ui->RemoveResources(plugIn);
  }
  // The panel's own buttons carry no icon: the description stays empty for them.
  for (const auto& field : ui->PanelWidgets(kPanel)) EXPECT_EQ(field.icon, "");
}

// What a plug-in gets from the host's ILocalTextUtils: its translation in the locale, the values
// where that language's text puts them, each value taken as it stands.
TEST_F(UITest, FillsValuesIntoTranslatedTextsInEachLanguagesOrder) {
  // The two languages name the values in opposite order, so filling them in as they come would
  // show in the German text.
  host->AddStrings("en_US", "kMoved", "^1 moved to ^2.");
  host->AddStrings("de_DE", "kMoved", "Nach ^2 verschoben: ^1.");
  QdString typed("^1 left");
  // Text as a user would type it: marked as not translatable, it is not looked up as a key, but
  // its parameter is still filled.
  typed.SetTranslatable(kFalse);
  // The en_XA row has no text of its own here: the English one is dressed in accents and padding,
  // and the values are put in unchanged. In the row with "^2" as a value, filling the parameters
  // one after the other over the same text would replace that value by "x".
  struct Case {
    const char* locale;
    QdString text;
    std::vector<std::string> values;
    std::string shown;
  } cases[] = {
      {"en_US", QdString("kMoved"), {"Heavy", "Proof"}, "Heavy moved to Proof."},
      {"de_DE", QdString("kMoved"), {"Heavy", "Proof"}, "Nach Proof verschoben: Heavy."},
      {"en_XA", QdString("kMoved"), {"Heavy", "Proof"}, "[!! Heavy ṁöṽéð ţö Proof. ··· !!]"},
      // A value is never read as a parameter; a parameter with no value stays.
      {"en_US", QdString("kMoved"), {"^2", "x"}, "^2 moved to x."},
      {"en_US", QdString("kMoved"), {"Heavy"}, "Heavy moved to ^2."},
      {"en_US", QdString("kMoved"), {}, "^1 moved to ^2."},
      // A key no table holds shows as the key; a text not to translate is used as it is.
      {"de_DE", QdString("kNowhere"), {"1"}, "kNowhere"},
      {"de_DE", typed, {"3"}, "3 left"},
  };
  auto utils = UtilsBoss::Query<ILocalTextUtils>();
  ASSERT_TRUE(utils);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.text.GetUTF8String());
    // SetLocale answers with an error text, which is empty when the locale was taken.
    ASSERT_EQ(host->SetLocale(c.locale), "");
    // The views point into the case's own strings, which outlive the call.
    std::vector<std::string_view> values(c.values.begin(), c.values.end());
    QdString filled = utils->FillIn(c.text, values.data(), static_cast<int32>(values.size()));
    EXPECT_EQ(filled.GetUTF8String(), c.shown);
    // Shown as filled in: not translated a second time.
    EXPECT_EQ(filled.GetDisplayString(), c.shown);
  }
  ASSERT_EQ(host->SetLocale("de_DE"), "");
  // The helper takes the values directly and of mixed string types, and puts them in the same
  // order as the interface does.
  EXPECT_EQ(FillInLocalText(QdString("kMoved"), "Heavy", std::string("Proof")).GetUTF8String(),
            "Nach Proof verschoben: Heavy.");
  // Without values the translation is still looked up and its parameters are left standing.
  EXPECT_EQ(FillInLocalText(QdString("kMoved")).GetUTF8String(), "Nach ^2 verschoben: ^1.");
}
