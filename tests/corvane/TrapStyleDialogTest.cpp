// The trap style dialog as a user opens it from the panel menu: New, Duplicate and Options
// (edit), what it shows, what it refuses, what OK makes of it, and undo of each.
#include "StyleDialogFixture.h"

namespace corvane_test {
namespace {

// Each value widget with the setting it carries, by the dialog's field names.
struct Carried {
  const char* field;
  // Tells choices from flags, which share the integer member; for numbers the non-null real member
  // decides.
  const char* kind;  // real, choice, flag
  // In each entry exactly one of the two member pointers is set and the other is null, so it has
  // to be tested before it is used.
  double StyleSettings::*real;
  int32 StyleSettings::*integer;
};
// The fourteen settings, each once. The numbering does not follow the dialog's order: step is
// real3 while width is real1, so a new field needs its member looked up and not counted off.
const Carried kCarried[] = {
    {"step", "real", &StyleSettings::real3, nullptr},
    {"width", "real", &StyleSettings::real1, nullptr},
    {"blackWidth", "real", &StyleSettings::real2, nullptr},
    {"blackColor", "real", &StyleSettings::real4, nullptr},
    {"slidingTrap", "real", &StyleSettings::real5, nullptr},
    {"blackDensity", "real", &StyleSettings::real6, nullptr},
    {"imageWidth", "real", &StyleSettings::real7, nullptr},
    {"join", "choice", nullptr, &StyleSettings::choice1},
    {"end", "choice", nullptr, &StyleSettings::choice2},
    {"placement", "choice", nullptr, &StyleSettings::choice3},
    {"objectsToImages", "flag", nullptr, &StyleSettings::flag1},
    {"imagesToImages", "flag", nullptr, &StyleSettings::flag2},
    {"internalImages", "flag", nullptr, &StyleSettings::flag3},
    {"oneBitImages", "flag", nullptr, &StyleSettings::flag4},
};

class TrapStyleDialogTest : public StyleDialogTest {
 protected:
  // Every value widget shows the setting it carries.
  void ExpectShows(const StyleSettings& settings) {
    for (const Carried& c : kCarried) {
      SCOPED_TRACE(c.field);
      // Numbers are compared with the value the field holds, not its rounded text. A choice is its
      // selected index. A check box shows state 2 for a stored 1 and state 0 otherwise.
      if (c.real)
        EXPECT_DOUBLE_EQ(FieldValue(c.field), settings.*c.real);
      else if (std::string(c.kind) == "choice")
        EXPECT_EQ(FieldChoice(c.field), settings.*c.integer);
      else
        EXPECT_EQ(FieldState(c.field), settings.*c.integer == 1 ? 2 : 0);
    }
  }

  // Puts different values into every value widget: the stored result must be exactly these.
  StyleSettings EnterOtherValues(StyleSettings from) {
    // Each entry differs from what SetDistinctSettings stores, for example step 30 against 12, so
    // a field that was never read back shows up in the comparison.
    Set("step", "30");
    Set("width", "1.5");
    Set("blackWidth", "0.75");
    Set("blackColor", "80");
    Set("slidingTrap", "40");
    Set("blackDensity", "2.5");
    Set("imageWidth", "0.125");
    Set("join", "1");
    Set("end", "0");
    Set("placement", "2");
    Set("objectsToImages", "on");
    Set("imagesToImages", "off");
    Set("internalImages", "off");
    Set("oneBitImages", "on");
    // Mirrors the entries above and must change along with them. The name is left as it was in the
    // given settings, so callers set the expected name themselves.
    from.real3 = 30, from.real1 = 1.5, from.real2 = 0.75, from.real4 = 80, from.real5 = 40;
    from.real6 = 2.5, from.real7 = 0.125;
    from.choice1 = 1, from.choice2 = 0, from.choice3 = 2;
    from.flag1 = 1, from.flag2 = 0, from.flag3 = 0, from.flag4 = 1;
    return from;
  }

  IDocument* document = nullptr;

  void SetUp() override {
    // The base set-up comes first because creating the document and showing the panel need its
    // host and user interface.
    PanelTest::SetUp();
    document = MakeDocument({"Alpha", "Beta"});
    ShowPanel();
    // The default style is the source for New and Alpha the source for Duplicate and Edit, so both
    // get distinct values. Beta keeps the settings it was created with.
    SetDistinctSettings(document, kDefault);
    SetDistinctSettings(document, "Alpha");
  }
};

TEST_F(TrapStyleDialogTest, NewShowsAFreshNameAndTheDefaultStylesSettings) {
  // Asked of the table before the dialog opens, so the expected name comes from the same state the
  // dialog will see.
  const std::string fresh =
      model::StyleTable(*host, document)->MakeUniqueName(QdString()).GetUTF8String();
  RunMenu(kNewTrapStyleActionID);
  ASSERT_TRUE(ui->IsDialogOpen());
  auto dialog = ui->Dialog();
  EXPECT_EQ(dialog->view, kTrapStyleDialogRsrcID);
  EXPECT_EQ(dialog->title, "New Trap Style");
  EXPECT_EQ(dialog->owner, kTrapStylePanelWidgetID);
  auto created = Calls("IDialogManager::CreateNewDialog");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].args["id"], 1400);
  EXPECT_EQ(created[0].args["plugIn"], kCorvanePluginID);
  EXPECT_EQ(created[0].args["type"], kViewRsrcType);

  EXPECT_EQ(FieldText("name"), fresh);
  EXPECT_NE(FieldText("name"), kDefault);
  EXPECT_TRUE(Field("name")->enabled);
  ExpectShows(*Settings(document, kDefault));
  Cancel();
}

TEST_F(TrapStyleDialogTest, NewCreatesTheTypedStyleWithTheDialogsValuesInOneStep) {
  // Taken before the menu item runs, so that the undo check at the end covers whatever opening,
  // filling and confirming the dialog did.
  const Snapshot before = Take(document);
  RunMenu(kNewTrapStyleActionID);
  Set("name", "Gamma");
  StyleSettings expected = EnterOtherValues(*Settings(document, kDefault));
  // The name takes part in the comparison of settings, so it has to be replaced in the copy made
  // from the default style.
  expected.name = "Gamma";
  OK();
  EXPECT_FALSE(ui->IsDialogOpen());
  EXPECT_EQ(Settings(document, "Gamma"), expected);
  // The fixed styles hold rows 0 and 1, Alpha 2 and Beta 3, which leaves row 4 for Gamma.
  EXPECT_EQ(RowOf("Gamma"), 4);
  EXPECT_FALSE(model::IsSequenceOpen(*host));
  // A single undo must remove the style together with its values; creation and settings recorded
  // as two steps would leave the style behind.
  ExpectUndoRestores(document, "New Style", before);
}

TEST_F(TrapStyleDialogTest, DuplicateCreatesTheNameThenInTheFieldWithTheValuesThenShown) {
  Click("Alpha");
  const std::string offered =
      model::StyleTable(*host, document)->MakeUniqueName(QdString("Alpha")).GetUTF8String();
  const Snapshot before = Take(document);
  RunMenu(kDuplicateTrapStyleActionID);
  EXPECT_EQ(Title(), "Duplicate Trap Style");
  EXPECT_EQ(FieldText("name"), offered);
  ExpectShows(*Settings(document, "Alpha"));

  // Both fields are changed after opening, so the copy must be made from the dialog's contents at
  // OK and not from what was offered or shown at first.
  Set("name", "Alpha Copy");
  Set("width", "2");
  StyleSettings expected = *Settings(document, "Alpha");
  expected.name = "Alpha Copy";
  expected.real1 = 2;
  OK();
  EXPECT_EQ(Settings(document, "Alpha Copy"), expected);
  EXPECT_EQ(Settings(document, "Alpha")->real1, 0.375) << "the source is left alone";
  ExpectUndoRestores(document, "Duplicate Style", before);
}

TEST_F(TrapStyleDialogTest, DuplicateKeepsTheOfferedNameWhenConfirmedAsShown) {
  Click("Alpha");
  RunMenu(kDuplicateTrapStyleActionID);
  // Read while the dialog is open, since OK closes it and its fields go with it.
  const std::string offered = FieldText("name");
  OK();
  StyleSettings expected = *Settings(document, "Alpha");
  expected.name = offered;
  EXPECT_EQ(Settings(document, offered), expected);
}

TEST_F(TrapStyleDialogTest, EditShowsTheSelectedStyleUnderTheTitleOfItsOptions) {
  Click("Alpha");
  const auto lastStep = model::UndoName(*host, document);
  RunMenu(kEditTrapStyleActionID);
  EXPECT_EQ(Title(), "Modify Trap Style Options");
  EXPECT_EQ(FieldText("name"), "Alpha");
  ExpectShows(*Settings(document, "Alpha"));
  auto titles = Calls("IWindow::SetTitle");
  // One call in the whole journal: the title is set once, not first to a general text and then to
  // this one.
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0].args["title"], "Modify Trap Style Options");
  Cancel();
  EXPECT_EQ(model::UndoName(*host, document), lastStep) << "Cancel changes nothing";
}

TEST_F(TrapStyleDialogTest, EditByName) {
  struct Row {
    const char* what;
    const char* locale;
    std::string style;
    // An optional is used because an empty string would be something typed, while no value means
    // that the field is not touched.
    std::optional<std::string> typed;  // none: the name left as shown
    bool accepted;
    std::string storedAfter;
  };
  const Row rows[] = {
      {"unchanged name, although the table has it", "en_US", "Alpha", std::nullopt, true, "Alpha"},
      {"renamed to a free name", "en_US", "Alpha", "Alpha 2", true, "Alpha 2"},
      {"renamed to another style's name", "en_US", "Alpha", "Beta", false, "Alpha"},
      {"a translated fixed name left as shown", "de_DE", kDefault, std::nullopt, true, kDefault},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Click(row.style);
    host->SetLocale(row.locale);
    const Snapshot before = Take(document);
    // Alerts add up over the session, so the refused row is checked against the count from before
    // it.
    const size_t warnings = AlertTexts("warning").size();
    RunMenu(kEditTrapStyleActionID);
    if (row.typed) Set("name", *row.typed);
    // A changed width gives the accepted rows something to store and to undo even where the name
    // stays the same.
    Set("width", "3");
    OK();
    EXPECT_EQ(ui->IsDialogOpen(), !row.accepted);
    EXPECT_TRUE(Settings(document, row.storedAfter)) << row.storedAfter;
    if (row.accepted) {
      EXPECT_EQ(Settings(document, row.storedAfter)->real1, 3);
      // Undoing also resets the table for the next row: after the rename to Alpha 2 is undone, the
      // following row finds Alpha again.
      ExpectUndoRestores(document, "Edit Style", before);
    } else {
      auto texts = AlertTexts("warning");
      ASSERT_EQ(texts.size(), warnings + 1);
      EXPECT_EQ(texts.back(), kTakenNameText);
      // Checked while the dialog is still open: the refusal itself must leave the table alone,
      // before Cancel has any part in it. The changed width must not have been stored either.
      EXPECT_EQ(Take(document), before);
      Cancel();
    }
    host->SetLocale("en_US");
  }
}

TEST_F(TrapStyleDialogTest, EditOfALockedNameKeepsTheStoredNameWhateverTheFieldHolds) {
  Click(kDefault);
  const Snapshot before = Take(document);
  RunMenu(kEditTrapStyleActionID);
  EXPECT_FALSE(Field("name")->enabled);
  EXPECT_FALSE(Field("nameLabel")->enabled);
  EXPECT_FALSE(ui->SetDialogField("name", "Other")) << "a user cannot type into it";
  // What the disabled field happens to hold is not what is stored.
  auto text = Query<ITextControlData>(ui->FindDialogField("name"));
  // Written straight into the control, past the disabled state that stopped SetDialogField above,
  // so the field and the stored name now differ.
  text->SetString(QdString("Something else"), kTrue, kFalse, kFalse);
  Set("step", "44");
  OK();
  ASSERT_FALSE(ui->IsDialogOpen());
  // The edit itself goes through: the step is stored under the unchanged name, so a locked name
  // does not block the other settings.
  EXPECT_EQ(Settings(document, kDefault)->real3, 44);
  EXPECT_FALSE(Settings(document, "Something else"));
  ExpectUndoRestores(document, "Edit Style", before);

  // The next opening on an unlocked style enables the name again.
  Click("Alpha");
  RunMenu(kEditTrapStyleActionID);
  EXPECT_TRUE(Field("name")->enabled);
  EXPECT_TRUE(Field("nameLabel")->enabled);
  EXPECT_EQ(FieldText("name"), "Alpha");
  Cancel();
}

TEST_F(TrapStyleDialogTest, AnEmptyNameIsRefusedInEveryModeBeforeAnyOtherCheck) {
  const struct {
    const char* mode;
    ActionID action;
  } modes[] = {{"new", kNewTrapStyleActionID},
               {"duplicate", kDuplicateTrapStyleActionID},
               {"edit", kEditTrapStyleActionID}};
  // One snapshot serves the three modes, since a refused name must leave the table as it was each
  // time.
  const Snapshot before = Take(document);
  Click("Alpha");
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.mode);
    const size_t warnings = AlertTexts("warning").size();
    RunMenu(mode.action);
    Set("name", "");
    OK();
    EXPECT_TRUE(ui->IsDialogOpen());
    auto texts = AlertTexts("warning");
    ASSERT_EQ(texts.size(), warnings + 1);
    EXPECT_EQ(texts.back(), kEmptyNameText);
    EXPECT_TRUE(AlertTexts("error").empty()) << "no other check ran";
    Cancel();
    EXPECT_EQ(Take(document), before);
  }
}

TEST_F(TrapStyleDialogTest, ATakenNameIsRefusedForNewAndDuplicate) {
  Click("Alpha");
  const auto lastStep = model::UndoName(*host, document);
  for (ActionID action : {kNewTrapStyleActionID, kDuplicateTrapStyleActionID}) {
    SCOPED_TRACE(action);
    RunMenu(action);
    Set("name", "Beta");
    OK();
    EXPECT_TRUE(ui->IsDialogOpen());
    // The latest warning is compared because those of the earlier action stay in the list.
    EXPECT_EQ(AlertTexts("warning").back(), kTakenNameText);
    Cancel();
  }
  EXPECT_EQ(model::UndoName(*host, document), lastStep);
}

TEST_F(TrapStyleDialogTest, AMixedCheckBoxIsStoredAsOff) {
  Click("Alpha");
  // The flag has to be on beforehand; otherwise the 0 expected at the end would prove nothing
  // about the mixed state.
  ASSERT_EQ(Settings(document, "Alpha")->flag2, 1);
  RunMenu(kEditTrapStyleActionID);
  Set("imagesToImages", "mixed");
  OK();
  EXPECT_EQ(Settings(document, "Alpha")->flag2, 0);
}

// Values finer than the fields show, and some outside their ranges (a document file may hold
// them): an OK that changed nothing must store them as they were, in every mode.
TEST_F(TrapStyleDialogTest, AnUntouchedFieldGivesBackExactlyTheValueItWasGiven) {
  // The default style is included because New takes its values from there. c_str() gives both list
  // entries the same type, as the loop needs.
  for (const char* name : {kDefault.c_str(), "Alpha"}) {
    auto data = StyleData(document, name);
    ASSERT_TRUE(data);
    data->SetReal3(12.5);     // step, shown without decimals
    data->SetReal1(0.1234);   // width, shown to three
    // The range check must leave this alone as long as nobody types into the field, although 10
    // typed by a user would be refused.
    data->SetReal2(10);       // black width, above its 8 pt
    data->SetReal4(-5);       // black colour, below its 0 %
    data->SetReal5(33.3333);  // sliding trap
    data->SetReal6(1.23456);  // black density
    // Reading the shown text back would store 0 here, so the field has to keep the number it was
    // given apart from its text.
    data->SetReal7(0.0004);   // image width, shown as 0 pt
  }
  model::DeliverLazyNotifications(*host);
  Click("Alpha");
  const struct {
    const char* mode;
    ActionID action;
    std::string source;
  } modes[] = {{"new", kNewTrapStyleActionID, kDefault},
               {"edit", kEditTrapStyleActionID, "Alpha"},
               {"duplicate", kDuplicateTrapStyleActionID, "Alpha"}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.mode);
    // Copied before the dialog opens, because in edit mode OK writes to this same style.
    const StyleSettings source = *Settings(document, mode.source);
    const size_t alerts = host->Answers().alerts.size();
    RunMenu(mode.action);
    const std::string name = FieldText("name");
    OK();
    EXPECT_FALSE(ui->IsDialogOpen());
    EXPECT_EQ(host->Answers().alerts.size(), alerts) << "nothing was refused";
    StyleSettings expected = source;
    expected.name = name;
    EXPECT_EQ(Settings(document, name), expected);
  }
}

TEST_F(TrapStyleDialogTest, ATypedNumberOutsideItsRangeIsRefusedNamingTheFieldAndRange) {
  // The rows cover a number too high, text that is no number, an empty field, a number with its
  // unit and a number too low. Each gets the same kind of warning, built from the field's label
  // and its range.
  const struct {
    const char* locale;
    const char* field;
    const char* typed;
    const char* warning;
  } rows[] = {
      {"en_US", "blackColor", "250", "Black colour: please enter a number from 0 % to 100 %."},
      {"en_US", "width", "wide", "Trap width: please enter a number from 0 pt to 8 pt."},
      {"en_US", "blackDensity", "", "Black density: please enter a number from 0 to 10."},
      {"de_DE", "width", "8.5 pt",
       "Überfüllungsbreite: Bitte geben Sie eine Zahl von 0 pt bis 8 pt ein."},
      {"en_XA", "blackColor", "-1",
       "[!! [!! Ɓļåçķ çöļöûŕ: ···· !!] þļéåšé éñţéŕ å ñûṁƀéŕ ƒŕöṁ 0 % ţö 100 %. ········ !!]"},
  };
  Click("Alpha");
  const Snapshot before = Take(document);
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.locale) + " " + row.field);
    // Set before the dialog opens, so that the typed number and the warning are both handled in
    // this language.
    host->SetLocale(row.locale);
    RunMenu(kEditTrapStyleActionID);
    Set(row.field, row.typed);
    OK();
    EXPECT_TRUE(ui->IsDialogOpen());
    ASSERT_FALSE(host->Answers().alerts.empty());
    EXPECT_EQ(host->Answers().alerts.back().kind, "warning");
    EXPECT_EQ(host->Answers().alerts.back().text, row.warning);
    Cancel();
  }
  // The refusal comes as a warning alone; no row may raise an error alert as well.
  EXPECT_TRUE(AlertTexts("error").empty());
  EXPECT_EQ(Take(document), before);
}

TEST_F(TrapStyleDialogTest, AFailingChangeReachesTheGlobalErrorWithTheSequenceEnded) {
  // A name the table cannot store: creating (New) or renaming (Edit) fails in the table.
  const struct {
    const char* what;
    ActionID action;
    const char* failing;
  } rows[] = {{"create", kNewTrapStyleActionID, "ITrapStyleTable::CreateStyle"},
              {"replace", kEditTrapStyleActionID, "ITrapStyleTable::ReplaceStyleData"}};
  Click("Alpha");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Snapshot before = Take(document);
    // Cleared for each row so that the calls found below, the single error report among them,
    // belong to this change.
    host->GetJournal().Clear();
    RunMenu(row.action);
    // The bytes FF and FE never occur in valid UTF-8. The name is not empty and not taken, so it
    // passes the dialog's own checks and fails later, in the table.
    Set("name", "\xff\xfe");
    OK();
    EXPECT_FALSE(ui->IsDialogOpen());
    auto failed = Calls(row.failing);
    ASSERT_FALSE(failed.empty());
    EXPECT_NE(failed.back().args["result"], kSuccess);
    auto errors = Calls("ErrorUtils::QdSetGlobalErrorCode");
    ASSERT_EQ(errors.size(), 1u);
    // The code that reaches the global error must be the one the table returned, not a general
    // failure put in its place.
    EXPECT_EQ(errors[0].args["error"], failed.back().args["result"]);
    if (row.action == kNewTrapStyleActionID) {
      EXPECT_TRUE(Calls("ITrapStyleTable::ReplaceStyleData").empty())
          << "a failed creation gives no settings";
    }
    // A sequence left open after the failure would take in later changes, so it has to be ended on
    // this path too.
    EXPECT_FALSE(model::IsSequenceOpen(*host));
    EXPECT_EQ(Take(document), before);
    // The error stays set in the host until it is cleared, and the next row must start without it.
    model::ClearGlobalError(*host);
  }
}

TEST_F(TrapStyleDialogTest, OpeningTwiceWorksOnTheNewlySelectedStyle) {
  Click("Alpha");
  RunMenu(kEditTrapStyleActionID);
  Cancel();
  Click("Beta");
  RunMenu(kEditTrapStyleActionID);
  // Beta is edited after a cancelled opening on Alpha. If the dialog kept its earlier target, the
  // width would land on Alpha, whose 0.375 is checked last.
  Set("width", "4");
  OK();
  EXPECT_EQ(Settings(document, "Beta")->real1, 4);
  EXPECT_EQ(Settings(document, "Alpha")->real1, 0.375);
}

}  // namespace
}  // namespace corvane_test
