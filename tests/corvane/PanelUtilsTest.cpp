// The shared operations of the panel that read its list and the table behind it, and the page
// summary: called as the menu, the buttons and the dialogs call them, with the real module's
// panel shown in the running host.
#include <kestrum/Alerts.h>
#include <kestrum/Documents.h>

#include <functional>

#include "PanelFixture.h"
#include "TrapStylePanelUtils.h"

namespace corvane_test {
namespace {

namespace utils = TrapStylePanelUtils;

using Texts = std::vector<std::string>;

// Keeps the order and any duplicates, so comparing the result with a literal list checks the
// sequence as well as the names.
Texts Stored(const std::vector<QdString>& names) {
  Texts texts;
  for (const QdString& name : names) texts.push_back(name.GetUTF8String());
  return texts;
}

class PanelUtilsTest : public PanelTest {
 protected:
  // The panel as the menu and the buttons pass it.
  QdRef<IPanelControlData> Panel() {
    // Adopt takes over the reference that QueryPanelByWidgetID returns. Callers write
    // Panel().get() inside a call's arguments, where the temporary lives until the full expression
    // ends; a raw pointer kept beyond that would no longer be backed by this reference.
    auto panelUtils = UtilsBoss::Query<IPanelUtils>();
    return Adopt(panelUtils->QueryPanelByWidgetID(kPanel));
  }

  Texts Names(bool16 selectedOnly) {
    std::vector<QdString> names;
    utils::GetPanelStyleNames(Panel().get(), names, selectedOnly);
    return Stored(names);
  }

  // Converts the plain names to the flagged strings the operation takes and starts from an empty
  // text, so the result is what this one call wrote.
  std::string AssignmentText(IDocument* document, const Texts& names) {
    std::vector<QdString> given;
    for (const std::string& name : names) {
      // As the list gives them: users' names as typed, the fixed styles' as keys.
      QdString text(name);
      text.SetTranslatable(name == kNone || name == kDefault);
      given.push_back(text);
    }
    QdString out;
    utils::BuildPageAssignmentText(document, given, out);
    return out.GetUTF8String();
  }

  // A document of two sections, A1-A2 and B1-B2, whose pages have the given styles (null: none).
  IDocument* SectionedDocument(const nlohmann::json& pageStyles) {
    // One entry stands for one page in document order: entries 0 and 1 become A1 and A2, entries 2
    // and 3 become B1 and B2. The sections below are fixed at two pages each, so callers pass four
    // entries.
    nlohmann::json pages = nlohmann::json::array();
    for (const auto& style : pageStyles) pages.push_back({{"style", style}});
    return OpenDocument(
        {{"format", "kestrum-document"},
         {"version", 1},
         {"sections", {{{"prefix", "A"}, {"pages", 2}}, {{"prefix", "B"}, {"pages", 2}}}},
         {"styles", {{{"name", "a"}}, {{"name", "b"}}, {{"name", "c"}}}},
         {"pages", pages}});
  }
};

TEST_F(PanelUtilsTest, ReadsAllRowsInRowOrderAndTheSelectedInSelectionOrder) {
  // Created as c, a, b but expected as a, b, c after the two fixed rows, so creation order cannot
  // pass for row order.
  MakeDocument({"c", "a", "b"});
  ShowPanel();
  // Selecting c before a makes the selection order the reverse of the row order; selecting a first
  // would let a reader that walks the rows pass too.
  SelectInOrder({"c", "a"});

  EXPECT_EQ(Names(kFalse), (Texts{kNone, kDefault, "a", "b", "c"}));
  EXPECT_EQ(Names(kTrue), (Texts{"c", "a"}));

  // From a dialog the owner view is passed: the same list is found from it.
  auto view = Query<IControlView>(Panel());
  std::vector<QdString> fromView;
  utils::GetPanelStyleNames(view.get(), fromView, kTrue);
  EXPECT_EQ(Stored(fromView), (Texts{"c", "a"}));
}

TEST_F(PanelUtilsTest, ReadsNothingThroughAMissingOwner) {
  MakeDocument({"a"});
  ShowPanel();
  // With a style selected, an empty result for the selected names comes from the null owner and
  // not from an empty selection.
  Click("a");
  std::vector<QdString> names;
  utils::GetPanelStyleNames(nullptr, names, kFalse);
  utils::GetPanelStyleNames(nullptr, names, kTrue);
  EXPECT_TRUE(names.empty());
}

TEST_F(PanelUtilsTest, FindsTheSelectionWithOrWithoutAPanelGiven) {
  MakeDocument({"a", "b", "c"});
  ShowPanel();
  struct Case {
    Texts select;
    bool single;
  } cases[] = {{{}, false}, {{"b"}, true}, {{"c", "a"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.select));
    ClearSelection();
    SelectInOrder(c.select);

    // The expected rows follow the order of selecting. The fixed styles take rows 0 and 1 and a,
    // b, c take 2 to 4, so selecting c and then a expects 4, 2.
    std::vector<int32> expected;
    for (const std::string& name : c.select) expected.push_back(RowOf(name));
    std::vector<int32> selection;
    utils::GetPanelSelection(selection, nullptr);
    EXPECT_EQ(selection, expected);
    auto controller = Adopt(utils::QueryPanelListController(Panel().get()));
    ASSERT_TRUE(controller);
    // Emptied so that the controller has to fill it; otherwise the rows left by GetPanelSelection
    // could satisfy the next comparison.
    selection.clear();
    controller->GetSelected(selection);
    EXPECT_EQ(selection, expected);

    EXPECT_EQ(utils::IsSingleStyleSelected(nullptr), c.single);
    EXPECT_EQ(utils::IsSingleStyleSelected(Panel().get()), c.single);
  }
}

TEST_F(PanelUtilsTest, ReachesTheTableThePanelShows) {
  // A null document addresses the table that is reached while no document is open, which is the
  // one expected again after the close below.
  AddStyles(nullptr, {"Application"});
  IDocument* document = MakeDocument({"Document"});
  {
    // The inner block ends the hold on the document's table before that document is closed.
    auto table = Adopt(utils::QueryActiveTrapStyleTable());
    ASSERT_TRUE(table);
    EXPECT_GE(table->FindStyleByName(QdString("Document")), 0);
  }
  ASSERT_EQ(model::CloseDocument(*host, document), kSuccess);
  auto table = Adopt(utils::QueryActiveTrapStyleTable());
  ASSERT_TRUE(table);
  EXPECT_GE(table->FindStyleByName(QdString("Application")), 0);
  // FindStyleByName gives -1 for a name it does not find, so the table reached now is not the one
  // that held the document's style.
  EXPECT_EQ(table->FindStyleByName(QdString("Document")), -1);
}

TEST_F(PanelUtilsTest, AllowsDeletingAndEditingOnlyWhenEverySelectedStyleMayBe) {
  MakeDocument({"a", "b"});
  ShowPanel();
  // The two answers are separate: [Default] may be edited but not deleted, and the no-style row
  // allows neither. One style that may not be changed settles the answer for the whole selection,
  // and an empty selection allows nothing.
  struct Case {
    Texts select;
    bool canDelete;
    bool canEdit;
  } cases[] = {
      {{}, false, false},
      {{"a"}, true, true},
      {{"a", "b"}, true, true},
      {{kDefault}, false, true},
      {{"a", kDefault}, false, true},
      {{kNone}, false, false},
      {{"b", kNone}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.select));
    ClearSelection();
    SelectInOrder(c.select);
    // Confirms that the rows, fixed ones included, were really selected; otherwise a false answer
    // could simply mean that nothing was selected.
    ASSERT_EQ(SelectedNames(), c.select);
    EXPECT_EQ(utils::CanDeleteSelectedStyles(nullptr), c.canDelete);
    EXPECT_EQ(utils::CanDeleteSelectedStyles(Panel().get()), c.canDelete);
    EXPECT_EQ(utils::CanEditSelectedStyles(nullptr), c.canEdit);
    EXPECT_EQ(utils::CanEditSelectedStyles(Panel().get()), c.canEdit);
  }
}

TEST_F(PanelUtilsTest, SelectsTheUnusedStylesAndTellsThePanelOnlyOfAChange) {
  IDocument* document = MakeDocument({"a", "b", "c"});
  AssignStyle(document, "a", "1");
  ShowPanel();
  // Every page but the first has the default style, the first has a; the fixed styles count
  // as used.
  const Texts unused{"b", "c"};

  // Drops what showing the panel and earlier steps reported, so the count below belongs to this
  // one call.
  panelHeard.changes.clear();
  utils::SelectUnusedStyles();
  EXPECT_EQ(SelectedNames(), unused);
  // Two rows become selected but the panel hears one message: the change is announced for the
  // selection as a whole, not row by row.
  EXPECT_EQ(panelHeard.Count(kListSelectionChangedMessage), 1);

  panelHeard.changes.clear();
  utils::SelectUnusedStyles();
  EXPECT_EQ(SelectedNames(), unused);
  EXPECT_TRUE(panelHeard.changes.empty()) << "the selection did not change";

  // Starts from two used styles, so the call has to replace the selection; merely adding b and c
  // would leave a and the default selected.
  SelectInOrder({"a", kDefault});
  panelHeard.changes.clear();
  utils::SelectUnusedStyles();
  EXPECT_EQ(SelectedNames(), unused);
  EXPECT_EQ(panelHeard.Count(kListSelectionChangedMessage), 1);
}

TEST_F(PanelUtilsTest, SelectsEveryStyleButTheFixedWhenNoPageUsesAny) {
  // Here no page uses the default style either, yet it must stay unselected: the fixed styles are
  // left out for what they are, not because a page happens to have them.
  SectionedDocument({nullptr, nullptr, nullptr, nullptr});
  ShowPanel();
  utils::SelectUnusedStyles();
  EXPECT_EQ(SelectedNames(), (Texts{"a", "b", "c"}));
}

TEST_F(PanelUtilsTest, TellsWhichPagesUseWhichStyle) {
  struct Case {
    const char* what;
    nlohmann::json pages;  // the styles of A1, A2, B1, B2
    Texts names;
    bool absolute;
    // The exact layout: a heading with a colon, the pages indented by two spaces, a blank line
    // between styles and no line break at the end. Consecutive pages join into a range within a
    // section, so the first three pages read A1-A2, B1 by section but 1-3 in absolute numbering.
    std::string text;
  } cases[] = {
      {"no listed style is used", {"a", "a", "a", "a"}, {"b", "c"}, false, ""},
      {"two styles, section numbering",
       {"a", "a", "a", "b"},
       {"a", "b"},
       false,
       "a:\n  A1-A2, B1\n\nb:\n  B2"},
      {"two styles, absolute numbering",
       {"a", "a", "a", "b"},
       {"a", "b"},
       true,
       "a:\n  1-3\n\nb:\n  4"},
      {"no trailing blank line when the last names are unused",
       {"b", "a", "b", "a"},
       {"a", "b", "c"},
       false,
       "a:\n  A2, B2\n\nb:\n  A1, B1"},
      {"pages without a style go under the first name",
       {nullptr, "a", nullptr, "c"},
       {kNone, kDefault, "a", "b", "c"},
       false,
       "[No Trap Style]:\n  A1, B1\n\na:\n  A2\n\nc:\n  B2"},
      {"a page whose style is not listed goes nowhere",
       {"a", "b", "c", "c"},
       {"c"},
       false,
       "c:\n  B1-B2"},
      {"no names at all", {nullptr, "a", "b", "c"}, {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IDocument* document = SectionedDocument(c.pages);
    ASSERT_NE(document, nullptr);
    auto numbering = QuerySessionPreferencesAs<IPageNumberingPrefs>();
    ASSERT_TRUE(numbering);
    // The numbering mode is a session preference and not part of the document, so it is set both
    // ways for each case and does not carry over from the one before.
    numbering->SetNumberingMode(c.absolute ? kTrue : kFalse);
    EXPECT_EQ(AssignmentText(document, c.names), c.text);
    ASSERT_EQ(model::CloseDocument(*host, document), kSuccess);
  }
}

TEST_F(PanelUtilsTest, TellsTheFixedStylesByTheirTranslatedNames) {
  host->SetLocale("de_DE");
  IDocument* document = SectionedDocument({nullptr, "[Default]", "[Default]", "a"});
  ASSERT_NE(document, nullptr);
  // The names go in as keys and the two fixed ones come out in German, while the user's a stays as
  // typed. The translation therefore happens as the text is built.
  EXPECT_EQ(AssignmentText(document, {kNone, kDefault, "a"}),
            "[Ohne Überfüllung]:\n  A1\n\n[Standard]:\n  A2, B1\n\na:\n  B2");
}

TEST_F(PanelUtilsTest, TheModulesAssignDialogShowsTheSameSummary) {
  host->SetLocale("de_DE");
  // No page has [Default] or b, so neither gets a heading in the dialog's summary.
  SectionedDocument({nullptr, "a", "c", "c"});
  ShowPanel();
  auto opened = ui->RunMenuItem(kPanel, kAssignTrapStyleActionID);
  ASSERT_TRUE(opened) << opened.message;
  Boss* summary = ui->FindDialogField("summary");
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(ui->DescribeWidget(summary).text,
            "[Ohne Überfüllung]:\n  A1\n\na:\n  A2\n\nc:\n  B1-B2");
  ASSERT_TRUE(ui->PressCancel());
}

TEST_F(PanelUtilsTest, AppendsToWhatTheTextHeldAlready) {
  IDocument* document = SectionedDocument({"a", "a", "b", "b"});
  ASSERT_NE(document, nullptr);
  // The given text ends with its own line break. The operation adds no separator before its first
  // heading, so a caller who wants one has to supply it.
  QdString out("Summary\n");
  out.SetTranslatable(kFalse);
  std::vector<QdString> names{QdString("b")};
  names.front().SetTranslatable(kFalse);
  utils::BuildPageAssignmentText(document, names, out);
  EXPECT_EQ(out.GetUTF8String(), "Summary\nb:\n  B1-B2");
}

// A host never started gives no session and no utilities: every operation that needs one tells
// the host which it went without, instead of quietly doing nothing.
TEST(PanelUtilsMissTest, AnOperationWithoutTheUtilityItNeedsRecordsTheMiss) {
  struct Case {
    const char* operation;
    std::function<void()> call;
    // The checked expression as the journal records it. Renaming the tested variable in the module
    // changes this text and breaks the case.
    std::string condition;
    // The file in which the check stands. QueryWidget is a template checked in the header, hence
    // .h for that case and .cpp for the others.
    std::string file;
  };
  const Case cases[] = {
      {"the panel", [] { EXPECT_FALSE(utils::QueryTrapStylePanel()); }, "panelUtils",
       "TrapStylePanelUtils.cpp"},
      {"a widget",
       [] { EXPECT_FALSE(utils::QueryWidget<ISubject>(nullptr, kTrapStyleListWidgetID)); },
       "widgetUtils", "TrapStylePanelUtils.h"},
      {"the unused styles", [] { utils::SelectUnusedStyles(); }, "panelUtils",
       "TrapStylePanelUtils.cpp"},
      {"the new-style dialog", [] { utils::OpenTrapStyleDialog(utils::TrapStyleDialogMode::kNew); },
       "session", "TrapStylePanelUtils.cpp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // A new host for each case, so the first miss found below comes from this operation and not
    // from an earlier one.
    Host host;
    // Recording is switched on before the call, since the journal is what the checks below read.
    host.GetJournal().SetRecording(true);
    c.call();
    const auto& misses = host.GetJournal().Misses();
    ASSERT_FALSE(misses.empty());
    // The first miss is compared because it names what the operation lacked at the start; the case
    // allows further misses after it.
    EXPECT_EQ(misses.front().args["condition"], c.condition);
    EXPECT_EQ(misses.front().args["file"], c.file);
    // Each miss is expected in the journal as a KsCheckFailed entry as well, so the two counts
    // agree.
    EXPECT_EQ(host.GetJournal().Find("KsCheckFailed").size(), misses.size());
    host.GetJournal().Clear();
    EXPECT_EQ(host.GetJournal().Misses().size(), misses.size()) << "kept past Clear";
    // Giving up early must still release whatever was acquired on the way.
    EXPECT_EQ(Ledger::Outstanding(host.Objects()), 0) << Ledger::Describe(host.Objects());
  }
}

}  // namespace
}  // namespace corvane_test
