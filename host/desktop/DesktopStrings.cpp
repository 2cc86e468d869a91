/*
 * Holds the window's texts in English and German and hands them out in the host's current locale.
 * AddDesktopStrings copies the table into the host, Text looks a key up there, and Keyed leaves
 * the key on an action so that FollowLocale can look it up again later; the tables therefore go in
 * first. FollowLocale also swaps the translator for Qt's own texts. The installed translator and
 * the locale last followed are kept here, one of each for the whole process.
 */
#include "desktop/DesktopStrings.h"

#include <QAction>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>
#include <memory>

#include "core/LocalTexts.h"

namespace kestrum::desktop {

namespace {

// The dynamic property that carries an action's key from Keyed to FollowLocale.
constexpr const char* kTextKey = "kestrumTextKey";

// A key with its two texts side by side. A third language takes a member here and another
// AddStrings call in AddDesktopStrings. The texts are UTF-8, as Text reads them back with
// fromStdString.
struct Entry {
  const char* key;
  const char* en;
  const char* de;
};

// "&" marks a menu item's mnemonic; "^1", "^2" are filled in.
constexpr Entry kDesktopStrings[] = {
    {"kDesktopFileMenu", "&File", "&Datei"},
    {"kDesktopNew", "&New", "&Neu"},
    {"kDesktopOpen", "&Open...", "Ö&ffnen..."},
    {"kDesktopSave", "&Save", "&Speichern"},
    {"kDesktopSaveAs", "Save &As...", "Speichern &unter..."},
    {"kDesktopClose", "&Close", "S&chließen"},
    {"kDesktopQuit", "&Quit", "&Beenden"},
    {"kDesktopOpenRecent", "Open &Recent", "&Zuletzt geöffnet"},
    {"kDesktopNoRecent", "No Recent Documents", "Keine zuletzt geöffneten Dokumente"},
    {"kDesktopEditMenu", "&Edit", "&Bearbeiten"},
    {"kDesktopUndo", "Undo", "Rückgängig"},
    {"kDesktopUndoStep", "Undo ^1", "Rückgängig: ^1"},
    {"kDesktopRedo", "Redo", "Wiederholen"},
    {"kDesktopRedoStep", "Redo ^1", "Wiederholen: ^1"},
    {"kDesktopWindowMenu", "&Window", "&Fenster"},
    {"kDesktopHelpMenu", "&Help", "&Hilfe"},
    {"kDesktopAbout", "&About Kestrum", "Ü&ber Kestrum"},
    {"kDesktopAboutTitle", "About Kestrum", "Über Kestrum"},
    {"kDesktopAboutText", "^1 ^2\nA page-layout host and the panels of its plug-ins.",
     "^1 ^2\nEin Seitenlayout-Programm und die Bedienfelder seiner Zusatzmodule."},
    {"kDesktopPageColumn", "Page", "Seite"},
    {"kDesktopStyleColumn", "Trap Style", "Überfüllungsstil"},
    {"kDesktopNothingToUndo", "nothing to undo", "Nichts zum Rückgängigmachen"},
    {"kDesktopNothingToRedo", "nothing to redo", "Nichts zum Wiederholen"},
    {"kDesktopNotSaved", "Not saved: ^1; Save As keeps both",
     "Nicht gespeichert: ^1; „Speichern unter“ behält beide"},
    {"kDesktopOpenTitle", "Open", "Öffnen"},
    {"kDesktopSaveTitle", "Save", "Speichern"},
    {"kDesktopSaveAsTitle", "Save As", "Speichern unter"},
    {"kDesktopCloseTitle", "Close", "Schließen"},
    {"kDesktopQuitTitle", "Quit", "Beenden"},
    // The file chooser's file types; their patterns follow in parentheses (FileFilter).
    {"kDesktopDocumentFiles", "Documents", "Dokumente"},
    {"kDesktopAllFiles", "All files", "Alle Dateien"},
    {"kDesktopSaveChanges", "Save changes to \u201C^1\u201D before closing?",
     "Änderungen an \u201E^1\u201C vor dem Schließen speichern?"},
    {"kDesktopChangesLost", "Your changes are lost if you don't save them.",
     "Ihre Änderungen gehen verloren, wenn Sie sie nicht speichern."},
    {"kDesktopSaveButton", "Save", "Speichern"},
    {"kDesktopDontSaveButton", "Don't Save", "Nicht speichern"},
    {"kDesktopCancelButton", "Cancel", "Abbrechen"},
    {"kDesktopReplaceChanged", "^1. Replace it with ^2?", "^1. Durch ^2 ersetzen?"},
    {"kDesktopReplaceButton", "Replace", "Ersetzen"},
    // Read out by screen readers: the documents' tabs, a document's pages, a panel's menu.
    {"kDesktopDocumentsName", "Documents", "Dokumente"},
    {"kDesktopPagesName", "^1 pages", "Seiten von ^1"},
    {"kDesktopPanelMenuName", "^1 menu", "Menü ^1"},
    // Asked at start about the documents a session left unclosed (^1 the program's name).
    {"kDesktopRecoveryTitle", "Recover Documents", "Dokumente wiederherstellen"},
    {"kDesktopRecoveryText",
     "^1 ended without closing these documents. Recover opens them as they were, unsaved "
     "(without their undo history); Discard removes the copies; Later keeps them for the next "
     "start.",
     "^1 wurde beendet, ohne diese Dokumente zu schließen. \u201EWiederherstellen\u201C öffnet "
     "sie, wie sie waren, ungespeichert (ohne ihren Rückgängig-Verlauf); \u201EVerwerfen\u201C "
     "entfernt die Kopien; \u201ESpäter\u201C behält sie für den nächsten Start."},
    {"kDesktopRecoverButton", "Recover", "Wiederherstellen"},
    {"kDesktopDiscardButton", "Discard", "Verwerfen"},
    {"kDesktopLaterButton", "Later", "Später"},
    // A copy: its document's name (^1), its file (^2) and when it was kept (^3).
    {"kDesktopRecoveryItem", "^1 (^2) from ^3", "^1 (^2) vom ^3"},
    {"kDesktopRecoveryUntitled", "never saved", "nie gespeichert"},
    // A copy (^1) that could not be recovered or discarded, and why (^2).
    {"kDesktopRecoveryProblem", "^1: ^2", "^1: ^2"},
    {"kDesktopNoRecoveryCopy", "No recovery copy kept: ^1",
     "Keine Wiederherstellungskopie angelegt: ^1"},
    // What could not be done for want of memory; the window stays as it was.
    {"kDesktopNoMemoryClick", "out of memory: the click was not done",
     "Nicht genug Arbeitsspeicher: Der Klick wurde nicht ausgeführt"},
    {"kDesktopNoMemoryKey", "out of memory: the key was not done",
     "Nicht genug Arbeitsspeicher: Die Taste wurde nicht ausgeführt"},
    {"kDesktopNoMemoryDrop", "out of memory: the drop was not done",
     "Nicht genug Arbeitsspeicher: Das Ablegen wurde nicht ausgeführt"},
    {"kDesktopNoMemoryAction", "out of memory: the action was not done",
     "Nicht genug Arbeitsspeicher: Die Aktion wurde nicht ausgeführt"},
    // The progress of the host's long work; ^1 is the document's or file's name.
    {"kDesktopProgressOpen", "Opening \u201C^1\u201D\u2026", "\u201E^1\u201C wird geöffnet\u2026"},
    {"kDesktopProgressSave", "Saving \u201C^1\u201D\u2026",
     "\u201E^1\u201C wird gespeichert\u2026"},
    {"kDesktopProgressAssign", "Assigning the trap style to the pages of \u201C^1\u201D\u2026",
     "Den Seiten von \u201E^1\u201C wird der Überfüllungsstil zugewiesen\u2026"},
    {"kDesktopProgressDelete", "Deleting trap styles of \u201C^1\u201D\u2026",
     "Überfüllungsstile von \u201E^1\u201C werden gelöscht\u2026"},
};

// Qt's own texts in the pseudo-locale: bracketed like every other text, so that one Qt shows
// untranslated stands out as little as a translated one.
class PseudoTranslator final : public QTranslator {
 public:
  using QTranslator::QTranslator;
  // Context, disambiguation and count play no part: the result depends on the source text alone.
  QString translate(const char*, const char* source, const char*, int) const override {
    // A null string tells Qt that this translator has nothing to offer.
    if (!source || !*source) return {};
    return QString::fromStdString(host::PseudoTranslation(source));
  }
  // Qt takes a translator with no file loaded for an empty one; this one loads none and still has
  // an answer for each text that is not empty.
  bool isEmpty() const override { return false; }
};

// Qt does not take ownership of an installed translator, so it lives here until the next change of
// locale. Null means that Qt shows its source texts.
std::unique_ptr<QTranslator> qtTexts;
// The locale at the last change, against which FollowLocale tells whether there is anything to do.
std::string followed;

// The translator for Qt's own texts, or null when none is needed or found. The language is what
// stands before the underscore: "de_DE" is cut at index 2 to "de" and asks for "qtbase_de". A
// locale without an underscore is taken whole, since substr then runs to the end.
std::unique_ptr<QTranslator> QtTranslatorFor(const std::string& locale) {
  if (locale == host::kPseudoLocale) return std::make_unique<PseudoTranslator>();
  // Qt's source texts are English already.
  if (locale == "en_US") return nullptr;
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // qtbase_de.qm, found from the locale's language.
  const QString language = QString::fromStdString(locale.substr(0, locale.find('_')));
  // A language Qt brings no file for is no error: Qt's texts stay English while the window's still
  // follow the host.
  if (!translator->load(QStringLiteral("qtbase_") + language, folder)) return nullptr;
  return translator;
}

}  // namespace

// Both languages go in whatever the locale is, so a later change of locale needs no second call.
void AddDesktopStrings(host::Host& host) {
  for (const Entry& entry : kDesktopStrings) {
    host.AddStrings("en_US", entry.key, entry.en);
    host.AddStrings("de_DE", entry.key, entry.de);
  }
}

// Takes the host that is current at the time of the call, so callers need not hold one. In en_US,
// "kDesktopUndoStep" with the value "Typing" gives "Undo Typing".
QString Text(const char* key, const std::vector<QString>& values) {
  host::Host* host = host::Host::Current();
  std::vector<std::string> filled;
  for (const QString& value : values) filled.push_back(value.toStdString());
  // With no host there are no tables to look in: the key itself stands where the text would.
  if (!host) return QString::fromStdString(host::FillIn(key, filled));
  return QString::fromStdString(host::LocalText(*host, key, filled));
}

// "All files" and "*" give "All files (*)".
QString FileFilter(const QString& name, const QString& patterns) {
  return name + QStringLiteral(" (") + patterns + QStringLiteral(")");
}

// Here and in FollowLocale the text is looked up without values, so a key whose text holds "^1"
// has nothing to fill it from; such an action needs its text set by its owner. Returns the action
// so that the call can stand inside another.
QAction* Keyed(QAction* action, const char* key) {
  action->setProperty(kTextKey, QString::fromLatin1(key));
  action->setText(Text(key));
  return action;
}

bool FollowLocale(host::Host& host, QWidget* root) {
  // The comparison is per process, not per root: once a change has been followed, a second call
  // with another root returns false and leaves that root's actions alone. One root should hold all
  // the keyed actions.
  if (host.Locale() == followed) return false;
  followed = host.Locale();
  // Taken out of the application before the assignment below deletes it.
  if (qtTexts) QCoreApplication::removeTranslator(qtTexts.get());
  qtTexts = QtTranslatorFor(followed);
  if (qtTexts) QCoreApplication::installTranslator(qtTexts.get());
  if (root)
    for (QAction* action : root->findChildren<QAction*>()) {
      // Actions that never went through Keyed have no such property and keep their text.
      QVariant key = action->property(kTextKey);
      if (key.isValid()) action->setText(Text(key.toString().toLatin1().constData()));
    }
  return true;
}

}  // namespace kestrum::desktop
