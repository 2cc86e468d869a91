// Random user sessions through the window, with Qt's own mouse and key events: clicks on rows with
// and without keys, double clicks, drags onto the buttons, the panel's and the window's menus,
// dialogs typed into and answered, questions answered in their boxes, undo and redo. After every
// action the checks of the shell's random sessions hold; at the end, undoing everything gives back
// the start and redoing it gives back the end.
//
// A run takes a fixed share of actions, KESTRUM_LONG=1 many more (scripts/reliability.sh);
// KESTRUM_RANDOM_ACTIONS runs as many as asked and KESTRUM_RANDOM_SEED one seed, which is what a
// failure prints to run it again.
#include <kestrum/HostIDs.h>
#include <kestrum/QdString.h>
#include <platform/Regions.h>

#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "CorvaneHarness.h"
#include "Shrink.h"
#include "WindowStory.h"
#include "core/ObjectModel.h"
#include "desktop/AlertPresenter.h"

using namespace kestrum::desktop;
using nlohmann::json;

namespace {

// What a person does, and with what.
enum class Act {
  // The order here is the order of the name table in Describe, which is indexed by the
  // enumerator's value; a new action has to go into both at the same place.
  kClick,          // row `index` with `keys`
  kDoubleClick,    // row `index` with `keys`, on its icon when `text` is "icon"
  kClickBelow,     // the list below its last row
  kPanelMenu,      // item `index` of the panel's menu; `text` the file a load chooses
  kNewButton,      // with `keys`
  kDeleteButton,   // with `keys`
  kDragToNew,      // from row `index` with `keys`
  kDragToDelete,   // from row `index` with `keys`
  kDragCancelled,  // from row `index` onto Delete, then Escape before the release
  kType,           // `text` into dialog field `field`, then Tab when `index` is 1
  kClickField,     // dialog check box, radio button or button `field`
  kPick,           // item `index` of dialog drop-down `field`
  kOK,
  kCancel,
  kReturn,
  kEscape,
  kUndoKey,
  kRedoKey,
  kEditMenu,   // Edit > Undo (index 0) or Redo (index 1)
  kClickPage,  // page `index` of the front document with `keys`
  kNewDocument,
  kSwitchTab,   // tab `index`
  kSave,        // the front document, which has a file
  kClose,       // the front document, one made during the session
  kPanelShown,  // Window > the panel's item
};

// Bits of Action::keys, added together for keys held at once: 3 is Alt with Ctrl.
constexpr int kAltKey = 1, kCtrlKey = 2, kShiftKey = 4;

// One step of a session as plain data, without pointers into the window, so that a recorded list
// can be performed again in a new window. A step whose row, tab or field is not there does nothing
// in Do, which lets Shrink take out earlier steps without making the later ones invalid.
struct Action {
  Act what = Act::kClick;
  int index = 0;
  int keys = 0;
  // Names the dialog field that kType, kClickField and kPick look up; the other actions leave it
  // out.
  QString field = {};
  // Null when the action has no text. Describe tells null from empty, so typing nothing into a
  // field still shows up in a printed list.
  QString text = {};
  // A question it raises: 1 the default button, 2 the cancelling one, 3 Escape, or where the box
  // has one, the button that goes on without saving.
  int answer = 1;
};

// Turns the bits of Action::keys into Qt's flags: 5 becomes Alt and Shift, 0 no modifier at all.
Qt::KeyboardModifiers Modifiers(int keys) {
  Qt::KeyboardModifiers modifiers;
  if (keys & kAltKey) modifiers |= Qt::AltModifier;
  if (keys & kCtrlKey) modifiers |= Qt::ControlModifier;
  if (keys & kShiftKey) modifiers |= Qt::ShiftModifier;
  return modifiers;
}

// One action as one line of a failure's list. A Ctrl-click on row 3 reads "click 3 +Ctrl"; the
// index is printed even where the action does not use it, and the answer just when it is not the
// default.
QString Describe(const Action& a) {
  static const char* names[] = {"click",       "double-click",   "click-below",
                                "panel-menu",  "new-button",     "delete-button",
                                "drag-to-new", "drag-to-delete", "drag-cancelled",
                                "type",        "click-field",    "pick",
                                "ok",          "cancel",         "return",
                                "escape",      "undo-key",       "redo-key",
                                "edit-menu",   "click-page",     "new-document",
                                "switch-tab",  "save",           "close",
                                "panel-shown"};
  QString text = names[static_cast<int>(a.what)];
  text += QString(" %1").arg(a.index);
  if (a.keys & kAltKey) text += " +Alt";
  if (a.keys & kCtrlKey) text += " +Ctrl";
  if (a.keys & kShiftKey) text += " +Shift";
  if (!a.field.isEmpty()) text += " field=" + a.field;
  // Line breaks in the text are written as \n so that the action stays on one line of the list.
  if (!a.text.isNull()) text += " text=\"" + QString(a.text).replace("\n", "\\n") + "\"";
  if (a.answer != 1) text += QString(" answer=%1").arg(a.answer);
  return text;
}

// An unset or empty variable gives `fallback`. Text that does not start with a number gives 0, as
// strtoull does, so KESTRUM_LONG=0 and KESTRUM_LONG=no both mean the short run.
std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// The CI share: about twenty seconds, and as long in the sanitized build, which takes about twice
// as long per action.
#if KESTRUM_SANITIZED
constexpr int kSeeds = 3;
// Actions for each seed, not in all: 3 seeds of 600 make 1800 here, against 4 of 800, or 3200, in
// the plain build.
constexpr int kActions = 600;
constexpr int kLongSeeds = 4;
constexpr int kLongActions = 3000;
#else
constexpr int kSeeds = 4;
constexpr int kActions = 800;
// With KESTRUM_LONG the plain build does 8 times 5000, or 40000 actions, and the sanitized one 4
// times 3000, or 12000.
constexpr int kLongSeeds = 8;
constexpr int kLongActions = 5000;
#endif

// A style as the document files hold it; the second number is half the first, so a width of 0.5 is
// written with 0.25 beside it.
json StyleEntry(const std::string& name, double width) {
  return {{"name", name}, {"real1", width}, {"real2", width / 2}};
}

}  // namespace

// Drives one window per seed through a loop: Next draws an action from what the window shows, Do
// performs it with Qt's test events, Check compares window and host. Finish then undoes and redoes
// the session. Boxes that run their own event loop while Do waits inside a click are answered by
// Respond, from a timer. When a check fails, Shrink replays shorter and shorter lists in new
// windows, and the test reports both the full list and the short one. Begin must come before Run,
// and End before the next Begin.
class RandomTest : public WindowStory {
  Q_OBJECT

 private:
  // The one source of chance, seeded by Run. Everything Next decides comes from it and from the
  // state of the window, so a choice made from a clock or another generator would keep a seed from
  // giving the same session again.
  std::mt19937_64 rng;
  QString folderPath;
  // The documents opened by Begin, in tab order. Finish still needs them at the end of the
  // session, so Do refuses to close them.
  std::vector<IDocument*> startDocuments;
  // startBytes[i] belongs to startDocuments[i].
  std::vector<std::string> startBytes;
  std::vector<std::string> startApp;
  // Set by Do when a saved file cannot be opened again, and reported by the next Check, because Do
  // itself returns nothing. Run clears it.
  std::optional<QString> reopenFailure;
  Action current;  // what the responder answers questions and choosers with
  QTimer* responder = nullptr;
  // A click made by Respond may run events, and with them the timer that calls Respond; this keeps
  // the second call from answering the same box again.
  bool responding = false;
  // What a run did, told at its end: that its actions reached the host.
  struct {
    int changes = 0, dialogs = 0, questions = 0, undone = 0, mostRows = 0;
  } stats;

  // A number from 0 to n - 1. For an empty range it gives 0 without drawing, so a row picked from
  // an empty list is row 0, which Do skips because 0 is not below the row count.
  int Uniform(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng); }
  // Chance(30) is true for the rolls 0 to 29 out of 0 to 99.
  bool Chance(int percent) { return Uniform(100) < percent; }
  template <class T>
  const T& PickOf(const std::vector<T>& from) {
    // The vector must hold something, as even an empty one would be asked for element 0. The
    // reference points into it and lasts as long as it does.
    return from[static_cast<std::size_t>(Uniform(static_cast<int>(from.size())))];
  }

  QString Path(const char* name) const { return folderPath + "/" + name; }

  // Two documents from files, a third to load styles from, the undo history unlimited and the
  // boxes of questions, notices and the file chooser as a person sees them.
  void Begin() {
    // Each run gets a folder of its own. A session saves over its documents, and a replay has to
    // start from the same files as the run it repeats.
    folder = std::make_unique<QTemporaryDir>();
    folderPath = folder->path();
    std::filesystem::copy_file(SAMPLE_DOCUMENT, Path("Sample.kdoc").toStdString());
    // "Thin" and "thin" differ in case alone, and two names have letters outside ASCII, which puts
    // sorting and name lookups to work from the start. The two sections have 2 and 3 pages, the
    // second with a prefix in its labels.
    json beta = {{"format", "kestrum-document"},
                 {"version", 1},
                 {"name", "Beta"},
                 {"sections",
                  {{{"prefix", ""}, {"start", 1}, {"pages", 2}},
                   {{"prefix", "A"}, {"start", 1}, {"pages", 3}}}},
                 {"styles",
                  {StyleEntry("Beta 1", 0.5), StyleEntry("Thin", 0.4), StyleEntry("thin", 0.2),
                   StyleEntry("Überfüllung", 0.3)}},
                 {"default_style", "Beta 1"}};
    // Its "Thin" has the width 0.11 where Beta's has 0.4, so loading it into Beta meets a name
    // that is already taken by a different style.
    json library = {
        {"format", "kestrum-document"},
        {"version", 1},
        {"name", "Library"},
        {"sections", {{{"pages", 1}}}},
        {"styles", {StyleEntry("Thin", 0.11), StyleEntry("Heavy", 0.7), StyleEntry("名前", 0.2)}}};
    // Each stream is a temporary, closed at the end of its statement, so the files are complete on
    // disk before the desktop boots and reads them.
    std::ofstream(Path("Beta.kdoc").toStdString()) << beta.dump(2);
    std::ofstream(Path("Library.kdoc").toStdString()) << library.dump(2);
    // Breaks off after the first member, so it is no valid JSON and loading it has to end in an
    // error.
    std::ofstream(Path("Malformed.kdoc").toStdString()) << "{\"format\": \"kestrum-document\",";

    desktop = std::make_unique<Desktop>();
    DesktopOptions options;
    options.plugIns = {CORVANE_MODULE};
    options.documents = {Path("Sample.kdoc").toStdString(), Path("Beta.kdoc").toStdString()};
    std::string error = desktop->Boot(options);
    // On failure the macro leaves just this function, not its caller. That is why those who call
    // Begin ask QTest::currentTestFailed() before they go on.
    QVERIFY2(error.empty(), error.c_str());
    // Finish goes back to the very start; with a limit, the oldest steps of a long session would
    // be dropped and the start could not be reached.
    model::SetUndoLimit(GetHost(), kestrum::host::kUnlimitedUndo);
    OpenWindow();
    new AlertPresenter(*desktop, window.get());
    startDocuments = model::Documents(GetHost());
    QCOMPARE(startDocuments.size(), size_t(2));
    startBytes.clear();
    // The start is kept as the host writes it, not as the input files were laid out, so Finish
    // compares two outputs of the same writer and formatting plays no part.
    for (IDocument* document : startDocuments) startBytes.push_back(Copy(document, "start"));
    startApp = AppStyles();
    // A timer, because a question box or file chooser runs its own event loop inside the click
    // that raised it: Do does not return until the box is gone, but timers go on firing in that
    // loop.
    responder = new QTimer(this);
    responder->setInterval(10);
    connect(responder, &QTimer::timeout, this, &RandomTest::Respond);
    responder->start();
  }

  // Runs after a seed that passed, at the start of each Replay and once more from cleanup, so it
  // must bear being called when everything is already down; the responder is set to null for that
  // reason.
  void End() {
    if (responder) responder->deleteLater();
    responder = nullptr;
    CloseWindow();
    Stop();
    startDocuments.clear();
  }

  // The document as a file, written beside the session's files; its bytes.
  std::string Copy(IDocument* document, const std::string& as) {
    // Both start documents write to the same name for the same `as`. That is fine as long as the
    // bytes are read at once, before the next copy replaces the file.
    std::string path = (folderPath + "/copy-" + QString::fromStdString(as)).toStdString() + ".kdoc";
    if (model::WriteDocumentCopy(GetHost(), document, path) != kSuccess)
      return "(not written: " + model::LastFileError(GetHost()) + ")";
    return corvane_harness::ReadFile(path);
  }

  // The lines where two files part, with a few lines around.
  static QString Difference(const std::string& want, const std::string& got) {
    QStringList a = QString::fromStdString(want).split('\n');
    QStringList b = QString::fromStdString(got).split('\n');
    int first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
    // The shared tail is counted within what the shared head left over, so no line counts twice.
    // For two equal lines against three, the head takes two, the tail none, and the third shows as
    // extra.
    int tail = 0;
    while (tail < a.size() - first && tail < b.size() - first &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
      ++tail;
    QString text = QString("\n  from line %1, wanted:").arg(first + 1);
    for (int k = std::max(0, first - 3); k < a.size() - tail; ++k) text += "\n    " + a[k];
    text += "\n  got:";
    for (int k = std::max(0, first - 3); k < b.size() - tail; ++k) text += "\n    " + b[k];
    return text;
  }

  // One line for each style that belongs to no document, with its uid, name and default mark, in
  // table order. Finish compares these lines, so a renamed, replaced, reordered or newly default
  // style is noticed.
  std::vector<std::string> AppStyles() {
    std::vector<std::string> lines;
    for (const StyleInfo& s : model::Styles(GetHost(), nullptr))
      lines.push_back(std::to_string(s.uid) + " " + s.name + (s.isDefault ? " default" : ""));
    return lines;
  }

  // Answers a question box, a file chooser; from within their own loops, as a person does.
  void Respond() {
    if (responding) return;
    // A modal widget that is neither a message box nor a file chooser is left alone; the window's
    // dialog is worked by actions of its own.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    responding = true;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      ++stats.questions;
      // Answer 3 replaces this choice with the button of the destructive role, the one that goes
      // on without saving. A box without such a button leaves `button` null and gets the Escape
      // key instead.
      QAbstractButton* button = current.answer == 1 ? box->defaultButton() : box->escapeButton();
      if (current.answer == 3) {
        button = nullptr;
        for (QAbstractButton* each : box->buttons())
          if (box->buttonRole(each) == QMessageBox::DestructiveRole) button = each;
      }
      if (button)
        QTest::mouseClick(button, Qt::LeftButton);
      else
        QTest::keyClick(box, Qt::Key_Escape);
    } else if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
      // Just a panel menu action brings a file for the chooser. Whatever raised it, a chooser that
      // is still up afterwards is dismissed with Escape, as its loop would otherwise keep Do from
      // returning.
      if (current.what == Act::kPanelMenu && !current.text.isEmpty())
        ChooseFile(chooser, Path(current.text.toUtf8().constData()));
      if (chooser->isVisible()) QTest::keyClick(chooser, Qt::Key_Escape);
    }
    responding = false;
  }

  // Warnings and errors stay up until read: closed with their button before the next action.
  void CloseNotices() {
    // Each round handles one notice, and the events processed at its start let the last one go and
    // the next one appear. The limit of ten keeps a notice that will not close from holding up the
    // run for good.
    for (int tries = 0; tries < 10; ++tries) {
      QApplication::processEvents();
      QMessageBox* open = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top);
            box && box->isVisible() &&
            (box->objectName() == "warning" || box->objectName() == "error"))
          open = box;
      if (!open) return;
      QAbstractButton* ok = open->button(QMessageBox::Ok);
      if (ok)
        QTest::mouseClick(ok, Qt::LeftButton);
      else
        open->close();
    }
  }

  int RowCount() const { return List()->model()->rowCount(); }
  bool PanelShown() const { return Dock()->isVisible(); }

  // ---- Generating

  QString Name() {
    // Names that differ in case alone, names that sample files already use, and names with
    // padding, brackets, quotes, letters outside ASCII or 70 characters.
    static const std::vector<QString> pool = {
        "",     "Heavy", "heavy",     "HEAVY",     "Thin",        "Überfüllung",
        "名前", "It's",  "  padded ", "[Default]", "Quote \"q\"", QString(70, 'n')};
    // 40 in 100 come from the pool, 18 (30 of the remaining 60) repeat a name from the list to
    // provoke duplicates, and 42 are new words. With no rows the repeats become new words too.
    if (Chance(40)) return PickOf(pool);
    if (Chance(30) && RowCount() > 0)
      return List()->model()->index(Uniform(RowCount()), 0).data().toString();
    static const QString letters = "abcxyzABCXYZ";
    QString word;
    // One to six letters out of a small alphabet in both cases, so that short words come up again
    // and also meet each other in another case.
    for (int i = 0, n = 1 + Uniform(6); i < n; ++i) word += letters[Uniform(letters.size())];
    return word;
  }
  QString Real() {
    // Plain numbers mixed with input a number field has to cope with: a negative one, 1e400, which
    // is beyond the range of a double, "nan", letters, a unit after the number and a decimal
    // comma.
    static const std::vector<QString> pool = {"0",    "0.25", "1",   "4.5", "8",
                                              "8.01", "-1",   "abc", "",    "1e400",
                                              "nan",  "2 pt", "3,5", "100", "0.125"};
    return PickOf(pool);
  }
  QString Range() {
    // Single pages, lists and ranges, among them one that runs backwards, one left open, page 99,
    // which Beta does not have, and labels with the prefix of Beta's second section.
    static const std::vector<QString> pool = {"",   "1",  "2-3", "3-1", "0",  "A1-A3",
                                              "A2", "99", "1,3", "a-b", "1-", " 2 "};
    return PickOf(pool);
  }
  // Of 100 rolls 50 hold no key, 20 Ctrl, 15 Shift, 12 Alt and 3 Alt with Ctrl.
  int Keys() {
    int roll = Uniform(100);
    if (roll < 50) return 0;
    if (roll < 70) return kCtrlKey;
    if (roll < 85) return kShiftKey;
    if (roll < 97) return kAltKey;
    return kAltKey | kCtrlKey;
  }

  Action DialogAction() {
    using Kind = kestrum::host::WidgetKind;
    // 65 in 100 work a field, 20 press OK, 7 Cancel, 4 Return and 4 Escape. When no field can be
    // used, the 65 fall through to the first test below, so OK is pressed 85 times in 100.
    int roll = Uniform(100);
    if (roll < 65) {
      std::vector<kestrum::host::FieldInfo> usable;
      // Takes the host's list of fields but keeps a field just when the window shows it, as a
      // person could not reach a hidden one. OK and Cancel are left out because they have actions
      // of their own.
      for (const auto& f : UI().DialogFields())
        if (f.kind != Kind::kStatic && f.id != kDialogOKWidgetID && f.id != kDialogCancelWidgetID &&
            Field(f.name.c_str()) && Field(f.name.c_str())->isVisible())
          usable.push_back(f);
      if (!usable.empty()) {
        const auto& f = PickOf(usable);
        QString name = QString::fromStdString(f.name);
        if (f.kind == Kind::kText)
          return {.what = Act::kType, .index = Uniform(2), .field = name, .text = Name()};
        if (f.kind == Kind::kReal)
          return {.what = Act::kType, .index = Uniform(2), .field = name, .text = Real()};
        if (f.kind == Kind::kPageRange)
          return {.what = Act::kType, .index = Uniform(2), .field = name, .text = Range()};
        // The index may be one past the last item: with 3 items it runs from 0 to 3, and 3 makes
        // Do close the list without choosing.
        if (f.kind == Kind::kDropDown)
          return {.what = Act::kPick,
                  .index = Uniform(static_cast<int>(f.items.size()) + 1),
                  .field = name};
        return {.what = Act::kClickField, .field = name};
      }
    }
    if (roll < 85) return {.what = Act::kOK};
    if (roll < 92) return {.what = Act::kCancel};
    if (roll < 96) return {.what = Act::kReturn};
    return {.what = Act::kEscape};
  }

  // Draws the next action from the window as it is now, so it has to be called after the previous
  // action is done and not for a whole session in advance.
  Action Next() {
    Action a;
    // The other 7 in 100 go to the window behind the dialog. Do still sends clicks on the list
    // then, while it skips menus, pages, tabs, saving and closing.
    if (Dialog() && Chance(93)) {
      a = DialogAction();
    } else if (!PanelShown() && Chance(40)) {
      // Do skips the panel's menu, buttons and drags while the panel is hidden; bringing it back
      // early keeps much of the session from doing nothing.
      a = {.what = Act::kPanelShown};
    } else {
      const int rows = RowCount();
      // The limits below add up, so the share of an action is its limit less the one before:
      // clicks have 220 of 1000, double clicks 50, the panel's menu 170 (285 to 454). Changing one
      // share means moving the limits after it.
      int roll = Uniform(1000);
      if (roll < 220) {
        a = {.what = Act::kClick, .index = Uniform(rows), .keys = Keys()};
      } else if (roll < 270) {
        a = {.what = Act::kDoubleClick, .index = Uniform(rows), .keys = Chance(80) ? 0 : kAltKey};
        if (Chance(30)) a.text = "icon";
      } else if (roll < 285) {
        a = {.what = Act::kClickBelow, .keys = Chance(70) ? 0 : kCtrlKey};
      } else if (roll < 455) {
        // The item is drawn without looking at the menu. One that is disabled or past the end
        // makes Do close the menu again.
        a = {.what = Act::kPanelMenu, .index = Uniform(12), .keys = Chance(90) ? 0 : kAltKey};
        static const std::vector<QString> files = {"Library.kdoc", "Malformed.kdoc", "Beta.kdoc",
                                                   ""};
        // Drawn whichever item it is, since whether a file chooser will come up is not known here;
        // without one the name goes unused.
        a.text = PickOf(files);
      } else if (roll < 505) {
        a = {.what = Act::kNewButton, .keys = Chance(75) ? 0 : kAltKey};
      } else if (roll < 555) {
        a = {.what = Act::kDeleteButton, .keys = Chance(70) ? 0 : kAltKey};
      } else if (roll < 585) {
        a = {.what = Act::kDragToNew, .index = Uniform(rows), .keys = Chance(80) ? 0 : kAltKey};
      } else if (roll < 615) {
        a = {.what = Act::kDragToDelete, .index = Uniform(rows), .keys = Chance(70) ? 0 : kAltKey};
      } else if (roll < 630) {
        a = {.what = Act::kDragCancelled, .index = Uniform(rows)};
      } else if (roll < 700) {
        a = {.what = Act::kUndoKey};
      } else if (roll < 750) {
        a = {.what = Act::kRedoKey};
      } else if (roll < 790) {
        a = {.what = Act::kEditMenu, .index = Uniform(2)};
      } else if (roll < 880) {
        // Counts the pages through all sections of the front document; Do turns the number back
        // into a section and a row. 60 in 100 clicks have no key, 20 Ctrl and 20 Shift.
        a = {.what = Act::kClickPage,
             .index = Uniform(model::PageCount(GetHost(), model::FrontDocument(GetHost()))),
             .keys = Chance(60) ? 0 : (Chance(50) ? kCtrlKey : kShiftKey)};
      } else if (roll < 895) {
        a = {.what = Act::kNewDocument};
      } else if (roll < 945) {
        a = {.what = Act::kSwitchTab, .index = Uniform(window->Tabs()->count())};
      } else if (roll < 960) {
        a = {.what = Act::kSave};
      } else if (roll < 970) {
        a = {.what = Act::kClose};
      } else {
        a = {.what = Act::kPanelShown};
      }
    }
    // Drawn for each action, as whether it raises a question shows just when it is done: 70 in 100
    // default, 21 the cancelling button, 9 the third way. It has to come last, because the
    // branches above assign the whole action and would reset it.
    a.answer = Chance(70) ? 1 : (Chance(70) ? 2 : 3);
    return a;
  }

  // ---- Doing

  QPoint RowAt(int row, bool icon = false) {
    // The row is scrolled into view first, since its rectangle is relative to the viewport and
    // changes with the scrolling. 8 pixels from the left lies on the icon, 60 beyond it.
    QModelIndex index = List()->model()->index(row, 0);
    List()->scrollTo(index);
    QRect rect = List()->visualRect(index);
    return icon ? QPoint(rect.left() + 8, rect.center().y())
                : QPoint(rect.left() + 60, rect.center().y());
  }
  // The button's centre in the coordinates of the list's viewport, usually a point outside it. A
  // drag goes on sending its moves and release to the widget that got the press, so Drag needs
  // both ends in that one system.
  QPoint OnButton(const char* name) {
    QPushButton* button = PanelButton(name);
    return List()->viewport()->mapFromGlobal(button->mapToGlobal(button->rect().center()));
  }
  void Drag(int row, const char* onto, Qt::KeyboardModifiers keys, bool cancel) {
    QWidget* viewport = List()->viewport();
    QPoint from = RowAt(row);
    QPoint to = OnButton(onto);
    QTest::mousePress(viewport, Qt::LeftButton, keys, from);
    // A first short move of 12 pixels, more than Qt's default drag distance of 10, lets the list
    // see the start of a drag before the pointer jumps to the button.
    QTest::mouseMove(viewport, from + QPoint(0, 12));
    QTest::mouseMove(viewport, to);
    // Escape falls between the last move and the release. The release is sent in either case, so
    // the mouse button does not stay down for the next action.
    if (cancel) QTest::keyClick(List(), Qt::Key_Escape);
    QTest::mouseRelease(viewport, Qt::LeftButton, keys, to);
  }
  // Opens a menu of the menu bar by its title's position and clicks its item `item`.
  void MenuBarItem(int menu, int item) {
    QMenuBar* bar = window->menuBar();
    QList<QAction*> menus = bar->actions();
    if (menu >= menus.size()) return;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menus[menu]).center());
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!popup) return;
    // Separators are not counted, so `item` is the position among the entries a person can choose.
    QList<QAction*> items;
    for (QAction* action : popup->actions())
      if (!action->isSeparator()) items << action;
    // A menu whose item cannot be chosen is closed, as an open popup would catch the mouse events
    // of the actions that follow.
    if (item < items.size() && items[item]->isEnabled())
      QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(items[item]).center());
    else
      popup->close();
  }
  int MenuOf(const QString& title) const {
    QList<QAction*> menus = window->menuBar()->actions();
    // Titles are compared without the mark of their mnemonic: "&Edit" is found as "Edit".
    for (int i = 0; i < menus.size(); ++i)
      if (menus[i]->text().remove('&') == title) return i;
    return -1;
  }
  // Each character as a key; those no key of the test's keyboard makes come as the text of a
  // key event, as an input method sends them.
  static void TypeInto(QWidget* field, const QString& text) {
    for (QChar c : text)
      if (c.unicode() < 0x80)
        QTest::keyClick(field, c.toLatin1());
      else
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), {});
  }
  // Where a typed key would land: the widget with the focus, or the window itself when nothing has
  // it.
  QWidget* KeyTarget() const {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : window.get();
  }

  void Do(const Action& a) {
    // Kept in a member because Respond reads it from the event loop of a box, while the switch
    // below is still inside the click that raised the box.
    current = a;
    const Qt::KeyboardModifiers keys = Modifiers(a.keys);
    // The rows as they are before the action. A replay of a shortened list may name a row that
    // does not exist now, so the cases below compare the index with this first.
    const int rows = RowCount();
    IDocument* front = model::FrontDocument(GetHost());
    switch (a.what) {
      case Act::kClick:
        if (a.index < rows)
          QTest::mouseClick(List()->viewport(), Qt::LeftButton, keys, RowAt(a.index));
        break;
      case Act::kDoubleClick:
        if (a.index < rows) {
          QPoint at = RowAt(a.index, a.text == "icon");
          QTest::mouseClick(List()->viewport(), Qt::LeftButton, keys, at);
          QTest::mouseDClick(List()->viewport(), Qt::LeftButton, keys, at);
        }
        break;
      case Act::kClickBelow: {
        // With no rows the rectangle is empty and its bottom is -1, so the click goes to y = 5,
        // near the top of the list. When the rows reach down to the edge there is no free place
        // and the click is left out.
        QRect last = rows ? List()->visualRect(List()->model()->index(rows - 1, 0)) : QRect();
        QPoint below(20, last.bottom() + 6);
        if (below.y() < List()->viewport()->height() - 2)
          QTest::mouseClick(List()->viewport(), Qt::LeftButton, keys, below);
        break;
      }
      case Act::kPanelMenu:
        if (PanelShown())
          OnPanelMenu([&](QMenu* menu) {
            // Ends with the menu closed either way, by a click on the item or by close(). The keys
            // are held during the click on the item.
            QList<QAction*> items;
            for (QAction* action : menu->actions())
              if (!action->isSeparator()) items << action;
            if (a.index < items.size() && items[a.index]->isEnabled())
              QTest::mouseClick(menu, Qt::LeftButton, keys,
                                menu->actionGeometry(items[a.index]).center());
            else
              menu->close();
          });
        break;
      case Act::kNewButton:
        if (PanelShown()) QTest::mouseClick(PanelButton("new"), Qt::LeftButton, keys);
        break;
      case Act::kDeleteButton:
        if (PanelShown()) QTest::mouseClick(PanelButton("delete"), Qt::LeftButton, keys);
        break;
      case Act::kDragToNew:
      case Act::kDragToDelete:
      case Act::kDragCancelled:
        if (PanelShown() && a.index < rows)
          Drag(a.index, a.what == Act::kDragToNew ? "new" : "delete", keys,
               a.what == Act::kDragCancelled);
        break;
      case Act::kType:
        if (QWidget* field = Field(a.field.toUtf8().constData())) {
          // The click gives the field the focus, then Ctrl+A and Backspace empty it. The Backspace
          // is needed for an empty text, for which TypeInto sends nothing and the old content
          // would stay.
          QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(8, field->height() / 2));
          QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
          QTest::keyClick(field, Qt::Key_Backspace);
          TypeInto(field, a.text);
          if (a.index == 1) QTest::keyClick(field, Qt::Key_Tab);
        }
        break;
      case Act::kClickField:
        // Near the left edge and not in the middle: a check box or radio button may be laid out
        // wider than its mark and label, and Qt does not take a click on the blank rest as one on
        // the button.
        if (QWidget* field = Field(a.field.toUtf8().constData()))
          QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(8, field->height() / 2));
        break;
      case Act::kPick:
        if (auto* box = Field<QComboBox>(a.field.toUtf8().constData())) {
          QTest::mouseClick(box, Qt::LeftButton);
          QAbstractItemView* view = box->view();
          if (!view->isVisible()) break;
          // The keys of the open list: to the first item, down to the one chosen, Return; one
          // past the last closes it with Escape.
          QTest::keyClick(view, Qt::Key_Home);
          for (int i = 0; i < a.index && i < box->count(); ++i) QTest::keyClick(view, Qt::Key_Down);
          QTest::keyClick(view, a.index < box->count() ? Qt::Key_Return : Qt::Key_Escape);
        }
        break;
      case Act::kOK:
      case Act::kCancel:
        if (Dialog())
          if (auto* button =
                  Dialog()->findChild<QPushButton*>(a.what == Act::kOK ? "ok" : "cancel"))
            QTest::mouseClick(button, Qt::LeftButton);
        break;
      case Act::kReturn:
      case Act::kEscape:
        QTest::keyClick(KeyTarget(), a.what == Act::kReturn ? Qt::Key_Return : Qt::Key_Escape);
        break;
      case Act::kUndoKey:
        QTest::keyClick(KeyTarget(), Qt::Key_Z, Qt::ControlModifier);
        break;
      case Act::kRedoKey:
        QTest::keyClick(KeyTarget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        break;
      case Act::kEditMenu:
        if (!Dialog()) MenuBarItem(MenuOf("Edit"), a.index);
        break;
      case Act::kClickPage: {
        if (Dialog() || !PagesView()) break;
        // Counts pages across the sections until it meets the index. With sections of 2 and 3
        // pages, index 3 is row 1 of the second section, as the first takes 0 and 1.
        int seen = 0;
        for (int s = 0; s < PageRows()->rowCount(); ++s) {
          QModelIndex section = PageRows()->index(s, 0);
          for (int p = 0; p < PageRows()->rowCount(section); ++p, ++seen)
            if (seen == a.index) {
              QModelIndex page = PageRows()->index(p, 0, section);
              PagesView()->scrollTo(page);
              QTest::mouseClick(PagesView()->viewport(), Qt::LeftButton, keys,
                                PagesView()->visualRect(page).center());
            }
        }
        break;
      }
      case Act::kNewDocument:
        if (!Dialog()) {
          QTest::keyClick(KeyTarget(), Qt::Key_N, Qt::ControlModifier);
        }
        break;
      case Act::kSwitchTab:
        if (!Dialog() && a.index < window->Tabs()->count()) {
          QTabBar* bar = window->Tabs()->tabBar();
          QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(a.index).center());
        }
        break;
      case Act::kSave:
        // Only a document with a file: Save As would ask where.
        if (!Dialog() && front && !front->GetFile().GetPath().empty()) {
          QTest::keyClick(KeyTarget(), Qt::Key_S, Qt::ControlModifier);
          std::string path = front->GetFile().GetPath();
          // The file just saved is opened again for a test, so a bad file is reported at the save
          // that wrote it and not when something loads it later.
          if (auto problem = model::DocumentFileProblem(GetHost(), path))
            reopenFailure = "the saved file " + QString::fromStdString(path) +
                            " does not open: " + QString::fromStdString(*problem);
        }
        break;
      // Closes just a document that is not one of the start documents, which Finish undoes, redoes
      // and compares.
      case Act::kClose:
        if (!Dialog() && front &&
            std::find(startDocuments.begin(), startDocuments.end(), front) == startDocuments.end())
          QTest::keyClick(KeyTarget(), Qt::Key_W, Qt::ControlModifier);
        break;
      case Act::kPanelShown:
        if (!Dialog()) MenuBarItem(MenuOf("Window"), 0);
        break;
    }
    // Has to come before Check, which reports any modal box that is still up without a dialog as a
    // failure.
    CloseNotices();
    // The offscreen platform leaves a closed popup menu the active window, or none after a box,
    // where a window manager gives the activation back to the window under it.
    if (QWidget* active = QApplication::activeWindow(); !active || !active->isVisible()) {
      QWidget* back = Dialog() ? static_cast<QWidget*>(Dialog()) : window.get();
      back->activateWindow();
      // Waits for the activation at most 50 times 10 milliseconds, half a second; if it has not
      // come by then, Check reports where the keys go.
      for (int tries = 0; tries < 50 && QApplication::activeWindow() != back; ++tries)
        QTest::qWait(10);
    }
    // A question that comes up outside an action now gets the default button, and a file chooser
    // gets Escape.
    current = {};
  }

  // ---- Checking

  std::optional<QString> Check() {
    // Gives the first rule that does not hold as text, or nothing when all hold. It expects the
    // window at rest between two actions, with notices closed, and it runs just the same after
    // each undo and redo of Finish.
    Host& host = GetHost();
    if (reopenFailure) return reopenFailure;
    if (std::string misses = corvane_harness::DescribeMisses(host); !misses.empty())
      return QString::fromStdString(misses);
    // References and graphics regions must balance after each action, also while a dialog is up,
    // so whatever is taken for one action has to be given back before it ends.
    if (kestrum::host::Ledger::Outstanding(host.Objects()) != 0)
      return "the reference ledger does not balance: " +
             QString::fromStdString(kestrum::host::Ledger::Describe(host.Objects()));
    if (KsLiveRegionCount() != 0)
      return QString("graphics regions still live: %1").arg(KsLiveRegionCount());
    if (QApplication::activeModalWidget() && !Dialog())
      return "a box is left open: " + QApplication::activeModalWidget()->objectName();
    // What a person types goes to the window, or to its dialog while one is up.
    if (QWidget* active = QApplication::activeWindow();
        active != (Dialog() ? static_cast<QWidget*>(Dialog()) : window.get()))
      return "the keys go to " +
             (active ? QString(active->metaObject()->className()) + " " + active->objectName()
                     : QString("no window"));
    if (UI().IsDialogOpen() != (Dialog() != nullptr))
      return QString("the host's dialog is %1 but the window shows %2")
          .arg(UI().IsDialogOpen() ? "open" : "closed", Dialog() ? "one" : "none");
    // A command sequence may stay open for as long as a dialog is up, but no longer.
    if (!UI().IsDialogOpen() && model::IsSequenceOpen(host))
      return QString("a command sequence is left open with no dialog");
    if (UI().IsDragging()) return QString("a drag goes on after the release");
    // A tab for each document, the front one's current.
    const std::vector<IDocument*> documents = model::Documents(host);
    // The tabs stand in the order of model::Documents. Finish relies on that too when it looks for
    // the tab of a document.
    const auto front = std::find(documents.begin(), documents.end(), model::FrontDocument(host));
    if (window->Tabs()->count() != static_cast<int>(documents.size()) ||
        window->Tabs()->currentIndex() != static_cast<int>(front - documents.begin()))
      return QString("the tabs (%1, tab %2 current) are not the documents (%3, %4 in front)")
          .arg(window->Tabs()->count())
          .arg(window->Tabs()->currentIndex())
          .arg(documents.size())
          .arg(front - documents.begin());
    if (front != documents.end() && PagesView()) {
      // Both sides are written as "first-last", a single page 3 as "3-3", so that the lists can be
      // compared and printed directly.
      QStringList hostPages;
      for (const auto& r : model::SelectedPageRanges(host, *front))
        hostPages << QString("%1-%2").arg(r.first).arg(r.last);
      if (PagesSelectedInView() != hostPages)
        return "the pages view selects " + PagesSelectedInView().join(",") + ", the host " +
               hostPages.join(",");
    }
    if (UI().Panel(Dock()->PanelID())->shown != Dock()->isVisible())
      return QString("the panel's dock is %1 but the host's panel is %2")
          .arg(Dock()->isVisible() ? "shown" : "hidden",
               UI().Panel(Dock()->PanelID())->shown ? "shown" : "hidden");
    // In each document a page's style must be in that document's table; a page without a style
    // passes. This catches a delete, a rename or an undo that changes the table and leaves the
    // pages behind.
    for (IDocument* document : model::Documents(host)) {
      std::set<std::string> names;
      for (const auto& style : model::Styles(host, document)) names.insert(style.name);
      for (const auto& page : model::Pages(host, document))
        if (page.style && !names.count(*page.style))
          return QString::fromStdString("page " + page.label + " refers to the missing style \"" +
                                        *page.style + "\"");
    }
    return CheckPanel();
  }

  // The rows the list draws are the host's table, fixed styles first and the rest sorted; the
  // selection the view shows is the host's, and Delete is enabled only for one it may delete.
  std::optional<QString> CheckPanel() {
    // With the panel hidden there is nothing to compare, which counts as passing.
    if (!PanelShown()) return std::nullopt;
    Host& host = GetHost();
    IDocument* front = model::FrontDocument(host);
    std::vector<StyleInfo> styles = model::Styles(host, front);
    // Builds the expected order independently of the panel. Both steps are stable: fixed styles
    // keep the order of the table, and so do names that QdString compares as equal.
    auto fixedEnd = std::stable_partition(styles.begin(), styles.end(),
                                          [](const StyleInfo& s) { return s.fixed; });
    std::stable_sort(fixedEnd, styles.end(), [](const StyleInfo& a, const StyleInfo& b) {
      return QdString(a.name) < QdString(b.name);
    });
    QStringList expected;
    // A fixed style is listed under its display text, the others under their names.
    for (const StyleInfo& s : styles)
      expected << QString::fromStdString(s.fixed ? s.display : s.name);
    QStringList drawn;
    for (int i = 0; i < RowCount(); ++i) drawn << List()->model()->index(i, 0).data().toString();
    // Both the text the view draws and the rows the host holds have to match, so a failure shows
    // which of the two went astray.
    if (drawn != expected || Rows() != expected)
      return "the list does not show the table sorted:\n  drawn:    " + drawn.join(" | ") +
             "\n  host:     " + Rows().join(" | ") + "\n  expected: " + expected.join(" | ");
    std::vector<int32> shown;
    for (const QModelIndex& index : List()->selectionModel()->selectedRows())
      shown.push_back(index.row());
    // Qt gives the selected rows in no promised order, while the comparison below needs them
    // ascending.
    std::sort(shown.begin(), shown.end());
    if (shown != Selected()) {
      QString text = "the view's selection is not the host's: view";
      for (int32 row : shown) text += QString(" %1").arg(row);
      text += ", host";
      for (int32 row : Selected()) text += QString(" %1").arg(row);
      return text;
    }
    // Nothing selected means disabled, and one row that may not be deleted disables the button for
    // the whole selection. A row number can index `styles` because it was sorted the way the list
    // is and the check above has found the two equal.
    bool deletable = !shown.empty();
    for (int32 row : shown) deletable = deletable && styles[static_cast<size_t>(row)].canDelete;
    if (PanelButton("delete")->isEnabled() != deletable)
      return QString("Delete is %1 for a selection that %2 be deleted")
          .arg(deletable ? "disabled" : "enabled", deletable ? "may" : "may not");
    return std::nullopt;
  }

  // Undoes every step of each start document with the window's keys and compares with the
  // start; redoes as many and compares with the end.
  std::optional<QString> Finish() {
    // A dialog left over from the last action is cancelled first, as undo is to be tested on the
    // window and the keys would go to the dialog.
    if (Dialog()) {
      QTest::mouseClick(Dialog()->findChild<QPushButton*>("cancel"), Qt::LeftButton);
      CloseNotices();
      if (auto failed = Check()) return "after the last dialog's Cancel: " + *failed;
      if (Dialog()) return QString("a dialog stays open after Cancel");
    }
    for (size_t i = 0; i < startDocuments.size(); ++i) {
      IDocument* document = startDocuments[i];
      QTabBar* bar = window->Tabs()->tabBar();
      int tab = 0;
      // Finds the tab by the position of the document in the host's list, since tabs may have been
      // added before or after it.
      while (tab < bar->count() &&
             model::Documents(GetHost())[static_cast<size_t>(tab)] != document)
        ++tab;
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
      if (model::FrontDocument(GetHost()) != document)
        return QString("the tab of start document %1 does not bring it to the front").arg(i);
      // Must be taken before the first undo: it is what the redone document is compared with.
      const std::string end = Copy(document, "end");
      int undone = 0;
      while (window->UndoAction()->isEnabled() && undone < 100000) {
        QTest::keyClick(KeyTarget(), Qt::Key_Z, Qt::ControlModifier);
        ++undone;
        // Guards against an undo key that does not reach the window and so leaves the action
        // enabled for good. The message tells where the focus is for that case.
        if (undone > 5000)
          return QString("undo stays enabled after %1 steps; focus %2, active %3, undo %4")
              .arg(undone)
              .arg(KeyTarget()->objectName())
              .arg(window->isActiveWindow())
              .arg(window->UndoAction()->text());
        // The states in between have to hold as well, not just the two ends: each undo step must
        // leave list, selection, tabs and page references in order.
        if (auto failed = Check())
          return QString("after undo %1 at the end: %2").arg(undone).arg(*failed);
      }
      if (std::string bytes = Copy(document, "undone"); bytes != startBytes[i])
        return QString("undoing everything (%1 steps) does not give back start document %2:%3")
            .arg(undone)
            .arg(i)
            .arg(Difference(startBytes[i], bytes));
      stats.undone += undone;
      // Counts the steps and does not go by whether redo is enabled: a session that ended after
      // some undos may have further steps to redo, and those would lead past the end that was
      // recorded.
      for (int step = 1; step <= undone; ++step) {
        if (!window->RedoAction()->isEnabled())
          return QString("redo %1 of %2 at the end is disabled").arg(step).arg(undone);
        QTest::keyClick(KeyTarget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        if (auto failed = Check())
          return QString("after redo %1 at the end: %2").arg(step).arg(*failed);
      }
      if (std::string bytes = Copy(document, "redone"); bytes != end)
        return QString("redoing everything does not give the end of start document %1:%2")
            .arg(i)
            .arg(Difference(end, bytes));
    }
    // Looked at with everything redone, so no action of the session may have changed the
    // application's own styles.
    if (AppStyles() != startApp) return QString("the application's styles changed");
    return std::nullopt;
  }

  // One mark for each open document, in the host's order. A comparison of two such lists also
  // differs when a document was made or closed in between, so Run counts that as a change.
  std::vector<int64> ChangeMarks() {
    std::vector<int64> marks;
    for (IDocument* document : model::Documents(GetHost()))
      marks.push_back(model::ChangeMark(GetHost(), document));
    return marks;
  }

  // Runs `actions` in a new window; whether some check fails.
  std::optional<QString> Replay(const std::vector<Action>& actions) {
    // Takes down the window and desktop of the failed run and starts from new files. The seed 0
    // has no effect on the session, because nothing is drawn when the actions are given. Any
    // failure counts, not just the one first seen.
    End();
    Begin();
    if (QTest::currentTestFailed()) return QString("the window did not start");
    return Run(0, 0, &actions).failure;
  }

  // The failing list cut short: up to the failure, then chunks taken out while the rest still
  // fails, within `budget` replays.
  std::vector<Action> Shrink(std::vector<Action> actions, size_t step, int budget = 150) {
    // Nothing after the failing action can matter: a failure at step 4 of 600 keeps 5 actions. A
    // failure at the end has a step equal to the size, and the list stays whole.
    if (step < actions.size()) actions.resize(step + 1);
    return corvane_harness::ShrinkFailing(
        std::move(actions), budget,
        [&](const std::vector<Action>& candidate) { return Replay(candidate).has_value(); });
  }

  // The numbers are positions in the list, the same that the message gives as "after action".
  static QString Listed(const std::vector<Action>& actions) {
    QString list;
    for (size_t i = 0; i < actions.size(); ++i)
      list += QString("\n  %1 %2").arg(i).arg(Describe(actions[i]));
    return list;
  }

  // What a run did: the actions performed so far including the one that failed, the failure if
  // there was one, and the position of the last action, or the number of actions once all of them
  // held and Finish was reached.
  struct Outcome {
    std::vector<Action> actions;
    std::optional<QString> failure;
    size_t step = 0;
  };

  // `count` actions from `seed`, or the actions `given`.
  Outcome Run(std::uint64_t seed, int count, const std::vector<Action>* given = nullptr) {
    Outcome outcome;
    rng.seed(seed);
    stats = {};
    reopenFailure.reset();
    // The window is checked before anything is done to it, so a fault from starting up is not put
    // down to the first action.
    if ((outcome.failure = Check())) return outcome;
    if (given) count = static_cast<int>(given->size());
    for (int i = 0; i < count; ++i) {
      // Recorded before it is performed, so the list holds the action that fails. Next is called
      // here and not ahead of the loop because it looks at the window as the last action left it.
      outcome.actions.push_back(given ? (*given)[static_cast<size_t>(i)] : Next());
      const bool dialogBefore = Dialog() != nullptr;
      // Taken just before the action, to tell afterwards whether it changed a document.
      const auto marks = ChangeMarks();
      Do(outcome.actions.back());
      if (ChangeMarks() != marks) ++stats.changes;
      // Escape ends a drag before the release: nothing is dropped, not even over Delete.
      if (outcome.actions.back().what == Act::kDragCancelled &&
          (ChangeMarks() != marks || (!dialogBefore && Dialog()))) {
        outcome.step = outcome.actions.size() - 1;
        outcome.failure = QString("the drag went on after Escape");
        return outcome;
      }
      if (!dialogBefore && Dialog()) ++stats.dialogs;
      stats.mostRows = std::max(stats.mostRows, RowCount());
      outcome.step = outcome.actions.size() - 1;
      // The helpers report a failed check to QTest and return; this turns it into an outcome, so
      // that the message gets the seed and the list of actions.
      if (QTest::currentTestFailed()) {
        outcome.failure = "a check of the window's helpers failed";
        return outcome;
      }
      if ((outcome.failure = Check())) return outcome;
    }
    // One past the last action tells the message and Shrink that the failure, if any, came from
    // Finish.
    outcome.step = outcome.actions.size();
    outcome.failure = Finish();
    return outcome;
  }

 private slots:
  // Thousands of actions: the offscreen platform's notes on what it cannot do would hide the rest.
  void initTestCase() {
    // Static, because a handler passed to Qt as a plain function pointer cannot capture it.
    // Messages that do not begin with the given words go on to the handler that was there before.
    static QtMessageHandler next = nullptr;
    next = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
          if (!message.startsWith("This plugin does not support")) next(type, context, message);
        });
  }
  // A failure leaves the test function before its own End; this takes the window and desktop down
  // then.
  void cleanup() { End(); }

  void everyCheckHoldsAfterEveryAction() {
    // A seed given by hand is run alone, also together with KESTRUM_LONG.
    const bool one = std::getenv("KESTRUM_RANDOM_SEED") != nullptr;
    const bool longRun = EnvNumber("KESTRUM_LONG", 0) != 0;
    // Without a given seed the plain build runs 2000 to 2003, or 2000 to 2007 with KESTRUM_LONG.
    const std::uint64_t first = EnvNumber("KESTRUM_RANDOM_SEED", 2000);
    // A number asked for replaces either default. Next does not depend on it, so a higher count
    // for the same seed adds actions after the same beginning.
    const int count =
        static_cast<int>(EnvNumber("KESTRUM_RANDOM_ACTIONS", longRun ? kLongActions : kActions));
    const int seeds = one ? 1 : longRun ? kLongSeeds : kSeeds;
    for (std::uint64_t seed = first; seed < first + static_cast<std::uint64_t>(seeds); ++seed) {
      Begin();
      if (QTest::currentTestFailed()) return;
      Outcome outcome = Run(seed, count);
      if (outcome.failure) {
        QString where = outcome.step < outcome.actions.size()
                            ? QString("after action %1 (%2)")
                                  .arg(outcome.step)
                                  .arg(Describe(outcome.actions[outcome.step]))
                            : QString("at the end");
        QString message =
            QString(
                "seed %1 (KESTRUM_RANDOM_SEED=%1 KESTRUM_RANDOM_ACTIONS=%2), %3: %4\nactions:%5")
                .arg(seed)
                .arg(count)
                .arg(where, *outcome.failure, Listed(outcome.actions));
        // Each trial boots a desktop of its own, so this takes far longer than the failing run;
        // the budget of Shrink bounds it.
        std::vector<Action> shrunk = Shrink(outcome.actions, outcome.step);
        // Replayed once more for its message: the last list tried while shrinking may have been
        // one that passed, and the short list may fail in another way than the long one.
        std::optional<QString> again = Replay(shrunk);
        message += QString("\nshrunk to %1 actions, which fail with: %2%3")
                       .arg(shrunk.size())
                       .arg(again ? *again : QString("(no longer fails)"), Listed(shrunk));
        QFAIL(qPrintable(message));
      }
      qInfo(
          "seed %llu: %d actions, %d changed a document, %d opened a dialog, %d questions "
          "answered, %d rows at most, %d steps undone at the end",
          static_cast<unsigned long long>(seed), count, stats.changes, stats.dialogs,
          stats.questions, stats.mostRows, stats.undone);
      // Down before the next seed begins, as Begin sets up the folder, desktop and window in the
      // same members.
      End();
    }
  }
};

// Makes the QApplication that widgets need and runs the private slots. The class is declared in a
// source file, so moc's output has to be included after it.
QTEST_MAIN(RandomTest)
#include "RandomTest.moc"
