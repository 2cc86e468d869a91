// The change counters a view redraws by, through the real host with the module loaded: what a
// user does moves the counters of what it changed and leaves every other one where it was, undo
// and redo included, and the pages a restyle named are told without walking the document.
#include <functional>
#include <map>
#include <set>

#include "PanelFixture.h"

namespace corvane_test {
namespace {

using kestrum::host::DocumentVersions;
using kestrum::host::PanelInfo;
using kestrum::host::SessionVersions;

class ChangeCountersTest : public PanelTest {
 protected:
  // Every counter a view of these documents and of the panel would keep, by name.
  std::map<std::string, uint64> Counters() const {
    std::map<std::string, uint64> counters;
    for (const auto& [prefix, document] : {std::pair{"A.", a}, std::pair{"B.", b}}) {
      DocumentVersions v = model::VersionsOf(*host, document);
      counters[std::string(prefix) + "pages"] = v.pages;
      counters[std::string(prefix) + "pageStyles"] = v.pageStyles;
      counters[std::string(prefix) + "pageSelection"] = v.pageSelection;
      counters[std::string(prefix) + "styles"] = v.styles;
      counters[std::string(prefix) + "styleNames"] = v.styleNames;
    }
    SessionVersions session = model::SessionVersionsOf(*host);
    counters["documents"] = session.documents;
    counters["front"] = session.front;
    counters["labels"] = session.labels;
    std::optional<PanelInfo> panel = ui->Panel(kPanel);
    counters["panel.rows"] = panel->rowsVersion;
    counters["panel.selection"] = panel->selectionVersion;
    counters["panel.size"] = panel->sizeVersion;
    counters["panel.shown"] = panel->shownVersion;
    return counters;
  }

  void RunMenu(ActionID action) {
    auto ran = ui->RunMenuItem(kPanel, action);
    ASSERT_TRUE(ran) << ran.message;
  }

  IDocument* a = nullptr;
  IDocument* b = nullptr;
};

TEST_F(ChangeCountersTest, EachActionMovesTheCountersOfWhatItChangedOnly) {
  b = MakeDocument({}, 2, "B");
  a = MakeDocument({"Heavy", "Light"}, 6, "A");
  ShowPanel();
  ModifierKeys alt;
  alt.alt = true;
  const struct {
    const char* action;
    std::function<void()> act;
    std::set<std::string> moved;
    std::vector<int32> restyled;  // A's pages told as restyled since before the action
  } cases[] = {
      {"a new style",
       [&] { ASSERT_TRUE(ui->PressButton(kNewTrapStyleButtonWidgetID)); },
       {"A.styles", "panel.rows"},
       {}},
      {"a click on a row", [&] { Click("Heavy"); }, {"panel.selection"}, {}},
      {"a rename",
       [&] {
         RunMenu(kEditTrapStyleActionID);
         ASSERT_TRUE(ui->SetDialogField("name", "Heavier"));
         ASSERT_TRUE(ui->PressOK());
       },
       {"A.styles", "A.styleNames", "panel.rows", "panel.selection"},
       {}},
      {"a settings change only",
       [&] {
         RunMenu(kEditTrapStyleActionID);
         ASSERT_TRUE(ui->SetDialogField("width", "2"));
         ASSERT_TRUE(ui->PressOK());
       },
       // The panel puts the style's row in again, as after any change of a style.
       {"A.styles", "panel.rows", "panel.selection"},
       {}},
      {"pages selected", [&] { SelectPages(a, "2-3,5"); }, {"A.pageSelection"}, {}},
      {"the selected pages given a style",
       [&] { Click("Heavier", alt); },
       {"A.pageStyles", "panel.selection"},
       {1, 2, 4}},
      {"undo", [&] { ASSERT_EQ(model::Undo(*host, a), kSuccess); }, {"A.pageStyles"}, {1, 2, 4}},
      {"redo", [&] { ASSERT_EQ(model::Redo(*host, a), kSuccess); }, {"A.pageStyles"}, {1, 2, 4}},
      {"a delete",
       [&] {
         Click("Light");
         host->Answers().alertButtons.push_back(1);
         ASSERT_TRUE(ui->PressButton(kDeleteTrapStyleButtonWidgetID));
       },
       {"A.styles", "panel.rows", "panel.selection"},
       {}},
      {"undo of the delete",
       [&] { ASSERT_EQ(model::Undo(*host, a), kSuccess); },
       {"A.styles", "panel.rows"},
       {}},
      {"another document in front",
       [&] { model::MakeFront(*host, b); },
       {"front", "panel.rows"},
       {}},
      {"absolute page numbers",
       [&] { QuerySessionPreferencesAs<IPageNumberingPrefs>()->SetNumberingMode(kTrue); },
       {"labels"},
       {}},
      {"a document opened behind",
       [&] {
         ASSERT_NE(model::CreateDocument(*host, "C", {{"", 1, 1}}, false), nullptr);
       },
       {"documents"},
       {}},
      {"a document closed behind",
       [&] { ASSERT_EQ(model::CloseDocument(*host, model::Documents(*host).back()), kSuccess); },
       {"documents"},
       {}},
      {"the panel resized",
       [&] { ASSERT_TRUE(ui->ResizePanel(kPanel, QdPoint(300, 400))); },
       {"panel.size"},
       {}},
      {"the panel hidden", [&] { ASSERT_TRUE(ui->HidePanel(kPanel)); }, {"panel.shown"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    const std::map<std::string, uint64> before = Counters();
    c.act();
    model::DeliverLazyNotifications(*host);
    const std::map<std::string, uint64> after = Counters();
    std::set<std::string> moved;
    for (const auto& [name, count] : after) {
      EXPECT_GE(count, before.at(name)) << name << " went back";
      if (count != before.at(name)) moved.insert(name);
    }
    EXPECT_EQ(moved, c.moved);
    auto restyled = model::PagesRestyledSince(*host, a, before.at("A.pageStyles"));
    ASSERT_TRUE(restyled);
    EXPECT_EQ(*restyled, c.restyled);
  }
}

// A view a few changes behind is told the pages those changes named, each once; one that is
// further behind than the document tells page by page, or that never drew it, is told nothing,
// and draws every page.
TEST_F(ChangeCountersTest, AViewBehindIsToldThePagesRestyledSinceItsCount) {
  a = MakeDocument({"Heavy", "Light"}, 40, "A");
  const uint64 made = model::VersionsOf(*host, a).pageStyles;
  EXPECT_EQ(model::PagesRestyledSince(*host, a, 0), std::nullopt) << "never drawn";
  EXPECT_EQ(model::PagesRestyledSince(*host, a, made), std::vector<int32>());
  AssignStyle(a, "Heavy", "3-5");
  const uint64 first = model::VersionsOf(*host, a).pageStyles;
  AssignStyle(a, "Light", "4,10");
  AssignStyle(a, "Light", "10");  // already Light: no change, no count
  EXPECT_EQ(model::PagesRestyledSince(*host, a, made), std::vector<int32>({2, 3, 4, 9}));
  EXPECT_EQ(model::PagesRestyledSince(*host, a, first), std::vector<int32>({3, 9}));
  ASSERT_EQ(model::Undo(*host, a), kSuccess);
  EXPECT_EQ(model::PagesRestyledSince(*host, a, first), std::vector<int32>({3, 9}));
  // Most of the pages at once: as cheap to draw whole, so told as all.
  const uint64 beforeMost = model::VersionsOf(*host, a).pageStyles;
  AssignStyle(a, "Heavy", "1-30");
  const uint64 most = model::VersionsOf(*host, a).pageStyles;
  EXPECT_EQ(model::PagesRestyledSince(*host, a, beforeMost), std::nullopt);
  EXPECT_EQ(model::PagesRestyledSince(*host, a, made), std::nullopt);
  AssignStyle(a, "Light", "40");
  EXPECT_EQ(model::PagesRestyledSince(*host, a, most), std::vector<int32>({39}));
  EXPECT_EQ(model::PagesRestyledSince(*host, nullptr, most), std::nullopt) << "no pages";
  // The document tells a bounded number of pages: the oldest changes go first, the newest stay.
  uint64 last = most;
  for (int i = 0; i < 300; ++i) {
    last = model::VersionsOf(*host, a).pageStyles;
    AssignStyle(a, i % 2 ? "Heavy" : "Light", "21-39");
  }
  EXPECT_EQ(model::PagesRestyledSince(*host, a, most), std::nullopt);
  std::vector<int32> lastPages;
  for (int32 page = 20; page < 39; ++page) lastPages.push_back(page);
  EXPECT_EQ(model::PagesRestyledSince(*host, a, last), lastPages);
}

}  // namespace
}  // namespace corvane_test
