// What the user reads, in each locale, compared with the very text expected there: the panel's
// rows, the dialogs' titles, the warnings and alerts, and the Assign dialog's page summary. In
// the pseudo-locale every translated text is bracketed, so one translated that should not be (a
// user's name, the summary) or one left untranslated stands out.
#include "StyleDialogFixture.h"

namespace corvane_test {
namespace {

struct LocaleTexts {
  const char* locale;
  std::vector<std::string> rows;
  std::string newTitle, editTitle, duplicateTitle, deleteTitle;
  std::string emptyName, takenName, confirmDelete, badRange;
  std::string summary;
};

const LocaleTexts kLocales[] = {
    {"en_US",
     {"[No Trap Style]", "[Default]", "Alpha", "Beta", "Yes"},
     "New Trap Style",
     "Modify Trap Style Options",
     "Duplicate Trap Style",
     "Delete Trap Style",
     "Please enter a name for the trap style.",
     "A trap style of this name exists already. Please enter another name.",
     "Delete the selected trap styles?",
     "Value out of range. Please enter pages of this document, such as 1-3, 5.",
     "[Default]:\n  2-4\n\nAlpha:\n  1"},
    {"de_DE",
     // A user's style named like a text of the string tables stays as typed.
     {"[Ohne Überfüllung]", "[Standard]", "Alpha", "Beta", "Yes"},
     "Neuer Überfüllungsstil",
     "Überfüllungsstiloptionen ändern",
     "Überfüllungsstil duplizieren",
     "Überfüllungsstil löschen",
     "Bitte geben Sie einen Namen für den Überfüllungsstil ein.",
     "Ein Überfüllungsstil dieses Namens ist bereits vorhanden. Bitte geben Sie einen anderen "
     "Namen ein.",
     "Die ausgewählten Überfüllungsstile löschen?",
     "Wert außerhalb des gültigen Bereichs. Bitte geben Sie Seiten dieses Dokuments ein, etwa "
     "1-3, 5.",
     "[Standard]:\n  2-4\n\nAlpha:\n  1"},
    {"en_XA",
     {"[!! [Ñö Ţŕåþ Šţýļé] ···· !!]", "[!! [Ðéƒåûļţ] ··· !!]", "Alpha", "Beta", "Yes"},
     "[!! Ñéŵ Ţŕåþ Šţýļé ···· !!]",
     "[!! Ṁöðîƒý Ţŕåþ Šţýļé Öþţîöñš ········ !!]",
     "[!! Ðûþļîçåţé Ţŕåþ Šţýļé ······ !!]",
     "[!! Ðéļéţé Ţŕåþ Šţýļé ····· !!]",
     "[!! Þļéåšé éñţéŕ å ñåṁé ƒöŕ ţĥé ţŕåþ šţýļé. ··········· !!]",
     "[!! Å ţŕåþ šţýļé öƒ ţĥîš ñåṁé éẋîšţš åļŕéåðý. Þļéåšé éñţéŕ åñöţĥéŕ ñåṁé. "
     "··················· !!]",
     "[!! Ðéļéţé ţĥé šéļéçţéð ţŕåþ šţýļéš? ········· !!]",
     "[!! Ṽåļûé öûţ öƒ ŕåñĝé. Þļéåšé éñţéŕ þåĝéš öƒ ţĥîš ðöçûṁéñţ, šûçĥ åš 1-3, 5. "
     "················· !!]",
     // The summary is built of translated parts and shown as built, not translated once more.
     "[!! [Ðéƒåûļţ] ··· !!][!! : !!]\n  2-4\n\nAlpha[!! : !!]\n  1"},
};

class LocaleTextsTest : public StyleDialogTest,
                        public ::testing::WithParamInterface<LocaleTexts> {};

TEST_P(LocaleTextsTest, EveryTextReadsAsExpected) {
  const LocaleTexts& expected = GetParam();
  host->SetLocale(expected.locale);
  IDocument* document = MakeDocument({"Beta", "Alpha", "Yes"});
  AssignStyle(document, "Alpha", "1");
  ShowPanel();
  EXPECT_EQ(Rows(), expected.rows);

  RunMenu(kNewTrapStyleActionID);
  EXPECT_EQ(Title(), expected.newTitle);
  Set("name", "");
  ASSERT_TRUE(ui->PressOK());
  ASSERT_FALSE(AlertTexts("warning").empty());
  EXPECT_EQ(AlertTexts("warning").back(), expected.emptyName);
  Set("name", "Alpha");
  ASSERT_TRUE(ui->PressOK());
  EXPECT_EQ(AlertTexts("warning").back(), expected.takenName);
  Cancel();

  Click("Alpha");
  RunMenu(kEditTrapStyleActionID);
  EXPECT_EQ(Title(), expected.editTitle);
  Cancel();
  RunMenu(kDuplicateTrapStyleActionID);
  EXPECT_EQ(Title(), expected.duplicateTitle);
  Cancel();

  RunMenu(kAssignTrapStyleActionID);
  EXPECT_EQ(FieldText("summary"), expected.summary);
  Set("range", "9");
  Press("assign");
  ASSERT_FALSE(AlertTexts("error").empty());
  EXPECT_EQ(AlertTexts("error").back(), expected.badRange);
  Cancel();

  // Alpha is in use: after the confirmation the replacement dialog asks.
  host->Answers().alertButtons.push_back(1);
  RunMenu(kDeleteTrapStyleActionID);
  ASSERT_FALSE(AlertTexts("modal").empty());
  EXPECT_EQ(AlertTexts("modal").back(), expected.confirmDelete);
  EXPECT_EQ(Title(), expected.deleteTitle);
  Cancel();
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleTextsTest, ::testing::ValuesIn(kLocales),
                         [](const auto& row) { return std::string(row.param.locale); });

}  // namespace
}  // namespace corvane_test
