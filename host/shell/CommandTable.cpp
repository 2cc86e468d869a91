/*
 * Holds the shell's command language as data: one row per command with its help text, argument
 * counts, dialog rule, completion and handler. FindCommand turns a typed name into a row,
 * CommandTable exposes the whole list, and the help handler prints from the same rows, so a new
 * row shows up in help without further work. The table is built on first use and never changes
 * afterwards, which is what lets callers keep pointers and spans into it. Several handlers index
 * their arguments without counting them, so a row's counts have to be checked before its handler
 * runs.
 */
#include "shell/CommandTable.h"

#include <ostream>

#include "shell/CommandHandlers.h"

namespace kestrum::shell {
namespace {

using namespace commands;

// Joins the words with one blank each, whatever spacing the line had between them; only blanks
// inside quotes survive. Typing echo a   "b  c" prints a, one blank, then b and c with their two
// blanks, and the quotes themselves are gone because the parser has already removed them.
Result Echo(Shell& shell, const ParsedCommand& c) {
  std::string line;
  for (const Word& word : c.args) line += (line.empty() ? "" : " ") + word.text;
  shell.Out() << line << "\n";
  return Result::Ok();
}

// Declared ahead of its body because the two need each other: the table stores the address of
// Help, and Help walks the table.
Result Help(Shell& shell, const ParsedCommand& c);

// Only leaves the request with the shell and reports success, so the quit line itself counts as a
// command that worked.
Result Quit(Shell& shell, const ParsedCommand&) {
  shell.RequestQuit();
  return Result::Ok();
}

// Stands in maxArgs for no upper limit. Code that compares a count with maxArgs must test for it
// first, since every real count is greater than -1.
constexpr int kAny = -1;
using enum Completion;
using enum DialogBlocks;

// Returns the one table by reference. Rows appear in help in the order written here, so a new
// command belongs beside its relatives. The blocking column says what an open modal dialog stops:
// menu is kWithArguments, so a bare menu still lists the items while a dialog is up, but choosing
// one is held back; set, press, ok and cancel are kNever because they work on that very dialog.
const std::vector<CommandSpec>& Table() {
  // A function-local static is built once, on the first call, and lives until the program ends.
  // Rows are filled by position, so their values must follow the field order of CommandSpec;
  // synopsis, summary and details share one type, as do the two counts, and swapping them would
  // still compile. The counts are outer bounds where a command has several forms: session-data
  // allows 2 to 4, and its handler then insists on 4 for set and 2 for get or delete.
  static const std::vector<CommandSpec> table = {
      // Documents
      {"new",
       "[PAGES|PREFIX:PAGES[:START]]...",
       "make a new document and bring it to the front",
       "With no argument the document has one page; several sections are given as A:4 B:8.",
       0,
       kAny,
       kAlways,
       kNone,
       {},
       New},
      {"open",
       "PATH",
       "open a document file and bring it to the front",
       "",
       1,
       1,
       kAlways,
       kFile,
       {},
       Open},
      {"save",
       "[PATH]",
       "save the front document (to PATH: save as)",
       "A symbolic link is saved through to the file it names. A folder, or the file of another "
       "open document, is refused. When another program changed the document's own file since "
       "it was opened or last saved, save asks before replacing it (in a script, queue the "
       "answer first: answer yes).",
       0,
       1,
       kAlways,
       kFile,
       {},
       Save},
      {"close", "", "close the front document without asking", "", 0, 0, kAlways, kNone, {}, Close},
      {"front",
       "NAME|N",
       "bring an open document to the front (N counts from 0)",
       "",
       1,
       1,
       kAlways,
       kDocument,
       {},
       Front},
      {"pages",
       "",
       "list the front document's pages with their trap styles (* selected)",
       "",
       0,
       0,
       kNever,
       kNone,
       {},
       Pages},
      {"select-pages",
       "RANGE|none",
       "select pages of the front document: 3, 1-3, A1-A3, 1,4-5",
       "A number is the page with that label; a number no page carries, and +N always, is the "
       "Nth page of the document. Both ends of a range are read alike: where one is the Nth page, "
       "a number at the other end is too, so 1-5 is the first five pages even in a section "
       "numbered from 5. Pages named twice are selected once.",
       1,
       1,
       kAlways,
       kWords,
       {"none"},
       SelectPages},
      {"recover",
       "[N|all]",
       "open a document a session that ended without closing left a recovery copy of",
       "The shell lists the copies at start, numbered. A recovered document opens modified under "
       "its own file (save writes there, asking first when another program changed it since), "
       "or untitled under its name; its undo history is not kept. Without an argument: the only "
       "copy.",
       0,
       1,
       kAlways,
       kWords,
       {"all"},
       Recover},
      {"discard",
       "[N|all]",
       "remove a recovery copy a session that ended without closing left",
       "Without an argument: the only copy.",
       0,
       1,
       kAlways,
       kWords,
       {"all"},
       Discard},
      // Panel
      {"panel",
       "[TITLE]",
       "print the panel; with a title, drive that panel from now on",
       "Commands drive the panel of the first module that declares one; panel Greeter then "
       "drives the panel titled Greeter (as shown now), panel \"Trap Styles\" goes back.",
       0,
       1,
       kNever,
       kNone,
       {},
       Panel},
      {"show-panel", "", "show the panel", "", 0, 0, kAlways, kNone, {}, ShowPanel},
      {"hide-panel", "", "hide the panel", "", 0, 0, kAlways, kNone, {}, HidePanel},
      {"click",
       "ROW",
       "click a row of the list (ROW: its text, or #N)",
       "Hold keys with alt, cmd or shift before the command: shift click #4, alt click Heavy.",
       1,
       1,
       kAlways,
       kRow,
       {},
       Click},
      {"dblclick",
       "ROW [icon|text]|below",
       "double-click a row (its text, or its icon), or the empty part of the list below the rows",
       "",
       1,
       2,
       kAlways,
       kRow,
       {"below"},
       DoubleClick},
      {"button",
       "NAME",
       "press a button of the panel",
       "NAME is the button's name in the plug-in's resources: button new.",
       1,
       1,
       kAlways,
       kButton,
       {},
       Button},
      {"drag",
       "NAME",
       "drag the selected rows onto a button of the panel and drop them",
       "NAME is the button's name in the plug-in's resources: drag delete.",
       1,
       1,
       kAlways,
       kButton,
       {},
       Drag},
      {"menu",
       "[ITEM]",
       "list the panel menu, or choose an item",
       "ITEM is the item's name in the plug-in's resources (the list shows it beside the item) "
       "or the item's text.",
       0,
       1,
       kWithArguments,
       kMenuItem,
       {},
       Menu},
      {"saved-rows",
       "small|normal",
       "read the panel's saved preferences as if saved in small or normal rows",
       "The panel takes that row size, and it becomes the reference row mode: the menu's row-size "
       "item is checked while the panel's rows differ from it. kestrum --panel-rows starts so.",
       1,
       1,
       kAlways,
       kWords,
       {"small", "normal"},
       SavedRows},
      {"resize", "W H", "propose a new size for the panel", "", 2, 2, kAlways, kNone, {}, Resize},
      // Dialogs
      {"dialog",
       "",
       "print the open dialog: title, fields, which are disabled",
       "",
       0,
       0,
       kNever,
       kNone,
       {},
       Dialog},
      {"set",
       "FIELD VALUE",
       "fill in a field of the open dialog",
       "Trap style dialog: name; width, blackWidth, imageWidth, step, blackColor, blackDensity, "
       "slidingTrap (numbers); join, end, placement (an item as shown); objectsToImages, "
       "imagesToImages, internalImages, oneBitImages (on, off, mixed). Assign dialog: style, "
       "pages all|range, range TEXT. Replacement dialog: replacement.",
       2,
       2,
       kNever,
       kField,
       {},
       Set},
      {"press",
       "BUTTON",
       "press a button of the open dialog (assign)",
       "",
       1,
       1,
       kNever,
       kField,
       {"assign"},
       Press},
      {"ok", "", "press OK in the open dialog", "", 0, 0, kNever, kNone, {}, Ok},
      {"cancel", "", "press Cancel in the open dialog", "", 0, 0, kNever, kNone, {}, Cancel},
      // Answers
      {"answer",
       "yes|no|N",
       "queue the button for the next modal alert",
       "",
       1,
       1,
       kNever,
       kWords,
       {"yes", "no"},
       Answer},
      {"choose",
       "PATH|cancel",
       "queue the choice for the next file dialog",
       "",
       1,
       1,
       kNever,
       kFile,
       {"cancel"},
       Choose},
      // Other
      {"undo",
       "",
       "undo the last change of the front document (or the application)",
       "",
       0,
       0,
       kAlways,
       kNone,
       {},
       Undo},
      {"redo", "", "redo the change undone last", "", 0, 0, kAlways, kNone, {}, Redo},
      {"history", "", "print what undo and redo would do", "", 0, 0, kNever, kNone, {}, History},
      {"undo-limit",
       "[STEPS|unlimited]",
       "tell or set how many steps undo keeps",
       "Each document and the application keep their own history; the oldest steps go first "
       "when there are more. A lower limit drops steps at once, never changing the data. The "
       "default is 100; the option --undo-limit sets it when the shell starts.",
       0,
       1,
       kAlways,
       kWords,
       {"unlimited"},
       UndoLimit},
      {"locale",
       "NAME",
       "switch the user interface's language (en_US, de_DE, ...; en_XA is the pseudo-locale)",
       "In en_XA every text that goes through translation is shown bracketed, accented and a "
       "third longer, so a user's name shown translated, or a text left untranslated, stands out.",
       1,
       1,
       kAlways,
       kLocale,
       {},
       Locale},
      {"session-data",
       "set KEY int32|string VALUE | get KEY | delete KEY",
       "read and write the host's session data store",
       "",
       2,
       4,
       kNever,
       kWords,
       {"set", "get", "delete"},
       SessionData},
      {"state",
       "[POINTER]",
       "print the state as JSON (or the part at a JSON pointer)",
       "",
       0,
       1,
       kNever,
       kNone,
       {},
       State},
      {"expect",
       "POINTER VALUE",
       "fail unless the state holds VALUE at POINTER",
       "An unquoted VALUE is read as JSON where it can be (3, true, null); a quoted one is a "
       "string: expect /panel/rows/0 \"[No Trap Style]\".",
       2,
       2,
       kNever,
       kNone,
       {},
       Expect},
      {"expect-json",
       "POINTER JSON",
       "fail unless the state holds this JSON at POINTER",
       "expect-json /panel/selected '[1, 3]'",
       2,
       2,
       kNever,
       kNone,
       {},
       ExpectJson},
      {"expect-count",
       "POINTER N",
       "fail unless the list at POINTER holds N items",
       "",
       2,
       2,
       kNever,
       kNone,
       {},
       ExpectCount},
      {"expect-error",
       "TEXT COMMAND...",
       "run a command that must fail with a message containing TEXT and change nothing",
       "",
       2,
       kAny,
       kNever,
       kCommand,
       {},
       ExpectError},
      {"echo", "TEXT...", "print the words", "", 0, kAny, kNever, kNone, {}, Echo},
      {"help",
       "[COMMAND]",
       "list the commands, or tell about one",
       "",
       0,
       1,
       kNever,
       kCommand,
       {},
       Help},
      {"quit", "", "leave the shell", "", 0, 0, kNever, kNone, {}, Quit},
  };
  return table;
}

// Without an argument prints one aligned line per row; with one, prints that command's usage,
// summary and any details. Both forms read the same rows that commands are looked up in, so help
// cannot list a name that FindCommand would miss.
Result Help(Shell& shell, const ParsedCommand& c) {
  std::ostream& out = shell.Out();
  if (!c.args.empty()) {
    // The lookup is exact and case-sensitive, so help Save finds nothing although help save does.
    const CommandSpec* spec = FindCommand(Arg(c, 0));
    // Must come before the row is read: FindCommand answers an unknown name with a null pointer.
    if (!spec)
      return Result::Refused("unknown command: " + Arg(c, 0) + " (help lists the commands)");
    // The blank after the name is written only when a synopsis follows, so help undo prints the
    // bare name with no trailing blank.
    out << spec->name << (spec->synopsis.empty() ? "" : " ") << spec->synopsis << "\n  "
        << spec->summary << "\n";
    // Many rows have empty details; skipping them avoids a line holding nothing but the indent.
    if (!spec->details.empty()) out << "  " << spec->details << "\n";
    return Result::Ok();
  }
  for (const CommandSpec& spec : Table()) {
    // Name and synopsis are joined into one string first because the padding below needs their
    // combined length.
    std::string head =
        std::string(spec.name) + (spec.synopsis.empty() ? "" : " ") + std::string(spec.synopsis);
    // Only the head is painted, and the padding is measured on head rather than on what Paint
    // returns, so anything Paint adds does not shift the summary column.
    out << "  " << shell.Paint(head, "1");
    // Pads the head to 34 characters: save [PATH] has 11 and gets 23 blanks. A head of 34 or more,
    // such as the 35 characters of new with its synopsis, gets a single blank and pushes its
    // summary to the right. The comparison has to come before the subtraction, because sizes are
    // unsigned and 34 - 35 would wrap to a huge count.
    out << std::string(head.size() < 34 ? 34 - head.size() : 1, ' ') << spec.summary << "\n";
  }
  out << "Hold keys during a command with alt, cmd, shift before it. Rows: text or #N.\n";
  return Result::Ok();
}

}  // namespace

// A view of the static table, not a copy. It stays valid for the rest of the program because the
// vector is never resized.
std::span<const CommandSpec> CommandTable() { return Table(); }

// Compares whole names in table order and returns the first match, so of two rows with one name
// the later could never be reached. Null means there is no such command; otherwise the pointer
// stays good for the program's life and the caller does not own it.
const CommandSpec* FindCommand(std::string_view name) {
  // The loop variable has to be a reference: the address returned is that of the row in the table,
  // and a copy would be gone on return.
  for (const CommandSpec& spec : Table())
    if (spec.name == name) return &spec;
  return nullptr;
}

}  // namespace kestrum::shell
