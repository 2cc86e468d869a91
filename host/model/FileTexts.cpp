// What the user is told of document files, as the host's string tables have it: the English
// texts are the ones the shell has always printed, so scripts reading them see no change.
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/LocalTexts.h"
#include "model/DocumentFile.h"

namespace kestrum::host {

namespace {

// Keeps the English and German wording for file and save errors and hands out finished messages
// from it. AddFileTexts registers both tables with a host, so it has to run before lookups through
// that host can find these entries. FileText then turns a key and its values into a message, and
// SystemReason turns an errno number into words that can serve as one of those values. Without a
// current host both still answer: FileText from the English column here, SystemReason from
// strerror. The tables are constexpr and nothing here changes them; the one shared state is the
// current host.
struct FileTextEntry {
  // Identifies the message in both languages. FileText compares it by content, not by pointer, so
  // callers may pass their own literal; a changed key has to change at every caller too.
  const char* key;
  // Template with numbered places for the caller's values: kDocNotChoice with "page 3", "5" and
  // "9" reads "page 3 must be 0 to 5, not 9". It is registered with the host and is also read
  // directly when there is none.
  const char* en;
  // Is filled from the same values as the English text, so each ^ number must mean the same thing
  // in both, even if the German sentence puts them in another order. It is reached through a host
  // alone; the fallback in FileText doesn't read it.
  const char* de;
};

// ^1 is the file's path wherever a text names one first.
constexpr FileTextEntry kFileTexts[] = {
    // Reading a document.
    {"kFileNoSuchFile", "^1: no such file", "^1: Die Datei gibt es nicht"},
    {"kFileCannotRead", "^1: cannot be read: ^2", "^1: kann nicht gelesen werden: ^2"},
    {"kFileIsFolder", "^1: is a folder, not a document", "^1: ist ein Ordner, kein Dokument"},
    {"kFileIsDevice", "^1: is a device, not a document", "^1: ist ein Gerät, kein Dokument"},
    {"kFileIsPipe", "^1: is a pipe, not a document", "^1: ist eine Pipe, kein Dokument"},
    {"kFileNotRegular", "^1: is not a regular file, not a document",
     "^1: ist keine gewöhnliche Datei und kein Dokument"},
    {"kFileTooLarge", "^1: larger than ^2 MB, the most a document file holds",
     "^1: größer als ^2 MB, das Höchste, was eine Dokumentdatei fasst"},
    {"kFileOutOfMemory", "^1: out of memory", "^1: nicht genug Arbeitsspeicher"},
    // A file that is not a document this host reads (after "^1: ").
    {"kDocTopNotObject", "not a Kestrum document (the top level is no object)",
     "kein Kestrum-Dokument (die oberste Ebene ist kein Objekt)"},
    {"kDocNoFormat", "not a Kestrum document (no \"format\")",
     "kein Kestrum-Dokument (ohne \"format\")"},
    {"kDocOtherFormat", "not a Kestrum document (format ^1)", "kein Kestrum-Dokument (Format ^1)"},
    {"kDocVersionNewer", "version ^1 is newer than this host reads (up to ^2)",
     "Version ^1 ist neuer, als dieses Programm lesen kann (höchstens ^2)"},
    {"kDocVersionInvalid", "version ^1 is not a document version",
     "Version ^1 ist keine Dokumentversion"},
    {"kDocTooManyStyles", "\"styles\" lists more than the ^1 trap styles a document holds",
     "\"styles\" nennt mehr als die ^1 Überfüllungsstile, die ein Dokument fasst"},
    // What is wrong inside a document (after "^1: "); ^1 is where, as the kWhere texts name it.
    {"kWhereDocument", "the document", "das Dokument"},
    {"kWhereSection", "section ^1", "Abschnitt ^1"},
    {"kWhereStyle", "trap style ^1", "Überfüllungsstil ^1"},
    {"kWherePage", "page ^1", "Seite ^1"},
    // A member of one of those by its key in the file.
    {"kWhereMember", "^1 ^2", "^1 ^2"},
    {"kDocHasNo", "^1 has no ^2", "^1 hat keinen Eintrag ^2"},
    {"kDocNotWholeNumber", "^1 must be a whole number", "^1 muss eine ganze Zahl sein"},
    {"kDocNotString", "^1 must be a string", "^1 muss eine Zeichenkette sein"},
    {"kDocNotNumber", "^1 must be a number", "^1 muss eine Zahl sein"},
    {"kDocNotFlag", "^1 must be 0 or 1", "^1 muss 0 oder 1 sein"},
    {"kDocNotChoice", "^1 must be 0 to ^2, not ^3", "^1 muss 0 bis ^2 sein, nicht ^3"},
    {"kDocNotObject", "^1 must be an object", "^1 muss ein Objekt sein"},
    {"kDocNotBoolean", "^1 must be true or false", "^1 muss true oder false sein"},
    {"kDocEmptyName", "^1 has an empty name", "^1 hat einen leeren Namen"},
    {"kDocNotFixedStyle", "^1 is not a fixed trap style", "^1 ist kein fester Überfüllungsstil"},
    {"kDocStyleTwice", "^1 appears twice", "^1 kommt zweimal vor"},
    {"kDocSectionsNotList", "\"sections\" must be a list of sections",
     "\"sections\" muss eine Liste von Abschnitten sein"},
    {"kDocStylesNotList", "\"styles\" must be a list of trap styles",
     "\"styles\" muss eine Liste von Überfüllungsstilen sein"},
    {"kDocPagesNotList", "\"pages\" must be a list of pages",
     "\"pages\" muss eine Liste von Seiten sein"},
    {"kDocNoSuchDefault", "the default trap style ^1 is not among the trap styles",
     "Der Standard-Überfüllungsstil ^1 ist keiner der Überfüllungsstile"},
    {"kDocPageCount", "the sections hold ^1 pages but ^2 are listed",
     "Die Abschnitte umfassen ^1 Seiten, aufgeführt sind aber ^2"},
    {"kDocUnknownStyle", "^1 refers to the unknown trap style ^2",
     "^1 verweist auf den unbekannten Überfüllungsstil ^2"},
    {"kDocOutOfMemory", "out of memory", "nicht genug Arbeitsspeicher"},
    // The sections a document is made of, from a file or a command.
    {"kDocLastPagePastHighest", "^1 would number its last page ^2, past the highest page number ^3",
     "^1 würde seine letzte Seite mit ^2 nummerieren, über der höchsten Seitenzahl ^3"},
    {"kDocTooManyPages", "the sections hold more than ^1 pages, the most a document holds",
     "Die Abschnitte umfassen mehr als ^1 Seiten, das Höchste, was ein Dokument fasst"},
    {"kDocSectionNoPages", "a section must hold at least one page",
     "Ein Abschnitt muss mindestens eine Seite umfassen"},
    {"kDocSectionStart", "a section's pages are numbered from 1 or more",
     "Die Seiten eines Abschnitts werden ab 1 oder höher nummeriert"},
    {"kDocPrefixNotUTF8", "a section prefix must be valid UTF-8",
     "Ein Abschnittspräfix muss gültiges UTF-8 sein"},
    {"kDocPrefixBadCharacters", "the section prefix ^1 may not hold ',', '-', '+' or spaces",
     "Das Abschnittspräfix ^1 darf weder ',', '-', '+' noch Leerzeichen enthalten"},
    {"kDocLabelTwice", "two pages would be labelled ^1", "Zwei Seiten würden mit ^1 beschriftet"},
    {"kDocNoPages", "a document needs at least one page",
     "Ein Dokument braucht mindestens eine Seite"},
    {"kDocNameNotUTF8", "the document name is not valid UTF-8",
     "Der Dokumentname ist kein gültiges UTF-8"},
    // The JSON parser's own words (^1) at their place in the text.
    {"kDocSyntax", "^1 at line ^2, column ^3", "^1 in Zeile ^2, Spalte ^3"},
    {"kFileNotRecovered",
     "^1: cannot be recovered: it is the file of the open document ^2; close that one first",
     "^1: kann nicht wiederhergestellt werden: Es ist die Datei des geöffneten Dokuments ^2; "
     "schließen Sie dieses zuerst"},
    // The recovery copies' folder and files.
    {"kFileCannotMake", "^1: cannot be made: ^2", "^1: kann nicht angelegt werden: ^2"},
    {"kFileCannotMakePrivate", "^1: cannot be made private: ^2",
     "^1: kann nicht privat gemacht werden: ^2"},
    {"kFileCannotWrite", "^1: cannot be written: ^2", "^1: kann nicht geschrieben werden: ^2"},
    {"kFileCannotRemove", "^1: cannot be removed: ^2", "^1: kann nicht entfernt werden: ^2"},
    // Saving one: "^1: cannot be saved: ^2" with ^2 one of the reasons after it.
    {"kFileCannotSave", "^1: cannot be saved: ^2", "^1: kann nicht gespeichert werden: ^2"},
    {"kFileNothingReplaced", "^1: cannot be saved: ^2; nothing was replaced",
     "^1: kann nicht gespeichert werden: ^2; nichts wurde ersetzt"},
    {"kFileNoFileYet", "^1: the document has no file yet; save it under a name",
     "^1: Das Dokument hat noch keine Datei; speichern Sie es unter einem Namen"},
    {"kFileNameEmpty", "cannot save: the file name is empty",
     "Speichern nicht möglich: Der Dateiname ist leer"},
    {"kFileOfOpenDocument",
     "^1: cannot be saved: it is the file of the open document ^2; close that one first, or "
     "save under another name",
     "^1: kann nicht gespeichert werden: Es ist die Datei des geöffneten Dokuments ^2; "
     "schließen Sie dieses zuerst oder speichern Sie unter einem anderen Namen"},
    {"kFileNowLeadsElsewhere",
     "^1: cannot be saved: it now leads to ^2, not to the file that was opened or last saved; "
     "save under another name to keep both",
     "^1: kann nicht gespeichert werden: Es führt jetzt zu ^2, nicht zu der Datei, die geöffnet "
     "oder zuletzt gespeichert wurde; speichern Sie unter einem anderen Namen, um beide zu "
     "behalten"},
    {"kFileChangedSinceOpened",
     "^1: cannot be saved: another program changed the file since it was opened or last saved; "
     "save under another name to keep both",
     "^1: kann nicht gespeichert werden: Ein anderes Programm hat die Datei seit dem Öffnen oder "
     "letzten Speichern geändert; speichern Sie unter einem anderen Namen, um beide zu "
     "behalten"},
    {"kSaveIsFolder", "it is a folder; give a file name in it, such as ^1",
     "Es ist ein Ordner; geben Sie einen Dateinamen darin an, etwa ^1"},
    {"kSaveTooManyLinks", "too many symbolic links", "Zu viele symbolische Verknüpfungen"},
    {"kSaveLinkToNothing", "a symbolic link names nothing",
     "Eine symbolische Verknüpfung verweist auf nichts"},
    {"kSaveNotPlainFile", "it is not a plain file", "Es ist keine gewöhnliche Datei"},
    {"kSaveNoFolder", "the folder ^1 does not exist", "Den Ordner ^1 gibt es nicht"},
    {"kSaveNotAFolder", "^1 is not a folder", "^1 ist kein Ordner"},
    {"kSaveNameTooLong", "the file name is longer than ^1 bytes",
     "Der Dateiname ist länger als ^1 Byte"},
    {"kSaveChangedWhileSaving", "another program changed the file while it was being saved",
     "Ein anderes Programm hat die Datei während des Speicherns geändert"},
    {"kSaveOwnerNotKept", "its owner cannot be kept: ^1",
     "Ihr Eigentümer kann nicht beibehalten werden: ^1"},
    {"kSaveGroupNotKept", "its group ^1 cannot be kept: ^2",
     "Ihre Gruppe ^1 kann nicht beibehalten werden: ^2"},
    {"kSavePermissionsNotKept", "its permissions cannot be kept: ^1",
     "Ihre Zugriffsrechte können nicht beibehalten werden: ^1"},
    {"kSaveAttributesUnread", "its attributes cannot be read: ^1",
     "Ihre Attribute können nicht gelesen werden: ^1"},
    {"kSaveAttributeUnread", "its attribute ^1 cannot be read: ^2",
     "Ihr Attribut ^1 kann nicht gelesen werden: ^2"},
    {"kSaveAttributeNotKept", "its attribute ^1 cannot be kept: ^2",
     "Ihr Attribut ^1 kann nicht beibehalten werden: ^2"},
    // Why a file could not be written, for the errors a save meets most.
    {"kSaveFileTooBig", "the file would be larger than the system allows",
     "Die Datei würde größer, als das System erlaubt"},
    {"kSaveDiskFull", "the disk is full", "Der Datenträger ist voll"},
    {"kSaveQuotaUsed", "the disk quota is used up", "Das Speicherkontingent ist aufgebraucht"},
    {"kSaveNoPermission", "no permission to write there", "Keine Berechtigung, dort zu schreiben"},
    {"kSaveReadOnly", "the disk is read-only", "Der Datenträger ist schreibgeschützt"},
    {"kSaveNameLong", "the name is too long", "Der Name ist zu lang"},
};

// The system's errors a person meets with files, in German; English keeps the system's words.
constexpr struct {
  // An errno value, written by its symbolic name because the numbers differ between platforms.
  // Each error is listed once, as SystemReason answers from the first entry that matches.
  int error;
  // The name both wordings are registered under. The kSystem prefix is used by no key in
  // kFileTexts, so the two tables cannot overwrite each other's strings in the host.
  const char* key;
  // There is no English column beside it: the English wording is taken from strerror when the
  // strings are registered.
  const char* de;
} kSystemErrors[] = {
    {EACCES, "kSystemEACCES", "Keine Berechtigung"},
    {EPERM, "kSystemEPERM", "Vorgang nicht erlaubt"},
    {ENOENT, "kSystemENOENT", "Datei oder Ordner nicht gefunden"},
    {ENOTDIR, "kSystemENOTDIR", "Ist kein Ordner"},
    {EISDIR, "kSystemEISDIR", "Ist ein Ordner"},
    {ELOOP, "kSystemELOOP", "Zu viele symbolische Verknüpfungen"},
    {ENAMETOOLONG, "kSystemENAMETOOLONG", "Der Dateiname ist zu lang"},
    {ENOSPC, "kSystemENOSPC", "Kein Platz mehr auf dem Datenträger"},
    {EDQUOT, "kSystemEDQUOT", "Speicherkontingent überschritten"},
    {EROFS, "kSystemEROFS", "Der Datenträger ist schreibgeschützt"},
    {EIO, "kSystemEIO", "Ein-/Ausgabefehler"},
    {EBUSY, "kSystemEBUSY", "Gerät oder Ressource belegt"},
    {ETXTBSY, "kSystemETXTBSY", "Datei wird verwendet"},
    {EMFILE, "kSystemEMFILE", "Zu viele offene Dateien"},
    {ENFILE, "kSystemENFILE", "Zu viele offene Dateien im System"},
    {ENOMEM, "kSystemENOMEM", "Nicht genug Arbeitsspeicher"},
    {EFBIG, "kSystemEFBIG", "Die Datei ist zu groß"},
    {ENXIO, "kSystemENXIO", "Gerät oder Adresse nicht gefunden"},
    {EXDEV, "kSystemEXDEV", "Verweis über Dateisysteme hinweg"},
};

}  // namespace

// Values are given in the order of their numbers, the first for ^1. Messages nest by passing one
// result as a value of the next: the text of kSaveDiskFull as the second value of kFileCannotSave,
// after the path "a.doc", gives "a.doc: cannot be saved: the disk is full".
std::string FileText(const char* key, const std::vector<std::string>& values) {
  // With a session the host's strings decide, and the table below is not consulted, even for
  // English.
  if (Host* host = Host::Current()) return LocalText(*host, key, values);
  // Outside a session: the English text, never the key.
  for (const FileTextEntry& entry : kFileTexts)
    if (std::string_view(entry.key) == key) return FillIn(entry.en, values);
  // Reached without a session when kFileTexts has no such key, as with the kSystem keys, which
  // live in the other table. The key itself then serves as the template, so the caller still gets
  // a text that can be traced.
  return FillIn(key, values);
}

// Takes the error as an argument instead of reading errno, so calls made between the failure and
// this one, which may set errno anew, cannot change the reason reported. The result is a string of
// its own and stays valid when strerror is called again.
std::string SystemReason(int error) {
  // The table is short and is searched only to word a failure, so a plain scan is enough.
  for (const auto& known : kSystemErrors)
    if (known.error == error) {
      // The host is asked for only once the error is known to have a key; an unlisted error goes
      // straight to the system's words.
      Host* host = Host::Current();
      // If the host has no string for the key, for instance because AddFileTexts has not run on
      // it, the system's words stand in. Without a host nothing is returned here; the scan runs
      // out and ends at the same words below.
      if (host) return host->Translate(known.key).value_or(std::strerror(error));
    }
  // Serves errors that are not in the table as well as listed ones outside a session. EINVAL, for
  // example, has no entry, so it is given in the system's words even in a German session.
  return std::strerror(error);
}

// Walks both tables completely, so a new entry in either one is registered without any change
// here.
void AddFileTexts(Host& host) {
  // Entries that read the same in both languages, such as kWhereMember, are still registered for
  // each, so a lookup in either language finds them.
  for (const FileTextEntry& entry : kFileTexts) {
    // The templates go in with their ^ places unfilled; values are put in for each message, when
    // FileText is called.
    host.AddStrings("en_US", entry.key, entry.en);
    // Uses the same key as the English line, so callers name a message once and the host's
    // language picks the wording.
    host.AddStrings("de_DE", entry.key, entry.de);
  }
  // These keys are looked up by SystemReason, not by FileText, and their texts have no places to
  // fill.
  for (const auto& known : kSystemErrors) {
    // The wording is whatever strerror gives at the time of this call, so a session in English and
    // the fallback in SystemReason draw on the same source.
    host.AddStrings("en_US", known.key, std::strerror(known.error));
    // The German wording comes from the table, since strerror follows the process's locale and not
    // the host's language.
    host.AddStrings("de_DE", known.key, known.de);
  }
}

}  // namespace kestrum::host
