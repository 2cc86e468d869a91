// The Trap Styles panel's list as a user sees it: which rows it shows, in what order, how it
// follows the front document and the style table, and what it tells the panel.
#include <kestrum/Documents.h>

#include <functional>

#include "PanelFixture.h"
#include "model/ModelIDs.h"

namespace corvane_test {
namespace {

using Texts = std::vector<std::string>;

class PanelListTest : public PanelTest {
 protected:
  // Selects every row in reverse order, changes one style's settings and expects the same
  // styles selected again in the same order: the reselection goes by each row's style, so a
  // row mapped to another style's UID would come back elsewhere or not at all.
  void ExpectRowsMapToTheirStyles(IDocument* document, const std::string& unmoved) {
    Texts rows = Rows();
    Texts reversed(rows.rbegin(), rows.rend());
    SelectInOrder(reversed);
    ASSERT_EQ(SelectedNames(), reversed);
    ChangeSettings(document, unmoved);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(SelectedNames(), reversed);
  }

  // A rebuild ends by having every row it added drawn again, from the list's root.
  void ExpectRedrawnSinceJournalCleared() {
    auto redrawn = host->GetJournal().Find("IListNodeDisplay::RedisplayFromNode");
    ASSERT_FALSE(redrawn.empty());
    EXPECT_EQ(redrawn.back().args["rows"], Rows().size());
    EXPECT_EQ(redrawn.back().args["node"], 0);
    EXPECT_EQ(redrawn.back().args["children"], true);
    host->GetJournal().Clear();
  }

  QdRef<IObserver> ListObserver() { return Query<IObserver>(ListBoss()); }

  // The active context tells its observers that its front-document part changed, as the host
  // does whenever a document comes to the front or goes.
  void TellFrontDocumentChanged(QdIID part = IDocument::kDefaultIID) {
    IActiveContext* context = GetExecutionContextSession()->GetActiveContext();
    ASSERT_NE(context, nullptr);
    auto subject = Query<ISubject>(context);
    ASSERT_TRUE(subject);
    subject->Change(kFrontDocumentChangedMessage, IActiveContext::kDefaultIID, &part);
  }
};

TEST_F(PanelListTest, ShowsFixedStylesInTableOrderThenTheOthersByName) {
  struct Case {
    const char* what;
    std::vector<std::string> table;  // after the two fixed styles, in table order
    Texts rows;
  } cases[] = {
      {"only the fixed styles, not sorted", {}, {kNone, kDefault}},
      {"b, a, c after the fixed x and y", {"b", "a", "c"}, {kNone, kDefault, "a", "b", "c"}},
      {"letters of either case",
       {"Zeta", "alpha", "Beta"},
       {kNone, kDefault, "alpha", "Beta", "Zeta"}},
      {"a user's name that looks like a key is not translated",
       {"kFormatColon", "Heavy"},
       {kNone, kDefault, "Heavy", "kFormatColon"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IDocument* document = MakeDocument(c.table);
    ShowPanel();
    EXPECT_EQ(Rows(), c.rows);
    ASSERT_TRUE(ui->HidePanel(kPanel));
    ASSERT_EQ(model::CloseDocument(*host, document), kSuccess);
  }
}

// A table of given names whose first `fixed` are fixed: shapes the host's own tables never take,
// as they always begin with the same two fixed styles.
class GivenTable final : public CQdUnknown<ITrapStyleTable> {
 public:
  static constexpr ImplementationID kImpl = 0x7E0001;
  static inline std::vector<std::string> names;
  static inline int32 fixed = 0;

  explicit GivenTable(IQdUnknown* boss) : CQdUnknown(boss) {}
  int32 GetStyleCount() const override { return static_cast<int32>(names.size()); }
  int32 GetFixedStyleCount() const override { return fixed; }
  void GetStyleName(int32 index, QdString& name) const override {
    name = InRange(index) ? QdString(names[static_cast<std::size_t>(index)]) : QdString();
    name.SetTranslatable(index < fixed);
  }
  int32 FindStyleByName(const QdString& name) const override {
    auto found = std::find(names.begin(), names.end(), name.GetUTF8String());
    return found == names.end() ? -1 : static_cast<int32>(found - names.begin());
  }
  int32 FindStyleByUID(UID style) const override {
    return InRange(static_cast<int32>(style) - 100) ? static_cast<int32>(style) - 100 : -1;
  }
  UIDRef GetStyleRef(int32 index) const override {
    return InRange(index) ? UIDRef(nullptr, static_cast<UID>(100 + index)) : UIDRef::gNull;
  }
  UIDRef GetDefaultStyleRef() const override { return UIDRef::gNull; }
  QdString GetDefaultStyleName() const override { return {}; }
  QdString MakeUniqueName(const QdString& base) const override { return base; }
  int32 CanEditStyle(int32) const override { return 0; }
  int32 CanDeleteStyle(int32) const override { return 0; }
  ErrorCode CreateStyle(const QdString&, int32, int32, bool16) override { return kFailure; }
  ErrorCode AddStyle(int32, const QdString&) override { return kFailure; }
  ErrorCode ReplaceStyleData(int32, const ITrapStyleData*, int32, bool16, bool16, bool16) override {
    return kFailure;
  }
  UIDList GetUsedStyles(const UIDList& candidates, int32) const override {
    return UIDList(candidates.GetDataBase());
  }
  ErrorCode LoadStylesFrom(const UIDRef&, RangeProgressBar*) override { return kFailure; }

 private:
  static bool InRange(int32 index) {
    return index >= 0 && index < static_cast<int32>(names.size());
  }
};

TEST_F(PanelListTest, OrdersAnyNumberOfFixedStylesBeforeTheSortedOthers) {
  // The application's table, shown while no document is open, becomes the given one.
  ASSERT_EQ(host->Objects().RegisterHostImplementation<GivenTable>(GivenTable::kImpl), kSuccess);
  host->Objects().ExtendBossClass(kestrum::host::kApplicationWorkspaceBoss,
                                  {{ITrapStyleTable::kDefaultIID, GivenTable::kImpl}});
  struct Case {
    const char* what;
    std::vector<std::string> names;
    int32 fixed;
    Texts rows;
  } cases[] = {
      {"none fixed: all sorted", {"b", "a", "c"}, 0, {"a", "b", "c"}},
      {"all fixed: table order", {"y", "x", "w"}, 3, {"y", "x", "w"}},
      {"x and y fixed, then b, a, c", {"x", "y", "b", "a", "c"}, 2, {"x", "y", "a", "b", "c"}},
      {"no styles at all", {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GivenTable::names = c.names;
    GivenTable::fixed = c.fixed;
    ShowPanel();
    EXPECT_EQ(Rows(), c.rows);
    ASSERT_TRUE(ui->HidePanel(kPanel));
  }
}

TEST_F(PanelListTest, ShowsFixedStylesTranslatedAndUserStylesAsTyped) {
  struct Case {
    const char* locale;
    Texts rows;
  };
  const Case cases[] = {
      {"en_US", {"[No Trap Style]", "[Default]", "kFormatColon", "Zart"}},
      {"de_DE", {"[Ohne Überfüllung]", "[Standard]", "kFormatColon", "Zart"}},
      // A user's name looks the same in every locale, the pseudo-locale included.
      {"en_XA", {"[!! [Ñö Ţŕåþ Šţýļé] ···· !!]", "[!! [Ðéƒåûļţ] ··· !!]", "kFormatColon", "Zart"}},
  };
  MakeDocument({"kFormatColon", "Zart"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    host->SetLocale(c.locale);
    ShowPanel();
    EXPECT_EQ(Rows(), c.rows);
    ASSERT_TRUE(ui->HidePanel(kPanel));
  }
}

TEST_F(PanelListTest, RowsMapToTheirStylesAfterEveryRebuild) {
  IDocument* first = MakeDocument({"c", "a", "b"}, 4, "First");
  host->GetJournal().Clear();
  ShowPanel();
  {
    SCOPED_TRACE("shown");
    ExpectRedrawnSinceJournalCleared();
    ExpectRowsMapToTheirStyles(first, "a");
  }
  {
    SCOPED_TRACE("a style added in the middle");
    host->GetJournal().Clear();
    AddStyles(first, {"ab"});
    ExpectRedrawnSinceJournalCleared();
    ExpectRowsMapToTheirStyles(first, "a");
  }
  {
    SCOPED_TRACE("a rename that re-sorts");
    host->GetJournal().Clear();
    Rename(first, "a", "zz");
    ExpectRedrawnSinceJournalCleared();
    ExpectRowsMapToTheirStyles(first, "b");
  }
  {
    SCOPED_TRACE("a deletion");
    host->GetJournal().Clear();
    Delete(first, {"ab"});
    ExpectRedrawnSinceJournalCleared();
    ExpectRowsMapToTheirStyles(first, "b");
  }
  host->GetJournal().Clear();
  IDocument* second = MakeDocument({"q", "p"}, 2, "Second");
  {
    SCOPED_TRACE("another front document");
    ExpectRedrawnSinceJournalCleared();
    EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "p", "q"}));
    ExpectRowsMapToTheirStyles(second, "q");
  }
}

TEST_F(PanelListTest, KeepsTheSelectionByStyleAcrossARenameThatReSorts) {
  IDocument* document = MakeDocument({"a", "b", "c"});
  ShowPanel();
  Click("a");
  panelHeard.changes.clear();

  Rename(document, "a", "zz");

  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "b", "c", "zz"}));
  EXPECT_EQ(SelectedNames(), (Texts{"zz"}));
  // The only selection news is the list's own for the row selected again; the table's change
  // itself is not passed on, the panel's selection being the same styles as before.
  EXPECT_EQ(panelHeard.Count(kListSelectionChangedMessage), 1);
}

TEST_F(PanelListTest, TellsThePanelOfAdditionsAndDeletionsButNotOfOtherChanges) {
  struct Case {
    const char* what;
    Texts selectBefore;
    std::function<void(IDocument*)> change;
    Texts selectedAfter;
    // 1899s the panel hears: the table's own, plus the list's one (told once, at the end of the
    // update) when the refill drops a selection, whether or not the update selects again.
    int selectionNews;
  } cases[] = {
      {"settings changed, nothing selected",
       {},
       [this](IDocument* d) { ChangeSettings(d, "b"); },
       {},
       0},
      {"rename, nothing selected", {}, [this](IDocument* d) { Rename(d, "b", "bb"); }, {}, 0},
      {"addition, nothing selected", {}, [this](IDocument* d) { AddStyles(d, {"aa"}); }, {}, 1},
      {"addition with two selected",
       {"c", "a"},
       [this](IDocument* d) { AddStyles(d, {"ab"}); },
       {"c", "a"},
       2},
      {"deletion of one of two selected",
       {"a", "c"},
       [this](IDocument* d) { Delete(d, {"c"}); },
       {},
       2},
      {"deletion of an unselected style", {"a"}, [this](IDocument* d) { Delete(d, {"b"}); }, {}, 2},
      {"deletion, nothing selected", {}, [this](IDocument* d) { Delete(d, {"b"}); }, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IDocument* document = MakeDocument({"a", "b", "c"});
    ShowPanel();
    SelectInOrder(c.selectBefore);
    panelHeard.changes.clear();

    c.change(document);

    EXPECT_EQ(SelectedNames(), c.selectedAfter);
    EXPECT_EQ(panelHeard.Count(kListSelectionChangedMessage), c.selectionNews);
    ASSERT_TRUE(ui->HidePanel(kPanel));
    ASSERT_EQ(model::CloseDocument(*host, document), kSuccess);
  }
}

TEST_F(PanelListTest, PassesListChangesOnToThePanelUnderTheirOwnIDs) {
  MakeDocument({"a", "b"});
  ShowPanel();
  panelHeard.changes.clear();

  Click("a");
  EXPECT_EQ(panelHeard.Count(kListUserSelectionMessage), 1);

  panelHeard.changes.clear();
  auto listSubject = Query<ISubject>(ListBoss());
  ASSERT_TRUE(listSubject);
  listSubject->Change(kListStateChangedMessage, IListBoxStrings::kDefaultIID, nullptr);
  EXPECT_EQ(panelHeard.changes, std::vector<ClassID>{kListStateChangedMessage});
}

// Refilling the rows is no news. The panel hears of it only when a selection it had is gone,
// so that the Delete button does not stay enabled for rows that no longer exist.
TEST_F(PanelListTest, WhatThePanelHearsWhenTheRowsAreRefilledWithoutBeingSelectedAgain) {
  Texts many;
  for (int i = 0; i < 50; ++i) many.push_back("style " + std::to_string(100 + i));
  const struct {
    const char* what;
    bool frontSwitch;  // else a lazy notification without data
    const char* selected;
    std::vector<ClassID> heard;
  } cases[] = {
      {"front switch, nothing selected", true, nullptr, {}},
      {"front switch, a style selected", true, "style 101", {kListSelectionChangedMessage}},
      {"no data, nothing selected", false, nullptr, {}},
      {"no data, a style selected", false, "style 101", {kListSelectionChangedMessage}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IDocument* back = MakeDocument({"other"}, 4, "Back");
    IDocument* front = MakeDocument(many, 4, "Front");
    ShowPanel();
    ASSERT_EQ(Rows().size(), 52u);
    if (c.selected) Click(c.selected);
    panelHeard.changes.clear();

    if (c.frontSwitch) {
      model::MakeFront(*host, back);
      EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "other"}));
    } else {
      auto observer = ListObserver();
      ASSERT_TRUE(observer);
      // As the host delivers it, so that the list's news waits for the delivery's end.
      host->BeginLazyDelivery();
      observer->LazyUpdate(nullptr, ITrapStyleTable::kDefaultIID, nullptr);
      host->EndLazyDelivery();
      EXPECT_EQ(Rows().size(), 52u);
    }

    EXPECT_TRUE(ui->ListSelection(kList).empty());
    EXPECT_EQ(panelHeard.changes, c.heard);
    ASSERT_TRUE(ui->HidePanel(kPanel));
    ASSERT_EQ(model::CloseDocument(*host, front), kSuccess);
    ASSERT_EQ(model::CloseDocument(*host, back), kSuccess);
  }
}

TEST_F(PanelListTest, FollowsTheFrontDocumentAndWatchesOnlyItsTable) {
  IDocument* first = MakeDocument({"a1", "a2"}, 4, "First");
  IDocument* second = MakeDocument({"b1"}, 4, "Second");
  ShowPanel();
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "b1"}));
  Click("b1");
  panelHeard.changes.clear();

  host->GetJournal().Clear();
  model::MakeFront(*host, first);
  // The old owner's table is let go before the new one is watched.
  std::vector<std::string> watching;
  for (const auto& entry : host->GetJournal().Entries()) {
    if (entry.call != "ISubject::AttachObserver" && entry.call != "ISubject::DetachObserver")
      continue;
    EXPECT_EQ(entry.args["protocol"], ITrapStyleTable::kDefaultIID);
    EXPECT_TRUE(entry.args["changed"]) << entry.call << " of " << entry.args["owner"];
    watching.push_back(entry.call.substr(10, 6) + " " + entry.args["owner"].get<std::string>());
  }
  EXPECT_EQ(watching, (Texts{"Detach Second", "Attach First"}));
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "a1", "a2"}));
  // A new table is a new list: nothing is selected.
  EXPECT_TRUE(ui->ListSelection(kList).empty());

  // The back document's table is no longer watched: its news neither rebuilds nor tells.
  Click("a1");
  panelHeard.changes.clear();
  AddStyles(second, {"b2"});
  Delete(second, {"b1"});
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "a1", "a2"}));
  EXPECT_EQ(SelectedNames(), Texts{"a1"});
  EXPECT_TRUE(panelHeard.changes.empty());
  AddStyles(first, {"a0"});
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "a0", "a1", "a2"}));

  model::MakeFront(*host, second);
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "b2"}));
}

TEST_F(PanelListTest, ShowsTheApplicationsStylesWhenTheLastDocumentCloses) {
  AddStyles(nullptr, {"Application style"});
  IDocument* document = MakeDocument({"Document style"});
  ShowPanel();
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "Document style"}));

  ASSERT_EQ(model::CloseDocument(*host, document), kSuccess);
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "Application style"}));

  // Now the application's table is the one watched.
  AddStyles(nullptr, {"Another"});
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "Another", "Application style"}));

  IDocument* next = MakeDocument({"Next"});
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "Next"}));
  AddStyles(nullptr, {"Not shown"});
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "Next"}));
  ASSERT_EQ(model::CloseDocument(*host, next), kSuccess);
}

TEST_F(PanelListTest, IgnoresTheSameFrontDocumentReportedAgainAndOtherContextParts) {
  MakeDocument({"a", "b"});
  ShowPanel();
  Click("b");
  panelHeard.changes.clear();

  TellFrontDocumentChanged();
  TellFrontDocumentChanged(IControlView::kDefaultIID);

  // No rebuild: the selection stands and the rows were not refilled.
  EXPECT_EQ(SelectedNames(), (Texts{"b"}));
  EXPECT_TRUE(panelHeard.changes.empty());

  // Another part told while the front document has changed unheard: still not a front switch.
  auto contextSubject = Query<ISubject>(GetExecutionContextSession()->GetActiveContext());
  ASSERT_TRUE(contextSubject);
  contextSubject->DetachObserver(ISubject::kRegularAttachment, ListObserver().get(),
                                 IActiveContext::kDefaultIID, IObserver::kDefaultIID);
  MakeDocument({"c"}, 4, "Other");
  contextSubject->AttachObserver(ISubject::kRegularAttachment, ListObserver().get(),
                                 IActiveContext::kDefaultIID, IObserver::kDefaultIID);
  TellFrontDocumentChanged(IControlView::kDefaultIID);
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "a", "b"}));
  TellFrontDocumentChanged();
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "c"}));
}

TEST_F(PanelListTest, RebuildsWithoutReselectingOnALazyNotificationWithoutData) {
  MakeDocument({"a", "b"});
  ShowPanel();
  Click("b");
  panelHeard.changes.clear();
  auto observer = ListObserver();
  ASSERT_TRUE(observer);

  observer->LazyUpdate(nullptr, ITrapStyleTable::kDefaultIID, nullptr);

  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "a", "b"}));
  EXPECT_TRUE(ui->ListSelection(kList).empty());
}

TEST_F(PanelListTest, IgnoresLazyNotificationsWithNoChangesOrOfAnotherProtocol) {
  MakeDocument({"a", "b"});
  ShowPanel();
  Click("b");
  panelHeard.changes.clear();
  auto observer = ListObserver();
  ASSERT_TRUE(observer);

  ListLazyNotificationData nothing;
  ListLazyNotificationData added({1}, {}, {});
  observer->LazyUpdate(nullptr, ITrapStyleTable::kDefaultIID, &nothing);
  observer->LazyUpdate(nullptr, IListBoxStrings::kDefaultIID, &added);

  EXPECT_EQ(SelectedNames(), (Texts{"b"}));
  EXPECT_TRUE(panelHeard.changes.empty());
}

TEST_F(PanelListTest, AssignsTheClickedStyleToTheSelectedPagesOnlyWithAlt) {
  ModifierKeys plain, alt, shiftAlt;
  alt.alt = true;
  shiftAlt.alt = true;
  shiftAlt.shift = true;
  struct RowClick {
    std::string row;
    ModifierKeys keys;
  };
  struct Case {
    const char* what;
    std::string pages;  // selected before the clicks; empty: none
    std::vector<RowClick> clicks;
    std::vector<std::string> pageStyles;
  } cases[] = {
      {"Alt, one style, pages 2 and 3", "2-3", {{"a", alt}}, {kDefault, "a", "a", kDefault}},
      {"no Alt", "2-3", {{"a", plain}}, {kDefault, kDefault, kDefault, kDefault}},
      {"Alt with no page selected", "", {{"a", alt}}, {kDefault, kDefault, kDefault, kDefault}},
      {"Alt while a second style joins the selection",
       "1-4",
       {{"a", plain}, {"b", shiftAlt}},
       {kDefault, kDefault, kDefault, kDefault}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IDocument* document = MakeDocument({"a", "b"});
    ShowPanel();
    if (!c.pages.empty()) SelectPages(document, c.pages);
    panelHeard.changes.clear();
    for (const RowClick& click : c.clicks) Click(click.row, click.keys);
    EXPECT_EQ(PageStyles(document), c.pageStyles);
    // Every click is passed on to the panel as the user's own selection.
    EXPECT_EQ(panelHeard.Count(kListUserSelectionMessage), static_cast<int>(c.clicks.size()));
    ASSERT_TRUE(ui->HidePanel(kPanel));
    ASSERT_EQ(model::CloseDocument(*host, document), kSuccess);
  }
}

TEST_F(PanelListTest, AnAltClickAssignmentIsOneUndoableStep) {
  IDocument* document = MakeDocument({"a"});
  ShowPanel();
  SelectPages(document, "1,3");
  ModifierKeys alt;
  alt.alt = true;
  Click("a", alt);
  ASSERT_EQ(PageStyles(document), (std::vector<std::string>{"a", kDefault, "a", kDefault}));
  ASSERT_TRUE(model::UndoName(*host, document).has_value());

  ASSERT_EQ(model::Undo(*host, document), kSuccess);
  model::DeliverLazyNotifications(*host);
  EXPECT_EQ(PageStyles(document), (std::vector<std::string>(4, kDefault)));
}

TEST_F(PanelListTest, AttachesToNothingWhileTheListIsHidden) {
  IDocument* document = MakeDocument({"a"});
  auto listView = Query<IControlView>(ListBoss());
  ASSERT_TRUE(listView);
  listView->Hide();

  host->GetJournal().Clear();
  ShowPanel();
  EXPECT_TRUE(Rows().empty());
  AddStyles(document, {"b"});
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(panelHeard.changes.empty());
  ASSERT_TRUE(ui->HidePanel(kPanel));
  // Neither attached nor detached: no table was watched, and none is let go.
  EXPECT_TRUE(host->GetJournal().Find("ISubject::AttachObserver").empty());
  EXPECT_TRUE(host->GetJournal().Find("ISubject::DetachObserver").empty());

  listView->Show();
  ShowPanel();
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "a", "b"}));
}

TEST_F(PanelListTest, StopsFollowingTheTableWhileThePanelIsHidden) {
  IDocument* document = MakeDocument({"a"});
  ShowPanel();
  ASSERT_TRUE(ui->HidePanel(kPanel));
  ASSERT_TRUE(ui->HidePanel(kPanel)) << "hiding twice detaches once";
  panelHeard.changes.clear();

  AddStyles(document, {"b"});
  model::MakeFront(*host, MakeDocument({"c"}, 1, "Other"));
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "a"}));
  EXPECT_TRUE(panelHeard.changes.empty());

  ShowPanel();
  EXPECT_EQ(Rows(), (Texts{kNone, kDefault, "c"}));
}

}  // namespace
}  // namespace corvane_test
