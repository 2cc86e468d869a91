/*
 * Drives the host through a whole user session, action by action, and checks its state after each
 * one. Start boots a host on files written to a scratch folder; RunRandom draws actions from
 * Generator and Replay takes a given list, and both pass each action through Take and then Check.
 * Finish undoes and redoes the histories of the two start documents and of the application,
 * comparing saved bytes and style snapshots. Shrink replays ever smaller candidates, each in a
 * fresh Session, and ToCode prints a list as C++ source. A session runs once: Start has to succeed
 * before anything else touches host or ui.
 */
#include "UserSession.h"

#include <kestrum/Subject.h>
#include <kestrum/TrapStyles.h>
#include <kestrum/Widgets.h>
#include <platform/Regions.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>

#include "CorvaneID.h"
#include "Shrink.h"
#include "core/ObjectModel.h"
#include "model/ModelApi.h"

namespace reliability {

namespace model = kestrum::host::model;
using corvane_harness::ReadFile;
using kestrum::host::Ledger;
using kestrum::host::ModifierKeys;
using kestrum::host::UIResult;
using nlohmann::json;

namespace {

// Writes text as a C++ string literal. A hex escape swallows every hex digit after it, so each one
// is followed by a closing and an opening quote. "Übe" is the bytes C3 9C 62 65 and comes out as
// \xC3""\x9C""be; without the break the compiler would read \x9Cbe as a single escape.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  // The byte has to be unsigned: with a signed char, UTF-8 bytes from 0x80 up would be negative,
  // and the %02X below would print them sign-extended.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          // The escape takes six characters (backslash, x, two digits, two quotes) and the
          // terminator, so seven of the eight bytes are used.
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\x%02X\"\"", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The names have to match the enumerators exactly, because ToCode puts them behind "Do::" in
// source meant to compile. The switch has no default, so a compiler that warns about unhandled
// enumerators points here when Do grows.
const char* Name(Do what) {
  switch (what) {
    case Do::kClick:
      return "kClick";
    case Do::kDoubleClick:
      return "kDoubleClick";
    case Do::kMenu:
      return "kMenu";
    case Do::kNewButton:
      return "kNewButton";
    case Do::kDeleteButton:
      return "kDeleteButton";
    case Do::kDragToNew:
      return "kDragToNew";
    case Do::kDragToDelete:
      return "kDragToDelete";
    case Do::kField:
      return "kField";
    case Do::kDialogButton:
      return "kDialogButton";
    case Do::kOK:
      return "kOK";
    case Do::kCancel:
      return "kCancel";
    case Do::kUndo:
      return "kUndo";
    case Do::kRedo:
      return "kRedo";
    case Do::kSelectPages:
      return "kSelectPages";
    case Do::kNewDocument:
      return "kNewDocument";
    case Do::kOpenFile:
      return "kOpenFile";
    case Do::kSwitchDocument:
      return "kSwitchDocument";
    case Do::kCloseDocument:
      return "kCloseDocument";
    case Do::kSave:
      return "kSave";
    case Do::kShowPanel:
      return "kShowPanel";
    case Do::kHidePanel:
      return "kHidePanel";
  }
  return "?";
}

// keys is a bit set: kAlt | kCmd sets both alt and command and leaves shift false.
ModifierKeys KeysOf(int keys) {
  ModifierKeys m;
  m.alt = keys & kAlt;
  m.command = keys & kCmd;
  m.shift = keys & kShift;
  return m;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

json StyleEntry(const std::string& name, double width) {
  return {{"name", name}, {"real1", width}, {"real2", width / 2}};
}

// The files a session starts from and loads from. Names that differ only in case, non-ASCII
// names and a fixed style's key as a user's name are there from the start.
void WriteFiles(const std::filesystem::path& folder) {
  // Six pages in the section and six entries in "pages", one for each page. The third has a null
  // style, the fourth names the default style, and "Thin" is used twice, so deleting or renaming a
  // style meets pages that use it, pages that don't and a page with none.
  json alpha = {{"format", "kestrum-document"},
                {"version", 1},
                {"name", "Alpha"},
                {"sections", {{{"prefix", ""}, {"start", 1}, {"pages", 6}}}},
                {"styles",
                 {StyleEntry("Thin", 0.1), StyleEntry("thin", 0.15), StyleEntry("Wide", 1),
                  StyleEntry("Überfüllung", 0.3), StyleEntry("kFormatColon", 0.2)}},
                {"default_style", "[Default]"},
                {"pages",
                 {{{"style", "Thin"}},
                  {{"style", "Wide"}},
                  {{"style", nullptr}},
                  {{"style", "[Default]"}},
                  {{"style", "Überfüllung"}},
                  {{"style", "Thin"}}}}};
  // Two sections, the second with prefix A, give 2 + 3 = 5 pages, which is what ranges such as
  // "A1-A3" in Generator::Range aim at. The default style here is one of the document's own.
  json beta = {{"format", "kestrum-document"},
               {"version", 1},
               {"name", "Beta"},
               {"sections",
                {{{"prefix", ""}, {"start", 1}, {"pages", 2}},
                 {{"prefix", "A"}, {"start", 1}, {"pages", 3}}}},
               {"styles", {StyleEntry("Beta 1", 0.5), StyleEntry("Thin", 0.4)}},
               {"default_style", "Beta 1"}};
  // "Thin" is also in Alpha (0.1) and Beta (0.4) but has width 0.11 here, so loading this file
  // into either meets a name that is taken by different settings.
  json library = {
      {"format", "kestrum-document"},
      {"version", 1},
      {"name", "Library"},
      {"sections", {{{"pages", 1}}}},
      {"styles", {StyleEntry("Thin", 0.11), StyleEntry("Imported", 0.7), StyleEntry("名前", 0.2)}}};
  json empty = {{"format", "kestrum-document"},
                {"version", 1},
                {"name", "Empty"},
                {"sections", {{{"pages", 2}}}}};
  // A copy of the library in which only the version differs, so whatever the host does differently
  // with this file comes from the version number alone.
  json future = library;
  future["version"] = 99;
  WriteFile(folder / "Alpha-source.kdoc", alpha.dump(2));
  WriteFile(folder / "Beta-source.kdoc", beta.dump(2));
  WriteFile(folder / "Library.kdoc", library.dump(2));
  WriteFile(folder / "Empty.kdoc", empty.dump(2));
  WriteFile(folder / "Future.kdoc", future.dump(2));
  // The JSON stops after a comma, so no parser can complete it.
  WriteFile(folder / "Malformed.kdoc", "{\"format\": \"kestrum-document\", \"version\": 1,");
}

// Names the generator opens or loads. Missing.kdoc is not written by WriteFiles, which gives the
// case of an absent file. Beta.kdoc is written by Start and belongs to a start document that is
// already open.
const std::vector<std::string> kFiles = {"Library.kdoc",   "Empty.kdoc",   "Future.kdoc",
                                         "Malformed.kdoc", "Missing.kdoc", "Beta.kdoc"};

}  // namespace

// Prints one action as a designated initializer and leaves out members that hold their default: 0
// for index and keys, empty strings, 1 for answer. A plain click on row 0 prints as {.what =
// Do::kClick}. The values left out have to agree with the defaults in Action, or a pasted list
// would replay differently. The order has to follow the declaration order, as C++ demands of
// designated initializers.
std::string ToCode(const Action& a) {
  std::string out = std::string("{.what = Do::") + Name(a.what);
  if (a.index) out += ", .index = " + std::to_string(a.index);
  if (a.keys) out += ", .keys = " + std::to_string(a.keys);
  if (!a.field.empty()) out += ", .field = " + Quote(a.field);
  if (!a.text.empty()) out += ", .text = " + Quote(a.text);
  if (a.answer != 1) out += ", .answer = " + std::to_string(a.answer);
  return out + "}";
}

// The result is a braced list that can stand as the actions member of a regression entry; the
// comma after the last action is legal there.
std::string ToCode(const std::vector<Action>& actions) {
  std::string out = "{\n";
  for (const Action& a : actions) out += "    " + ToCode(a) + ",\n";
  return out + "}";
}

// ---- Generator
// ------------------------------------------------------------------------------------

struct Session::Generator {
  // Choices depend on the seed and also on the live session, since Next reads the rows, dialog
  // fields and open documents. The same seed therefore gives the same actions only as long as the
  // host behaves the same; for a lasting case keep the action list, not the seed.
  explicit Generator(std::uint64_t seed) : rng(seed) {}

  // Gives 0 to n - 1. With n at 0 or below it returns 0 and draws nothing from rng, so an empty
  // list yields index 0, which callers must be able to bear.
  int Uniform(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool Chance(int percent) { return Uniform(100) < percent; }
  // Needs a non-empty vector, because Uniform answers 0 for an empty one and that index would be
  // out of range. The reference lives only as long as the vector.
  template <class T>
  const T& Pick(const std::vector<T>& from) {
    return from[static_cast<std::size_t>(Uniform(static_cast<int>(from.size())))];
  }

  // Half of the draws hold no key, 20% command, 15% shift, 12% alt and 3% alt with command; a roll
  // of 90 gives kAlt.
  int Keys() {
    int roll = Uniform(100);
    if (roll < 50) return 0;
    if (roll < 70) return kCmd;
    if (roll < 85) return kShift;
    if (roll < 97) return kAlt;
    return kAlt | kCmd;
  }

  std::string Word() {
    static const std::string letters = "abcdefgxyzABCXYZ";
    std::string word;
    // n is drawn once, in the initializer, so the word has one to six letters; drawing it in the
    // condition would reroll the length on every pass.
    for (int i = 0, n = 1 + Uniform(6); i < n; ++i)
      word += letters[static_cast<std::size_t>(Uniform(static_cast<int>(letters.size())))];
    return word;
  }

  // With rows present, 35% of the names come from the pool, 20% repeat a name already in the list
  // and 45% are random words. Without rows the middle share goes to the words, which keeps Pick
  // away from an empty vector.
  std::string Name(const std::vector<kestrum::host::ListRow>& rows) {
    static const std::vector<std::string> pool = {"",
                                                  "Alpha",
                                                  "alpha",
                                                  "ALPHA",
                                                  "Thin",
                                                  "thin",
                                                  "Wide",
                                                  "Überfüllung",
                                                  "ÜBERFÜLLUNG",
                                                  "名前",
                                                  "Quote \"q\"",
                                                  "It's",
                                                  "line\nbreak",
                                                  "  padded  ",
                                                  "[Default]",
                                                  "[No Trap Style]",
                                                  "kFormatColon",
                                                  "tab\there",
                                                  std::string(300, 'n')};
    int roll = Uniform(100);
    if (roll < 35) return Pick(pool);
    if (roll < 55 && !rows.empty()) return Pick(rows).text;
    return Word();
  }

  // The values stay text, as typed into a field, so the dialog's own parsing is under test: units,
  // a decimal comma, hex, non-numbers, and magnitudes near and beyond the range of a double (1e308
  // and 1e400).
  std::string Real() {
    static const std::vector<std::string> pool = {
        "0",    "0.25", "1",     "4.5",   "8",     "8.01",  "9",     "-1",   "-0",
        "abc",  "",     " ",     "1e308", "1e400", "nan",   "inf",   "2 pt", "50 %",
        "0x10", "3,5",  "12abc", "100",   "101",   "0.125", "7.999", "1e-9", "-1e308"};
    return Pick(pool);
  }

  // Ranges that fit some document, such as 1-6 for all of Alpha, are mixed with reversed,
  // open-ended, signed, padded and malformed ones. Which of them are valid depends on the front
  // document at the time.
  std::string Range() {
    static const std::vector<std::string> pool = {
        "",   "1",  "2",  "1-3", "3-1", "0", "-1",  "99999", "a-b", "1,,2", "1,3", "A1-A3",
        "A2", "+2", "+0", "1-",  "-",   ",", "2-2", "A9",    "B1",  "1-6",  " 2 "};
    return Pick(pool);
  }

  // The empty string, 15% of the draws, makes RunMenu queue no path for the file choice.
  std::string File() { return Chance(15) ? std::string() : Pick(kFiles); }

  // Picks a field from the dialog that is open now and a text that suits its kind. Static texts
  // and buttons are skipped, as they take no value. A kind without a branch below keeps an empty
  // text.
  Action FieldAction(Session& s) {
    auto fields = s.ui->DialogFields();
    std::vector<kestrum::host::FieldInfo> usable;
    for (const auto& f : fields)
      if (f.kind != kestrum::host::WidgetKind::kStatic &&
          f.kind != kestrum::host::WidgetKind::kButton)
        usable.push_back(f);
    Action a{.what = Do::kField};
    // A dialog with nothing to fill in gets OK instead, which also keeps Pick from an empty
    // vector.
    if (usable.empty()) return Action{.what = Do::kOK};
    const auto& field = Pick(usable);
    a.field = field.name;
    if (field.kind == kestrum::host::WidgetKind::kText) {
      a.text = Name(s.ui->ListRows(kTrapStyleListWidgetID));
    } else if (field.kind == kestrum::host::WidgetKind::kReal) {
      a.text = Real();
    } else if (field.kind == kestrum::host::WidgetKind::kPageRange) {
      a.text = Range();
    } else if (field.kind == kestrum::host::WidgetKind::kCheckBox) {
      static const std::vector<std::string> states = {"on", "off", "toggle", ""};
      a.text = Pick(states);
    } else if (field.kind == kestrum::host::WidgetKind::kDropDown) {
      // 45% choose by index, where the + 1 lets the index lie one past the last item: three items
      // give "0" to "3". Another 50% choose by item text and 5% name an item that is not there. An
      // empty list goes to the index branch, since Pick could not serve it.
      int roll = Uniform(100);
      if (roll < 45 || field.items.empty())
        a.text = std::to_string(Uniform(static_cast<int>(field.items.size()) + 1));
      else if (roll < 95)
        a.text = Pick(field.items);
      else
        a.text = "no such item";
    }
    return a;
  }

  // Chooses the next action from what the UI shows at this moment, so it has to be called after
  // the previous action was taken in full. Random draws happen in code order; adding or moving one
  // changes what every existing seed produces.
  Action Next(Session& s) {
    Action a;
    a.answer = Chance(70) ? 1 : 2;
    const int rows = static_cast<int>(s.ui->ListRows(kTrapStyleListWidgetID).size());
    auto dialog = s.ui->Dialog();
    // In 7% of the cases an open dialog is ignored and an ordinary action follows, which tests
    // that Execute or the UI deals with it while the dialog is up.
    if (dialog && Chance(93)) {
      int roll = Uniform(100);
      // In the assign dialog, rolls 0 to 14 press its assign button and 15 to 69 set a field; in
      // other dialogs 0 to 69 all set a field. After that 18% press OK and 12% press Cancel.
      if (dialog->view == kAssignTrapStyleDialogRsrcID && roll < 15)
        return {.what = Do::kDialogButton, .field = "assign", .answer = a.answer};
      if (roll < 70) {
        Action f = FieldAction(s);
        f.answer = a.answer;
        return f;
      }
      if (roll < 88) return {.what = Do::kOK, .answer = a.answer};
      return {.what = Do::kCancel};
    }
    auto panel = s.ui->Panel(kTrapStylePanelWidgetID);
    // A hidden panel is soon shown again, because CheckPanel has nothing to compare while it is
    // hidden.
    if (panel && !panel->shown && Chance(30)) return {.what = Do::kShowPanel};
    int roll = Uniform(1000);
    // The limits are cumulative thousandths, so the share of a branch is its limit less the one
    // before: double clicks get 270 - 230 = 40, or 4%. A new branch has to take its share from a
    // neighbour and keep the limits rising.
    auto within = [&](int limit) { return roll < limit; };
    if (within(230)) {
      a.what = Do::kClick;
      // 3% of the clicks go to one of the two positions just below the last row. With no rows,
      // Uniform gives 0 and the click misses as well.
      a.index = Chance(97) ? Uniform(rows) : rows + Uniform(2);
      a.keys = Keys();
    } else if (within(270)) {
      a.what = Do::kDoubleClick;
      a.index = Uniform(rows + 1);
      a.keys = Chance(80) ? 0 : kAlt;
    } else if (within(460)) {
      a.what = Do::kMenu;
      // Covers eight consecutive action IDs from kNewTrapStyleActionID on, so those IDs have to
      // stay contiguous for the menu items to be reached.
      a.index = static_cast<int>(kNewTrapStyleActionID) + Uniform(8);
      if (a.index == static_cast<int>(kLoadTrapStylesActionID)) a.text = File();
      a.keys = Chance(90) ? 0 : kAlt;
    } else if (within(510)) {
      a.what = Do::kNewButton;
      a.keys = Chance(75) ? 0 : kAlt;
    } else if (within(560)) {
      a.what = Do::kDeleteButton;
      a.keys = Chance(70) ? 0 : kAlt;
    } else if (within(590)) {
      a.what = Do::kDragToNew;
      a.keys = Chance(80) ? 0 : kAlt;
    } else if (within(620)) {
      a.what = Do::kDragToDelete;
      a.keys = Chance(70) ? 0 : kAlt;
    } else if (within(720)) {
      a.what = Do::kUndo;
    } else if (within(790)) {
      a.what = Do::kRedo;
    } else if (within(850)) {
      a.what = Do::kSelectPages;
      a.text = Range();
    } else if (within(862)) {
      a.what = Do::kNewDocument;
      a.index = 1 + Uniform(4);
    } else if (within(880)) {
      a.what = Do::kOpenFile;
      a.text = Pick(kFiles);
    } else if (within(930)) {
      a.what = Do::kSwitchDocument;
      // The extra position, one past the last document, makes SwitchDocument leave no document in
      // front.
      a.index = Uniform(static_cast<int>(model::Documents(*s.host).size()) + 1);
    } else if (within(945)) {
      a.what = Do::kCloseDocument;
      // opened holds only documents the session made or opened itself, so the start documents are
      // not candidates. When it is empty the index is 0 and CloseDocument refuses.
      a.index = Uniform(std::max<int>(1, static_cast<int>(s.opened.size())));
    } else if (within(955)) {
      a.what = Do::kSave;
    } else if (within(975)) {
      a.what = Do::kHidePanel;
    } else {
      a.what = Do::kShowPanel;
    }
    return a;
  }

  // The standard fixes the output of this engine but not that of uniform_int_distribution, so a
  // seed can give other actions with another standard library.
  std::mt19937_64 rng;
};

// ---- Session
// -------------------------------------------------------------------------------------

Session::Session() = default;

// An open dialog is cancelled while the host still exists, since ui was found in the host and must
// not be used after the reset. The ui test covers a Start that failed before finding it.
Session::~Session() {
  if (ui && ui->IsDialogOpen()) ui->PressCancel();
  host.reset();
}

// Sets up all that Finish compares against later. On false, error holds the reason and the session
// can't be used further, only destroyed.
bool Session::Start(std::string& error) {
  // The counter gives each session of the process its own scratch name; Shrink creates many of
  // them. It is atomic, so sessions started on several threads would not share a number either.
  static std::atomic<int> counter{0};
  scratch.emplace("corvane-session", std::to_string(++counter));
  const std::filesystem::path& folder = scratch->Path();
  WriteFiles(folder);

  host = corvane_harness::BootHostWithModule(error);
  if (!error.empty()) return false;
  // The end of a session undoes every step back to the start.
  model::SetUndoLimit(*host, kestrum::host::kUnlimitedUndo);
  ui = host->Find<kestrum::host::UISubsystem>();
  if (!ui) {
    error = "no UI subsystem";
    return false;
  }
  for (const char* name : {"Alpha", "Beta"}) {
    ErrorCode code = kSuccess;
    // The hand-written source is opened and saved at once under another name, and that saved file
    // becomes the reference. Finish compares bytes, so both sides have to come from the host's own
    // writer; the source's formatting would differ without any change in content.
    IDocument* document = model::OpenDocumentFile(
        *host, (folder / (std::string(name) + "-source.kdoc")).string(), true, &code);
    if (!document) {
      error = model::LastFileError(*host);
      return false;
    }
    const std::string path = (folder / (std::string(name) + ".kdoc")).string();
    if (model::SaveDocument(*host, document, path) != kSuccess) {
      error = model::LastFileError(*host);
      return false;
    }
    startDocuments.push_back(document);
    startFiles.push_back(ReadFile(path));
  }
  model::MakeFront(*host, startDocuments.front());
  if (auto shown = ui->ShowPanel(kTrapStylePanelWidgetID); !shown) {
    error = shown.message;
    return false;
  }
  // Taken after the panel is shown and before the first action, so anything start-up does to the
  // application's styles belongs to the baseline.
  startApp = AppSnapshot();
  host->GetJournal().Clear();
  return true;
}

namespace {

// Clears what an action leaves for the next: queued answers, alerts, the journal and the error.
void Settle(kestrum::host::Host& host) {
  // Unused answers must go, or the next action's alert would be answered with a button meant for
  // this one. The error is cleared so that it can't be blamed on a later action.
  auto& answers = host.Answers();
  answers.alertButtons.clear();
  answers.fileChoices.clear();
  answers.alerts.clear();
  answers.unanswered.reset();
  host.GetJournal().Clear();
  model::ClearGlobalError(host);
}

}  // namespace

// Runs one action and keeps its traces. The alerts and the global error are copied before Settle
// clears them, and Count runs first so that it sees the dialog as the action left it.
UIResult Session::Take(const Action& action) {
  UIResult result = Execute(action);
  Count(action, result);
  lastAlerts = host->Answers().alerts;
  lastError = model::GlobalError(*host);
  Settle(*host);
  return result;
}

// A text dump for comparing states: one block per open document, then the application's styles,
// then on request the list rows, with * for selected, and the dialog. Pages without a style, an
// absent undo name and no dialog show as "-". Reals have the stream's default six significant
// digits.
std::string Session::State(bool withUI) {
  std::ostringstream out;
  auto styles = [&](IDocument* document) {
    for (const auto& s : model::Styles(*host, document)) {
      const auto& v = s.settings;
      out << "  style " << s.uid << " " << Quote(s.name) << (s.isDefault ? " default" : "") << " "
          << v.flag1 << v.flag2 << v.flag3 << v.flag4 << " " << v.real1 << " " << v.real2 << " "
          << v.real3 << " " << v.real4 << " " << v.real5 << " " << v.real6 << " " << v.real7 << " "
          << v.choice1 << v.choice2 << v.choice3 << "\n";
    }
  };
  IDocument* front = model::FrontDocument(*host);
  for (IDocument* document : model::Documents(*host)) {
    out << "document" << (document == front ? " (front)" : "") << "\n";
    styles(document);
    for (const auto& page : model::Pages(*host, document))
      out << "  page " << page.label << " " << (page.style ? Quote(*page.style) : "-") << "\n";
    auto undo = model::UndoName(*host, document);
    out << "  undo " << (undo ? *undo : "-") << "\n";
  }
  out << "application\n";
  styles(nullptr);
  if (!withUI) return out.str();
  out << "rows";
  for (const auto& row : ui->ListRows(kTrapStyleListWidgetID))
    out << " " << Quote(row.text) << (row.selected ? "*" : "");
  auto dialog = ui->Dialog();
  out << "\ndialog " << (dialog ? std::to_string(dialog->view) : "-") << "\n";
  return out.str();
}

// One line for each application style with its uid, name and settings, in table order. Finish
// compares these lists whole, so a style that comes back with another uid or in another place
// counts as a difference.
std::vector<std::string> Session::AppSnapshot() {
  std::vector<std::string> lines;
  for (const auto& s : model::Styles(*host, nullptr)) {
    std::ostringstream line;
    const auto& v = s.settings;
    line << s.uid << " " << s.name << (s.isDefault ? " default" : "") << " " << v.flag1 << v.flag2
         << v.flag3 << v.flag4 << " " << v.real1 << " " << v.real2 << " " << v.real3 << " "
         << v.real4 << " " << v.real5 << " " << v.real6 << " " << v.real7 << " " << v.choice1
         << v.choice2 << v.choice3;
    lines.push_back(line.str());
  }
  return lines;
}

namespace {

// The actions a modal dialog blocks in the layout window as well as in the panel.
bool BlockedByDialog(Do what) {
  // kShowPanel is not listed, so it goes through with a dialog open, as do clicks, menus and
  // buttons, whose outcome is left to the UI.
  switch (what) {
    case Do::kUndo:
    case Do::kRedo:
    case Do::kSelectPages:
    case Do::kNewDocument:
    case Do::kOpenFile:
    case Do::kSwitchDocument:
    case Do::kCloseDocument:
    case Do::kSave:
    case Do::kHidePanel:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Turns an action into the UI or model call for it. An action that can't be done gives a refused
// result, which Take only counts: refusals are normal in a random session, and failures are for
// Check to find.
UIResult Session::Execute(const Action& a) {
  auto& answers = host->Answers();
  // Up to three alerts in a single action get the same button; Settle drops the answers that were
  // not used.
  answers.alertButtons.assign(3, static_cast<int16>(a.answer));
  const ModifierKeys keys = KeysOf(a.keys);
  const bool dialogOpen = ui->IsDialogOpen();
  IDocument* front = model::FrontDocument(*host);
  if (dialogOpen && BlockedByDialog(a.what)) return UIResult::Refused("a dialog is open");
  switch (a.what) {
    case Do::kClick:
      return ui->ClickRow(kTrapStyleListWidgetID, a.index, keys);
    case Do::kDoubleClick:
      return ui->DoubleClickRow(kTrapStyleListWidgetID, a.index, keys);
    case Do::kMenu:
      return RunMenu(a, keys);
    case Do::kNewButton:
      return ui->PressButton(kNewTrapStyleButtonWidgetID, keys);
    case Do::kDeleteButton:
      return ui->PressButton(kDeleteTrapStyleButtonWidgetID, keys);
    case Do::kDragToNew:
      return ui->DragSelection(kTrapStyleListWidgetID, kNewTrapStyleButtonWidgetID, keys).result;
    case Do::kDragToDelete:
      return ui->DragSelection(kTrapStyleListWidgetID, kDeleteTrapStyleButtonWidgetID, keys).result;
    case Do::kField:
      return ui->SetDialogField(a.field, a.text, keys);
    case Do::kDialogButton:
      return ui->PressDialogButton(a.field, keys);
    case Do::kOK:
      return ui->PressOK(keys);
    case Do::kCancel:
      return ui->PressCancel(keys);
    case Do::kUndo:
    case Do::kRedo:
      return StepHistory(a.what == Do::kUndo, front);
    case Do::kSelectPages:
      return SelectPages(front, a.text);
    case Do::kNewDocument:
      return NewDocument(a.index);
    case Do::kOpenFile:
      return OpenFile(a.text);
    case Do::kSwitchDocument:
      return SwitchDocument(a.index);
    case Do::kCloseDocument:
      return CloseDocument(a.index);
    case Do::kSave:
      return Save(front);
    case Do::kShowPanel:
      return ui->ShowPanel(kTrapStylePanelWidgetID);
    case Do::kHidePanel:
      return ui->HidePanel(kTrapStylePanelWidgetID);
  }
  return UIResult::Refused("unknown action");
}

// The load item asks for a file, so its answer has to be queued before the item runs. An empty
// text queues nullopt in place of a path.
UIResult Session::RunMenu(const Action& a, ModifierKeys keys) {
  if (a.index == static_cast<int>(kLoadTrapStylesActionID))
    host->Answers().fileChoices.push_back(
        a.text.empty() ? std::nullopt : std::optional((Folder() / a.text).string()));
  return ui->RunMenuItem(kTrapStylePanelWidgetID, static_cast<ActionID>(a.index), keys);
}

// A null front steps the application's own history, the one Finish undoes with nullptr. Lazy
// notifications are delivered before the return, since Check compares the panel with the model
// next.
UIResult Session::StepHistory(bool undo, IDocument* front) {
  ErrorCode code = undo ? model::Undo(*host, front) : model::Redo(*host, front);
  model::DeliverLazyNotifications(*host);
  return code == kSuccess ? UIResult{} : UIResult::Refused("nothing to undo or redo");
}

UIResult Session::SelectPages(IDocument* front, const std::string& range) {
  if (!front) return UIResult::Refused("no document");
  std::string error;
  return model::SelectPageRange(*host, front, range, error) ? UIResult{} : UIResult::Refused(error);
}

// The page count is raised to at least 1, so an action written without an index still makes a
// document. The counter made is shared with Save, so numbers in names may skip: "Made 1" can be
// followed by saved-2.kdoc and "Made 3".
UIResult Session::NewDocument(int pages) {
  std::string error;
  IDocument* document = model::CreateDocument(*host, "Made " + std::to_string(++made),
                                              {{"", 1, std::max(1, pages)}}, true, &error);
  if (!document) return UIResult::Refused(error);
  opened.push_back(document);
  model::DeliverLazyNotifications(*host);
  return {};
}

UIResult Session::OpenFile(const std::string& name) {
  const auto before = model::Documents(*host);
  ErrorCode code = kSuccess;
  IDocument* document = model::OpenDocumentFile(*host, (Folder() / name).string(), true, &code);
  model::DeliverLazyNotifications(*host);
  if (!document) return UIResult::Refused(model::LastFileError(*host));
  // Opening a file may return a document that was open before. Recording it again would list it
  // twice, or would let CloseDocument close a start document that Finish still needs.
  if (std::find(before.begin(), before.end(), document) == before.end()) opened.push_back(document);
  return {};
}

// With two documents, positions 0 and 1 bring one to the front and 2 leaves none there. A negative
// position turns into a huge unsigned index and has the same effect as 2.
UIResult Session::SwitchDocument(int position) {
  const auto documents = model::Documents(*host);
  const auto index = static_cast<std::size_t>(position);
  model::MakeFront(*host, index < documents.size() ? documents[index] : nullptr);
  model::DeliverLazyNotifications(*host);
  return {};
}

UIResult Session::CloseDocument(int position) {
  const auto index = static_cast<std::size_t>(position);
  if (index >= opened.size()) return UIResult::Refused("no such document");
  IDocument* document = opened[index];
  // The pointer leaves the list before the close, so later actions can't pick a document that may
  // be gone.
  opened.erase(opened.begin() + position);
  ErrorCode code = model::CloseDocument(*host, document);
  model::DeliverLazyNotifications(*host);
  return code == kSuccess ? UIResult{} : UIResult::Refused("close failed");
}

UIResult Session::Save(IDocument* front) {
  if (!front) return UIResult::Refused("no document");
  // Any document that is not a start document is saved under a fresh number each time, even one
  // opened from a file, so Library.kdoc and the other inputs keep their content for later loads.
  const bool start =
      std::find(startDocuments.begin(), startDocuments.end(), front) != startDocuments.end();
  // A made document has no file yet; the start documents keep the files they came with.
  std::string path;
  if (!start) path = (Folder() / ("saved-" + std::to_string(++made) + ".kdoc")).string();
  if (model::SaveDocument(*host, front, path) != kSuccess)
    return UIResult::Refused(model::LastFileError(*host));
  // Every file the host writes, it opens again.
  const std::string written = front->GetFile().GetPath();
  if (auto problem = model::DocumentFileProblem(*host, written)) {
    // The result alone would pass as an ordinary refusal, so the problem is also stored; Check
    // reports it first and turns it into a failure of the session.
    reopenFailure = "the saved file does not open: " + *problem;
    return UIResult::Refused(*reopenFailure);
  }
  return {};
}

// Holds after every action, with or without an open dialog, and returns the first rule that is
// broken. The host-wide checks come before the panel, whose probe changes the selection and puts
// it back.
std::optional<std::string> Session::Check() {
  if (reopenFailure) return reopenFailure;
  if (std::string misses = corvane_harness::DescribeMisses(*host); !misses.empty()) return misses;
  // No object reference may outlive the action that took it, even while a dialog stays open.
  if (Ledger::Outstanding(host->Objects()) != 0)
    return "the reference ledger does not balance: " + Ledger::Describe(host->Objects());
  if (KsLiveRegionCount() != 0)
    return "graphics regions still live: " + std::to_string(KsLiveRegionCount());
  auto dialog = ui->Dialog();
  // The assign dialog is the one place where a command sequence may span several actions. Anywhere
  // else an open sequence means that some path neither ended nor aborted it.
  if (model::IsSequenceOpen(*host) && !(dialog && dialog->view == kAssignTrapStyleDialogRsrcID))
    return std::string("a command sequence is left open") +
           (dialog ? " under dialog " + std::to_string(dialog->view) : "");
  // A page names its style by text, so a delete or rename that forgets the pages leaves a dangling
  // name. The comparison is exact: "Thin" and "thin" are two styles.
  for (IDocument* document : model::Documents(*host)) {
    std::set<std::string> names;
    for (const auto& style : model::Styles(*host, document)) names.insert(style.name);
    for (const auto& page : model::Pages(*host, document))
      if (page.style && !names.count(*page.style))
        return "page " + page.label + " refers to the missing style \"" + *page.style + "\"";
  }
  return CheckPanel();
}

// Rebuilds the list the panel ought to show from the model and compares it row by row. A hidden
// panel passes. With no front document the rows have to show the application's styles.
std::optional<std::string> Session::CheckPanel() {
  auto panel = ui->Panel(kTrapStylePanelWidgetID);
  if (!panel || !panel->shown) return std::nullopt;
  IDocument* front = model::FrontDocument(*host);
  const auto styles = model::Styles(*host, front);
  const int32 fixed = model::StyleTable(*host, front)->GetFixedStyleCount();
  std::vector<const kestrum::host::StyleInfo*> expected;
  // The fixed styles lead in table order and the others follow, sorted by QdString. Each style is
  // taken once, so expected has as many entries as the table; ProbeRowStyles relies on that count.
  // The pointers refer into styles, which must stay unchanged until the return.
  for (int32 i = 0; i < fixed && i < static_cast<int32>(styles.size()); ++i)
    expected.push_back(&styles[static_cast<std::size_t>(i)]);
  std::vector<const kestrum::host::StyleInfo*> others;
  for (std::size_t i = static_cast<std::size_t>(std::max(fixed, 0)); i < styles.size(); ++i)
    others.push_back(&styles[i]);
  // Names go through QdString because the list has to match the host's string order, not the byte
  // order of std::string. The stable sort leaves names that compare equal in table order.
  std::stable_sort(others.begin(), others.end(), [](const auto* a, const auto* b) {
    return QdString(a->name) < QdString(b->name);
  });
  expected.insert(expected.end(), others.begin(), others.end());

  const auto rows = ui->ListRows(kTrapStyleListWidgetID);
  auto describe = [&] {
    std::string text = "\n  rows:";
    for (const auto& row : rows) text += " \"" + row.text + "\"";
    text += "\n  expected:";
    for (const auto* s : expected) text += " \"" + (s->fixed ? s->display : s->name) + "\"";
    return text;
  };
  if (rows.size() != expected.size()) return "the list does not show the table" + describe();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& want = expected[i]->fixed ? expected[i]->display : expected[i]->name;
    if (rows[i].text != want) return "row " + std::to_string(i) + " is out of order" + describe();
  }

  const auto selection = ui->ListSelection(kTrapStyleListWidgetID);
  // Delete is expected only for a non-empty selection in which every row can be deleted; one fixed
  // style among several rows disables it. The range test comes before the lookup, so a stray row
  // number makes the result false instead of reading past expected.
  bool allowed = !selection.empty();
  for (int32 row : selection)
    allowed = allowed && row >= 0 && row < static_cast<int32>(expected.size()) &&
              expected[static_cast<std::size_t>(row)]->canDelete;
  kestrum::host::Boss* button = ui->FindWidget(kDeleteTrapStyleButtonWidgetID);
  if (!button) return std::string("the panel has no Delete button");
  if (ui->DescribeWidget(button).enabled != allowed)
    return std::string("the Delete button is ") + (allowed ? "disabled" : "enabled") +
           " although the selection " + (allowed ? "may" : "may not") + " be deleted";
  // The probe reselects rows, so it is left out while a dialog is up.
  if (ui->IsDialogOpen()) return std::nullopt;
  return ProbeRowStyles();
}

// The list keeps a style for each row that only the observer sees. Selecting every row, in
// reverse, and telling the observer that a style changed makes it select again by those
// styles: any row whose style is wrong or shared with another row comes back elsewhere.
std::optional<std::string> Session::ProbeRowStyles() {
  kestrum::host::Boss* list = ui->FindWidget(kTrapStyleListWidgetID);
  auto observer = Query<IObserver>(list);
  auto controller = Query<IListBoxController>(list);
  if (!observer || !controller) return std::string("the panel list has no observer or controller");
  const auto before = ui->ListSelection(kTrapStyleListWidgetID);
  const auto rows = static_cast<int32>(ui->ListRows(kTrapStyleListWidgetID).size());
  // Also guards the front() below: CheckPanel has just matched the row count to the table, so at
  // least one row means at least one style.
  if (rows == 0) return std::nullopt;
  std::vector<int32> reversed;
  controller->DeselectAll(kFalse, kFalse);
  // Reverse order makes mistakes visible. With four rows the selection is 3 2 1 0 and has to come
  // back exactly so; two rows with each other's styles would return 2 3 1 0. The comparison counts
  // on ListSelection keeping the order of selection.
  for (int32 row = rows - 1; row >= 0; --row) {
    controller->Select(row, kFalse, kFalse);
    reversed.push_back(row);
  }
  IDocument* front = model::FrontDocument(*host);
  const UID some = model::Styles(*host, front).front().uid;
  ListLazyNotificationData changed({}, {}, {some});
  // The observer is called directly with a change list that names one existing style. No model
  // data changes, so no undo step arises from it.
  observer->LazyUpdate(nullptr, ITrapStyleTable::kDefaultIID, &changed);
  const auto after = ui->ListSelection(kTrapStyleListWidgetID);
  // The earlier selection is restored, and idle tasks run, before the result is judged, so the
  // next action starts from the selection the last one left.
  controller->DeselectAll(kFalse, kTrue);
  for (int32 row : before) controller->Select(row, kFalse, kTrue);
  host->RunIdleTasks();
  if (after != reversed) {
    std::string text = "the rows' styles do not name the rows: selected again";
    for (int32 row : after) text += " " + std::to_string(row);
    return text + " of " + std::to_string(rows) + " rows selected in reverse";
  }
  return std::nullopt;
}

// Saves a start document to a subfolder, under the same file name Start used, and hands back its
// bytes. The file also has to open again, as in Save. Only start documents may be passed: whatever
// is not the first is saved as Beta.kdoc.
std::optional<std::string> Session::Saved(IDocument* document, const std::string& as,
                                          std::string& bytes) {
  std::filesystem::path dir = Folder() / as;
  std::filesystem::create_directories(dir);
  const auto documents = model::Documents(*host);
  const std::size_t index =
      std::find(startDocuments.begin(), startDocuments.end(), document) - startDocuments.begin();
  const std::filesystem::path path = dir / (index == 0 ? "Alpha.kdoc" : "Beta.kdoc");
  if (model::SaveDocument(*host, document, path.string()) != kSuccess)
    return "cannot save for the comparison: " + model::LastFileError(*host);
  bytes = ReadFile(path);
  if (auto problem = model::DocumentFileProblem(*host, path.string()))
    return "the file saved for the comparison does not open: " + *problem;
  return std::nullopt;
}

// Ends the session in a fixed order: close the dialog, record the end state, undo everything and
// compare with the start, redo everything and compare with the end. The end state must be recorded
// before the first undo, or the redo would have nothing to be measured against.
std::optional<std::string> Session::Finish() {
  if (ui->IsDialogOpen()) {
    ui->PressCancel();
    host->RunIdleTasks();
    if (auto failed = Check()) return "after the last dialog's Cancel: " + *failed;
  }
  if (ui->IsDialogOpen()) return std::string("a dialog stays open after Cancel");
  std::vector<std::string> endFiles(startDocuments.size());
  for (std::size_t i = 0; i < startDocuments.size(); ++i)
    if (auto failed = Saved(startDocuments[i], "end", endFiles[i])) return failed;
  const auto endApp = AppSnapshot();

  std::vector<IDocument*> owners(startDocuments.begin(), startDocuments.end());
  // nullptr stands for the application, which has a history of its own beside the documents.
  owners.push_back(nullptr);
  // Steps undone past the session's end would be redone too: redo exactly as many.
  std::vector<int> undone(owners.size(), 0);
  for (std::size_t k = 0; k < owners.size(); ++k) {
    // Runs until the host refuses, which marks the start of that history. Check follows each step,
    // so a broken state in the middle is found even if the end would be right again.
    while (model::Undo(*host, owners[k]) == kSuccess) {
      model::DeliverLazyNotifications(*host);
      if (auto failed = Check())
        return "after undo " + std::to_string(++undone[k]) + " at the end: " + *failed;
      ++undone[k];
    }
  }
  for (std::size_t i = 0; i < startDocuments.size(); ++i) {
    std::string bytes;
    if (auto failed = Saved(startDocuments[i], "undone", bytes)) return failed;
    // Bytes are compared rather than parsed content, so a changed order of styles or a lost page
    // style shows up too. The message carries both files in full for a diff.
    if (bytes != startFiles[i])
      return "undoing everything does not give back document " + std::to_string(i) +
             ":\n--- start\n" + startFiles[i] + "\n--- undone\n" + bytes;
  }
  if (AppSnapshot() != startApp)
    return std::string("undoing everything does not give back the application's styles");

  for (std::size_t k = 0; k < owners.size(); ++k) {
    // If the session had undone two steps before it ended, redoing until refusal would bring those
    // back and miss the recorded end state; the count stops short of them.
    for (int step = 1; step <= undone[k]; ++step) {
      if (model::Redo(*host, owners[k]) != kSuccess)
        return "redo " + std::to_string(step) + " at the end is refused";
      model::DeliverLazyNotifications(*host);
      if (auto failed = Check())
        return "after redo " + std::to_string(step) + " at the end: " + *failed;
    }
  }
  for (std::size_t i = 0; i < startDocuments.size(); ++i) {
    std::string bytes;
    if (auto failed = Saved(startDocuments[i], "redone", bytes)) return failed;
    if (bytes != endFiles[i])
      return "redoing everything does not give the end state of document " + std::to_string(i) +
             ":\n--- end\n" + endFiles[i] + "\n--- redone\n" + bytes;
  }
  if (AppSnapshot() != endApp)
    return std::string("redoing everything does not give the application's end styles");
  return std::nullopt;
}

// Refused actions are in both numbers, so "kUndo 10 (4 refused)" means six that worked. Dialogs
// are counted once for every action after which they are open, not once for each opening.
void Session::Count(const Action& action, const UIResult& result) {
  auto& [count, refused] = taken[action.what];
  ++count;
  if (!result) ++refused;
  if (auto dialog = ui->Dialog()) ++dialogs[std::to_string(dialog->view)];
}

std::string Session::Statistics() const {
  std::string text;
  for (const auto& [what, counts] : taken)
    text += std::string(Name(what)) + " " + std::to_string(counts.first) + " (" +
            std::to_string(counts.second) + " refused)\n";
  for (const auto& [view, count] : dialogs)
    text += "dialog " + view + " open after " + std::to_string(count) + " actions\n";
  return text;
}

// Appends each action before taking it, so on failure the last entry of actions is the one that
// broke a check and step is its index. A step equal to actions.size() means that Finish failed
// after all of them.
std::optional<Failure> Session::RunRandom(std::uint64_t seed, int count,
                                          std::vector<Action>& actions, Options options) {
  std::string error;
  if (!Start(error)) return Failure{0, "the host did not start: " + error};
  if (auto failed = Check()) return Failure{0, "at the start: " + *failed};
  Generator generator(seed);
  actions.clear();
  for (int i = 0; i < count; ++i) {
    actions.push_back(generator.Next(*this));
    Take(actions.back());
    if (auto failed = Check()) return Failure{actions.size() - 1, *failed};
  }
  if (options.checkEnd)
    if (auto failed = Finish()) return Failure{actions.size(), *failed};
  return std::nullopt;
}

// The same course as RunRandom with the actions given, so both number their failures alike and a
// list from one can be fed to the other.
std::optional<Failure> Session::Replay(const std::vector<Action>& actions, Options options) {
  std::string error;
  if (!Start(error)) return Failure{0, "the host did not start: " + error};
  if (auto failed = Check()) return Failure{0, "at the start: " + *failed};
  for (std::size_t i = 0; i < actions.size(); ++i) {
    Take(actions[i]);
    if (auto failed = Check()) return Failure{i, *failed};
  }
  if (options.checkEnd)
    if (auto failed = Finish()) return Failure{actions.size(), *failed};
  return std::nullopt;
}

// Actions after the failing one can't matter and go first: a failure at step 41 keeps 42 actions.
// A failure from Finish has its step at the list's size and keeps them all.
std::vector<Action> Shrink(std::vector<Action> actions, const Failure& failure, int budget) {
  if (failure.step < actions.size()) actions.resize(failure.step + 1);
  return corvane_harness::ShrinkFailing(std::move(actions), budget,
                                        [](const std::vector<Action>& candidate) {
                                          Session session;
                                          // Any failure counts, not only the original one, so the
                                          // shortened list may end with another message. Each
                                          // candidate boots its own host, which makes budget the
                                          // limit on the time spent.
                                          return session.Replay(candidate).has_value();
                                        });
}

}  // namespace reliability
