// The panel menu: which of its items are enabled and checked for a selection, and what each one
// does when the user picks it, through the real module's panel in the running host.
#include <kestrum/Actions.h>
#include <platform/Regions.h>

#include <map>
#include <set>

#include "PanelFixture.h"

namespace corvane_test {
namespace {

using Actions = std::set<ActionID>;

// The complete menu, from which AllBut subtracts. An action added to the menu has to be added here
// too, or the comparisons of the whole menu and of the enabled items fail.
const Actions kAllActions = {kNewTrapStyleActionID,    kDuplicateTrapStyleActionID,
                             kDeleteTrapStyleActionID, kEditTrapStyleActionID,
                             kLoadTrapStylesActionID,  kSelectUnusedTrapStylesActionID,
                             kPanelRowSizeActionID,    kAssignTrapStyleActionID};

// An action list as a host would hand it over, holding other components' actions as well.
class TestActionList final : public IActionStateList {
 public:
  explicit TestActionList(std::vector<std::pair<ActionID, int16>> actions)
      : entries(std::move(actions)) {}
  ~TestActionList() override = default;
  int32 Length() const override { return static_cast<int32>(entries.size()); }
  // A negative index turns into a huge unsigned one, so at() throws for it just as for an index
  // past the end.
  ActionID GetNthAction(int32 index) const override { return entries.at(index).first; }
  int16 GetNthActionState(int32 index) const override { return entries.at(index).second; }
  void SetNthActionState(int32 index, int16 state) override {
    entries.at(index).second = state;
    ++writes;
  }

  std::vector<std::pair<ActionID, int16>> entries;
  // Counts calls, not changes: writing back the value already held still adds one, which comparing
  // the entries alone would miss.
  int writes = 0;
};

// Drives the panel's menu through the host's interface. Items reads the menu, Enabled and Checked
// reduce it to sets of actions that compare directly with an expected set, and Run picks an item
// as the user would.
class MenuTest : public PanelTest {
 protected:
  void TearDown() override {
    // Counted before the base teardown, so a region that only that teardown would release is still
    // reported.
    EXPECT_EQ(KsLiveRegionCount(), 0);
    PanelTest::TearDown();
  }

  std::map<ActionID, kestrum::host::MenuItemInfo> Items() {
    std::map<ActionID, kestrum::host::MenuItemInfo> items;
    // Separators have no action to look up and are left out. Should two items share an action, the
    // later one replaces the earlier in the map.
    for (const auto& item : ui->MenuItems(kPanel))
      if (!item.separator) items[item.action] = item;
    return items;
  }

  Actions Enabled() {
    Actions enabled;
    // The menu is read anew at every call, so the states belong to the selection of that moment.
    for (const auto& [action, item] : Items())
      if (item.enabled) enabled.insert(action);
    return enabled;
  }

  Actions Checked() {
    Actions checked;
    for (const auto& [action, item] : Items())
      if (item.checked) checked.insert(action);
    return checked;
  }

  void Run(ActionID action, ModifierKeys keys = {}) {
    // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
    auto ran = ui->RunMenuItem(kPanel, action, keys);
    ASSERT_TRUE(ran) << ran.message;
  }

  static Actions AllBut(const Actions& left) {
    Actions result;
    for (ActionID action : kAllActions)
      if (!left.count(action)) result.insert(action);
    return result;
  }
};

TEST_F(MenuTest, TheMenuHoldsTheEightActions) {
  MakeDocument({"Alpha"});
  ShowPanel();
  Actions actions;
  for (const auto& [action, item] : Items()) {
    actions.insert(action);
    EXPECT_FALSE(item.text.empty()) << std::hex << action;
  }
  EXPECT_EQ(actions, kAllActions);
}

// Duplicate needs exactly one selected style, and any style will do, even the fixed one that may
// not be edited. Edit needs one style that may be edited. Delete takes several, but a single fixed
// style among them disables it: Alpha with Beta can be deleted, Alpha with the default style
// cannot.
TEST_F(MenuTest, ActionStatesFollowTheSelection) {
  struct Row {
    const char* what;
    std::vector<std::string> selection;
    Actions disabled;
  };
  const Row rows[] = {
      {"no row",
       {},
       {kDuplicateTrapStyleActionID, kDeleteTrapStyleActionID, kEditTrapStyleActionID}},
      {"one style", {"Alpha"}, {}},
      {"two styles", {"Alpha", "Beta"}, {kDuplicateTrapStyleActionID, kEditTrapStyleActionID}},
      {"a style that may not be edited",
       {kNone},
       {kDeleteTrapStyleActionID, kEditTrapStyleActionID}},
      {"a fixed style that may be edited", {kDefault}, {kDeleteTrapStyleActionID}},
      {"a deletable and a fixed style",
       {"Alpha", kDefault},
       {kDuplicateTrapStyleActionID, kDeleteTrapStyleActionID, kEditTrapStyleActionID}},
  };
  MakeDocument({"Alpha", "Beta", "Gamma"});
  ShowPanel();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The selection of the row before would otherwise be added to this one.
    ClearSelection();
    SelectInOrder(row.selection);
    // Confirms that the selection was really made, in this order; without it a wrong selection
    // could pass for a wrong menu state.
    ASSERT_EQ(SelectedNames(), row.selection);
    EXPECT_EQ(Enabled(), AllBut(row.disabled));
    EXPECT_EQ(Checked(), Actions{});
  }
}

TEST_F(MenuTest, WithoutADocumentAssignIsDisabled) {
  ShowPanel();
  // The precondition of the test: the rows now shown come from the application and not from a
  // document.
  ASSERT_EQ(model::FrontDocument(*host), nullptr);
  ASSERT_GE(RowOf(kDefault), 0) << "the application's styles are shown";
  // New, Load, Select Unused and the row size stay enabled, as they need neither a selection nor a
  // document.
  EXPECT_EQ(Enabled(), AllBut({kDuplicateTrapStyleActionID, kDeleteTrapStyleActionID,
                               kEditTrapStyleActionID, kAssignTrapStyleActionID}));
  // One editable fixed style brings back Duplicate and Edit, as it does with a document open.
  // Assign stays disabled, since no selection makes up for the missing document.
  Click(kDefault);
  EXPECT_EQ(Enabled(), AllBut({kDeleteTrapStyleActionID, kAssignTrapStyleActionID}));
}

TEST_F(MenuTest, StatesOfOtherComponentsActionsAreLeftAlone) {
  MakeDocument({"Alpha"});
  ShowPanel();
  constexpr ActionID kForeign = 0x20001;
  // The ids directly beside those of New and Assign catch a range check that reaches one too far
  // at either end.
  constexpr ActionID kJustBelow = kNewTrapStyleActionID - 1;
  constexpr ActionID kJustAbove = kAssignTrapStyleActionID + 1;
  // A bit that the expected enabled state does not contain, so an entry that was overwritten can
  // be told from one left alone.
  constexpr int16 kMarked = 0x40;
  // With nothing selected Delete is not enabled: it keeps what the list held.
  TestActionList list({{kForeign, kMarked},
                       {kJustBelow, kMarked | 1},
                       {kDeleteTrapStyleActionID, kMarked},
                       {kNewTrapStyleActionID, 0},
                       {kJustAbove, 3},
                       {kPanelRowSizeActionID, kMarked}});
  // The component is made and called directly, because the host's own menu could not be given a
  // list with foreign actions in it. The test owns this object and releases it after the call.
  Boss* component = host->Objects().CreateBoss(kTrapStylePanelMenuBoss);
  ASSERT_NE(component, nullptr);
  component->Get<IActionComponent>()->UpdateActionStates(nullptr, &list, SysPoint{}, nullptr);
  component->Release();

  const std::vector<std::pair<ActionID, int16>> expected = {
      {kForeign, kMarked},
      {kJustBelow, kMarked | 1},
      {kDeleteTrapStyleActionID, kMarked},
      {kNewTrapStyleActionID, IActionStateList::kEnabled},
      {kJustAbove, 3},
      {kPanelRowSizeActionID, IActionStateList::kEnabled}};
  // New goes from 0 to enabled, and the row size loses its mark, which shows that the state is
  // replaced and not combined with the old one. The other four entries keep their values.
  EXPECT_EQ(list.entries, expected);
  // One write for New and one for the row size. More would mean that an entry was rewritten with
  // the value it already had.
  EXPECT_EQ(list.writes, 2);
}

// The host rebuilds the rows at the new height, dropping the selection; the switch selects the
// same rows again. The check mark tells the panel's rows from those its saved preferences give.
class RowSizeTest : public MenuTest, public ::testing::WithParamInterface<bool> {};

// Runs for both saved sizes, to show that the check mark means "differs from the preferences" and
// not "small rows". With small rows saved, the first switch gives normal rows and still sets the
// mark.
TEST_P(RowSizeTest, SwitchKeepsTheSelectedRowsAndChecksAgainstThePreferences) {
  const bool savedSmall = GetParam();
  nlohmann::json saved = ui->SavePanelState(kPanel);
  // Guards the index below: the row size is the last of the four saved values.
  ASSERT_EQ(saved.size(), 4u);
  saved[3] = savedSmall;
  // Restored before the panel is shown, so that it opens with the saved row size.
  ASSERT_TRUE(ui->RestorePanelState(kPanel, saved));
  MakeDocument({"Alpha", "Beta", "Gamma", "Delta"});
  ShowPanel();
  ASSERT_EQ(ui->Panel(kPanel)->smallRows, savedSmall);
  EXPECT_EQ(Checked(), Actions{});
  ASSERT_TRUE(ui->ClickRow(kList, 2));
  // With the command key the second click adds to the selection instead of replacing it.
  ModifierKeys command;
  command.command = true;
  ASSERT_TRUE(ui->ClickRow(kList, 5, command));
  // Six rows exist, two fixed and four of the user's. Picking 2 and 5 leaves a gap, so a switch
  // that selected the whole span again, or only one row, would be noticed.
  ASSERT_EQ(ui->ListSelection(kList), (std::vector<int32>{2, 5}));

  Run(kPanelRowSizeActionID);
  EXPECT_EQ(ui->Panel(kPanel)->smallRows, !savedSmall);
  EXPECT_EQ(ui->ListSelection(kList), (std::vector<int32>{2, 5}));
  EXPECT_EQ(Checked(), Actions{kPanelRowSizeActionID});

  // The second switch returns to the saved size, so the check mark has to go, while the selection
  // must survive this rebuild as well.
  Run(kPanelRowSizeActionID);
  EXPECT_EQ(ui->Panel(kPanel)->smallRows, savedSmall);
  EXPECT_EQ(ui->ListSelection(kList), (std::vector<int32>{2, 5}));
  EXPECT_EQ(Checked(), Actions{});
}

INSTANTIATE_TEST_SUITE_P(SavedRows, RowSizeTest, ::testing::Bool(),
                         [](const auto& row) { return row.param ? "Small" : "Normal"; });

// What the switch relies on: without the plug-in selecting again, the host's switch leaves no
// row selected.
TEST_F(MenuTest, TheHostsRowSwitchDropsTheSelection) {
  MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  ASSERT_TRUE(ui->ClickRow(kList, 2));
  // Calls the host's switch directly, past the menu action that would select the rows again.
  Query<IPanelRowMode>(ui->PanelBoss(kPanel))->ToggleRowMode();
  EXPECT_TRUE(ui->ListSelection(kList).empty());
}

TEST_F(MenuTest, StyleDialogsOpenInTheirModes) {
  struct Row {
    ActionID action;
    const char* title;
  };
  const Row rows[] = {{kNewTrapStyleActionID, "New Trap Style"},
                      {kDuplicateTrapStyleActionID, "Duplicate Trap Style"},
                      {kEditTrapStyleActionID, "Modify Trap Style Options"}};
  MakeDocument({"Alpha"});
  ShowPanel();
  // Duplicate and Modify are enabled only with a style selected; New does not need one.
  Click("Alpha");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    // Cleared for each row, so that the single CreateNewDialog call found below belongs to this
    // action.
    host->GetJournal().Clear();
    Run(row.action);
    auto created = host->GetJournal().Find("IDialogManager::CreateNewDialog");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].args, DialogArguments(kTrapStyleDialogRsrcID));
    auto dialog = ui->Dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->view, kTrapStyleDialogRsrcID);
    EXPECT_EQ(dialog->title, row.title);
    EXPECT_EQ(dialog->owner, kPanel);
    // The dialog has to be gone before the next action opens its own.
    ASSERT_TRUE(ui->PressCancel());
    EXPECT_FALSE(ui->IsDialogOpen());
  }
}

TEST_F(MenuTest, DeleteAsksFirst) {
  IDocument* document = MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  Click("Alpha");
  // Answers are queued before the command, because the alert is answered while the command is
  // still running.
  host->Answers().alertButtons.push_back(2);  // No
  Run(kDeleteTrapStyleActionID);
  ASSERT_EQ(host->Answers().alerts.size(), 1u);
  EXPECT_EQ(host->Answers().alerts[0].kind, "modal");
  EXPECT_GE(RowOf("Alpha"), 0);

  host->Answers().alertButtons.push_back(1);  // Yes
  Run(kDeleteTrapStyleActionID);
  // The list of alerts keeps growing: one from the refusal above and one from this run.
  EXPECT_EQ(host->Answers().alerts.size(), 2u);
  EXPECT_EQ(RowOf("Alpha"), -1);
  // Looks in the document's style table as well, since the row alone could vanish from the panel
  // while the style remained.
  EXPECT_EQ(model::StyleTable(*host, document)->FindStyleByName(QdString("Alpha")), -1);
}

TEST_F(MenuTest, SelectUnusedSelectsTheStylesNoPageUses) {
  IDocument* document = MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  auto utils = UtilsBoss::Query<ITrapStyleUtils>();
  UIDList pages(document->GetDocDataBase());
  // Every page gets Beta, which leaves Alpha as the one style of the user's that no page has.
  for (const auto& page : model::Pages(*host, document)) pages.Append(page.uid);
  ASSERT_EQ(utils->ApplyStyleToPages(pages, StyleRef(document, "Beta")), kSuccess);
  // The assignment is made past the menu, so its pending notifications are delivered here before
  // the command looks for unused styles.
  model::DeliverLazyNotifications(*host);

  Run(kSelectUnusedTrapStylesActionID);
  // A set, because the order in which the rows were selected does not matter here.
  std::set<std::string> selected;
  for (const std::string& name : SelectedNames()) selected.insert(name);
  // The fixed styles count as used, whatever the pages have.
  EXPECT_EQ(selected, (std::set<std::string>{"Alpha"}));
}

TEST_F(MenuTest, LoadAsksForAFile) {
  MakeDocument({"Alpha"});
  ShowPanel();
  // The dialog is cancelled, so the test sees that it was asked for without loading anything.
  host->Answers().fileChoices.push_back(std::nullopt);
  host->GetJournal().Clear();
  Run(kLoadTrapStylesActionID);
  auto asked = host->GetJournal().Find("IOpenFileDialog::DoDialog");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].args["title"], "Load Trap Styles");
  // The queued answer was used up, so the dialog did run and was not merely created.
  EXPECT_TRUE(host->Answers().fileChoices.empty());
  EXPECT_EQ(Rows(), (std::vector<std::string>{kNone, kDefault, "Alpha"}));
}

TEST_F(MenuTest, AssignOpensItsDialogOwnedByThePanel) {
  MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  host->GetJournal().Clear();
  Run(kAssignTrapStyleActionID);

  auto created = host->GetJournal().Find("IDialogManager::CreateNewDialog");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].args, DialogArguments(1500));
  auto dialog = ui->Dialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->view, kAssignTrapStyleDialogRsrcID);
  EXPECT_EQ(dialog->owner, kPanel);
  // Its list is filled from the panel's rows.
  Boss* styles = ui->FindDialogField(std::to_string(kAssignStyleListWidgetID));
  ASSERT_NE(styles, nullptr);
  // The list repeats the panel's rows in the same order, the fixed styles included.
  EXPECT_EQ(ui->DescribeWidget(styles).items, Rows());
}

TEST_F(MenuTest, AssignWithoutThePanelOpensTheDialogWithNoStyles) {
  MakeDocument({"Alpha", "Beta"});
  // A host that has let go of its panels but still builds the module's dialogs.
  ui->Shutdown();
  ASSERT_EQ(ui->PanelBoss(kPanel), nullptr);
  const nlohmann::json& resources = host->PlugIns().front()->resources;
  // Only the views are registered again: enough to build the dialog, while the panel stays away.
  auto added = ui->AddResources(kCorvanePluginID, {{"views", resources.at("views")}});
  ASSERT_TRUE(added) << added.message;

  Boss* component = host->Objects().CreateBoss(kTrapStylePanelMenuBoss);
  ASSERT_NE(component, nullptr);
  host->GetJournal().Clear();
  // Called on the component itself, since Run goes through the panel's menu and there is no panel
  // now.
  component->Get<IActionComponent>()->DoAction(nullptr, kAssignTrapStyleActionID, SysPoint{},
                                               nullptr);
  // Released before the dialog is looked at, so the dialog must not depend on the component that
  // opened it.
  component->Release();

  auto dialog = ui->Dialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->view, kAssignTrapStyleDialogRsrcID);
  // With no panel to own it, the dialog opens without an owner instead of not opening.
  EXPECT_EQ(dialog->owner, kInvalidWidgetID);
  Boss* styles = ui->FindDialogField(std::to_string(kAssignStyleListWidgetID));
  ASSERT_NE(styles, nullptr);
  EXPECT_TRUE(ui->DescribeWidget(styles).items.empty());
  // Assign finds no style to give: nothing changes, and the dialog still closes.
  ASSERT_TRUE(ui->PressDialogButton(std::to_string(kAssignButtonWidgetID)));
  ASSERT_TRUE(ui->PressCancel());
  EXPECT_FALSE(ui->IsDialogOpen());
}

TEST_F(MenuTest, TheDialogIsBuiltForTheInterfacesLocale) {
  MakeDocument({"Alpha"});
  ShowPanel();
  // Changed after the panel was shown in the earlier locale, so the dialog has to take the locale
  // in force when it is created.
  host->SetLocale("de_DE");
  host->GetJournal().Clear();
  Run(kAssignTrapStyleActionID);
  auto created = host->GetJournal().Find("IDialogManager::CreateNewDialog");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].args["locale"], "de_DE");
  host->SetLocale("en_US");
}

}  // namespace
}  // namespace corvane_test
