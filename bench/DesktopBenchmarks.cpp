// The desktop window beside the shell: showing the panel with 100,000 styles in the window, on
// the offscreen platform, against the shell's showing of the same panel, which rebuilds the list
// and reads every row to print it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <chrono>
#include <map>

#include "BenchSession.h"
#include "desktop/Desktop.h"
#include "desktop/DialogView.h"
#include "desktop/MainWindow.h"
#include "desktop/PagesModel.h"
#include "desktop/PanelDock.h"
#include "desktop/StyleListView.h"

namespace corvane_bench {
namespace {

using kestrum::desktop::Desktop;

// One application for the suite; Qt wants no second.
void NeedApplication() {
  static int argc = 1;
  static char name[] = "corvane-bench";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

// A desktop session on a document of `styles` styles, its panel hidden. The suite's own session
// goes first: one host at a time.
std::unique_ptr<Desktop> DesktopWith(int styles, benchmark::State& state) {
  NeedApplication();
  EndSession();
  // One file per size: a second size must not open the first one's document.
  static std::map<int, std::string> written;
  std::string& path = written[styles];
  if (path.empty())
    path = WriteDocument(
        DocumentContent("Styles", StyleNames(styles - 2, static_cast<uint32_t>(styles)), 1),
        "desktop-styles-" + std::to_string(styles) + ".kdoc");
  auto desktop = std::make_unique<Desktop>();
  kestrum::desktop::DesktopOptions options;
  options.plugIns = {CORVANE_MODULE};
  options.documents = {path};
  std::string error = desktop->Boot(options);
  if (!error.empty()) state.SkipWithError(error.c_str());
  return desktop;
}

WidgetID PanelOf(Desktop& desktop) {
  auto panels = desktop.UI().Panels();
  return panels.empty() ? kInvalidWidgetID : panels.front().widget;
}

void ShowPanelInWindow(benchmark::State& state) {
  const int styles = static_cast<int>(state.range(0));
  auto desktop = DesktopWith(styles, state);
  QTemporaryDir settings;
  WidgetID panel = PanelOf(*desktop);
  for (auto _ : state) {
    auto start = Clock::now();
    {
      kestrum::desktop::MainWindow window(*desktop, settings.filePath("settings.ini"));
      window.show();
      // Every pixel drawn once: the rows in sight, the buttons, the pages.
      benchmark::DoNotOptimize(window.grab());
      state.SetIterationTime(Seconds(start));
      window.close();
    }
    desktop->UI().HidePanel(panel);
  }
  auto list = desktop->UI().Panel(panel)->list;
  if (desktop->UI().List(list)->rows != styles) state.SkipWithError("the list lost rows");
}

void ShellShowPanel(benchmark::State& state) {
  const int styles = static_cast<int>(state.range(0));
  auto desktop = DesktopWith(styles, state);
  WidgetID panel = PanelOf(*desktop);
  WidgetID list = desktop->UI().Panel(panel)->list;
  for (auto _ : state) {
    auto start = Clock::now();
    desktop->UI().ShowPanel(panel);
    desktop->GetHost().RunIdleTasks();
    auto rows = desktop->UI().ListRows(list);
    benchmark::DoNotOptimize(rows.data());
    state.SetIterationTime(Seconds(start));
    if (static_cast<int>(rows.size()) != styles) state.SkipWithError("the list lost rows");
    desktop->UI().HidePanel(panel);
  }
}

// A desktop session on a document file, the window shown and drawn; 0 pages: the sample.
struct WindowOn {
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<QTemporaryDir> settings;
  std::unique_ptr<kestrum::desktop::MainWindow> window;
  double openSeconds = 0;  // from the boot to the first paint
};
std::string PagesFile(int pages) {
  if (pages == 0) return SAMPLE_DOCUMENT;
  static std::map<int, std::string> written;
  std::string& path = written[pages];
  if (path.empty()) {
    static const std::string heavy = "Heavy", light = "Light";
    path = WriteDocument(DocumentContent("Pages", {heavy, light}, pages,
                                         [](int page) { return page % 7 ? &light : &heavy; }),
                         "desktop-pages-" + std::to_string(pages) + ".kdoc");
  }
  return path;
}
WindowOn OpenWindow(int pages, benchmark::State& state) {
  NeedApplication();
  EndSession();
  WindowOn on;
  const std::string path = PagesFile(pages);
  auto start = Clock::now();
  on.desktop = std::make_unique<Desktop>();
  kestrum::desktop::DesktopOptions options;
  options.plugIns = {CORVANE_MODULE};
  options.documents = {path};
  std::string error = on.desktop->Boot(options);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return on;
  }
  on.settings = std::make_unique<QTemporaryDir>();
  on.window = std::make_unique<kestrum::desktop::MainWindow>(*on.desktop,
                                                             on.settings->filePath("settings.ini"));
  on.window->show();
  benchmark::DoNotOptimize(on.window->grab());
  on.openSeconds = Seconds(start);
  return on;
}
QTreeView* FrontPages(WindowOn& on) {
  return on.window->PagesView(model::FrontDocument(on.desktop->GetHost()));
}
// The middle of a row of the panel's list, by its text.
QPoint ListRowPoint(kestrum::desktop::StyleListView* list, const QString& text) {
  for (int i = 0; i < list->model()->rowCount(); ++i)
    if (list->model()->index(i, 0).data().toString() == text) {
      QRect rect = list->visualRect(list->model()->index(i, 0));
      return {rect.left() + 60, rect.center().y()};
    }
  return {};
}

// A click on a style row, Light and Heavy in turn, with pages selected (range(1)) or none.
void ClickStyleRowInWindow(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const int selected = static_cast<int>(state.range(1));
  WindowOn on = OpenWindow(pages, state);
  if (!on.window) return;
  Host& host = on.desktop->GetHost();
  IDocument* front = model::FrontDocument(host);
  if (selected > 0) model::SelectPageRanges(host, front, {{0, selected - 1}});
  on.desktop->Changed();
  kestrum::desktop::PanelDock* dock = on.window->Docks().at(0);
  if (!dock->isVisible()) on.window->Docks().at(0)->toggleViewAction()->trigger();
  auto* list = dock->List();
  const QPoint rows[] = {ListRowPoint(list, "Light"), ListRowPoint(list, "Heavy")};
  if (rows[0].isNull() || rows[1].isNull()) state.SkipWithError("no Light and Heavy rows");
  int next = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rows[next++ % 2]);
    benchmark::DoNotOptimize(on.window->grab());
    state.SetIterationTime(Seconds(start));
  }
  if (model::SelectedPageRanges(host, front).size() != (selected ? 1u : 0u))
    state.SkipWithError("the click changed the page selection");
}

// Opening the document in the window, from the boot to the first paint.
void OpenInWindow(benchmark::State& state) {
  for (auto _ : state) {
    WindowOn on = OpenWindow(static_cast<int>(state.range(0)), state);
    state.SetIterationTime(on.openSeconds);
    state.counters["resident_bytes"] = static_cast<double>(Resident());
  }
}

// The shell's open of the same file, with the memory it holds.
void ShellOpenPages(benchmark::State& state) {
  NeedApplication();
  EndSession();
  const std::string path = PagesFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto start = Clock::now();
    auto session = std::make_unique<Session>();
    session->Open(path);
    session->ShowPanel();
    session->GetHost().RunIdleTasks();
    state.SetIterationTime(Seconds(start));
    state.counters["resident_bytes"] = static_cast<double>(Resident());
  }
}

// Ctrl+A in the pages view, the window drawn after it.
void SelectAllPagesInWindow(benchmark::State& state) {
  WindowOn on = OpenWindow(static_cast<int>(state.range(0)), state);
  if (!on.window) return;
  QTreeView* view = FrontPages(on);
  Host& host = on.desktop->GetHost();
  IDocument* front = model::FrontDocument(host);
  for (auto _ : state) {
    model::SelectPageRanges(host, front, {});
    on.desktop->Changed();
    view->setFocus();
    auto start = Clock::now();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    benchmark::DoNotOptimize(on.window->grab());
    state.SetIterationTime(Seconds(start));
    if (model::SelectedPages(host, front).Length() != state.range(0))
      state.SkipWithError("not every page was selected");
  }
}

// Shift+PageDown from the first page: the press range(1) of a row, timed alone.
void ShiftPageDownInWindow(benchmark::State& state) {
  WindowOn on = OpenWindow(static_cast<int>(state.range(0)), state);
  if (!on.window) return;
  QTreeView* view = FrontPages(on);
  auto* rows = qobject_cast<kestrum::desktop::PagesModel*>(view->model());
  const int press = static_cast<int>(state.range(1));
  for (auto _ : state) {
    QRect first = view->visualRect(rows->IndexOfPage(0));
    view->scrollToTop();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    for (int i = 1; i < press; ++i) QTest::keyClick(view, Qt::Key_PageDown, Qt::ShiftModifier);
    auto start = Clock::now();
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ShiftModifier);
    benchmark::DoNotOptimize(on.window->grab());
    state.SetIterationTime(Seconds(start));
  }
}

// A rename through the Trap Style Options dialog and its undo, as a person does them: a double
// click on the Heavy row, the new name typed, Return, then Edit > Undo; the window drawn after
// each. On 1,000,000 pages a seventh of them show the renamed style.
void RenameInWindow(benchmark::State& state) {
  WindowOn on = OpenWindow(static_cast<int>(state.range(0)), state);
  if (!on.window) return;
  kestrum::desktop::PanelDock* dock = on.window->Docks().at(0);
  if (!dock->isVisible()) dock->toggleViewAction()->trigger();
  auto* list = dock->List();
  const QPoint heavy = ListRowPoint(list, "Heavy");
  if (heavy.isNull()) return state.SkipWithError("no Heavy row");
  for (auto _ : state) {
    auto start = Clock::now();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, heavy);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, heavy);
    kestrum::desktop::DialogView* dialog = on.window->OpenDialog();
    auto* name = dialog ? qobject_cast<QLineEdit*>(dialog->Field("name")) : nullptr;
    if (!name) return state.SkipWithError("no Trap Style Options dialog with a name");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, "Heavy Renamed");
    QTest::keyClick(name, Qt::Key_Return);
    benchmark::DoNotOptimize(on.window->grab());
    if (on.window->OpenDialog() || ListRowPoint(list, "Heavy Renamed").isNull())
      return state.SkipWithError("the rename was not made");
    on.window->UndoAction()->trigger();
    benchmark::DoNotOptimize(on.window->grab());
    state.SetIterationTime(Seconds(start));
    if (ListRowPoint(list, "Heavy").isNull()) return state.SkipWithError("the undo was not made");
  }
}

// The same rename and undo in the shell: the host's and the module's own work.
void ShellRename(benchmark::State& state) {
  NeedApplication();
  EndSession();
  const std::string path = PagesFile(static_cast<int>(state.range(0)));
  Session session;
  IDocument* document = session.Open(path);
  session.ShowPanel();
  Host& host = session.GetHost();
  UISubsystem& ui = session.UI();
  host.RunIdleTasks();
  auto panels = ui.Panels();
  const WidgetID list = panels.empty() ? kInvalidWidgetID : panels.front().list;
  auto rowOf = [&](const std::string& text) {
    auto rows = ui.ListRows(list);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].text == text) return static_cast<int32>(i);
    return int32{-1};
  };
  const int32 heavy = rowOf("Heavy");
  if (heavy < 0) return state.SkipWithError("no Heavy row");
  for (auto _ : state) {
    session.ForgetJournal();
    auto start = Clock::now();
    ui.ClickRow(list, heavy);
    ui.DoubleClickRow(list, heavy);
    ui.SetDialogField("name", "Heavy Renamed");
    auto pressed = ui.PressOK();
    host.RunIdleTasks();
    benchmark::DoNotOptimize(ui.ListRows(list).data());
    model::Undo(host, document);
    host.RunIdleTasks();
    benchmark::DoNotOptimize(ui.ListRows(list).data());
    state.SetIterationTime(Seconds(start));
    if (!pressed || rowOf("Heavy") != heavy) return state.SkipWithError("no rename and undo");
  }
}

void Register() {
  for (auto [pages, selected] : {std::pair{0, 0}, {1000000, 0}, {1000000, 1000}})
    benchmark::RegisterBenchmark("ClickStyleRowInWindow", ClickStyleRowInWindow)
        ->Args({pages, selected})
        ->UseManualTime()
        ->Repetitions(9);
  // One open is a single figure of a third of a second, which other work moved by half as
  // much again: the median of seven.
  benchmark::RegisterBenchmark("OpenInWindow", OpenInWindow)
      ->Arg(1000000)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(7);
  benchmark::RegisterBenchmark("ShellOpenPages", ShellOpenPages)
      ->Arg(1000000)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(7);
  benchmark::RegisterBenchmark("SelectAllPagesInWindow", SelectAllPagesInWindow)
      ->Arg(1000000)
      ->UseManualTime()
      ->Iterations(3)
      ->Repetitions(3);
  // A press takes a few milliseconds, which other work on the machine moves by as much: the
  // median of many keeps the verdict from one run to the next.
  for (int press : {1, 50})
    benchmark::RegisterBenchmark("ShiftPageDownInWindow", ShiftPageDownInWindow)
        ->Args({1000000, press})
        ->UseManualTime()
        ->Iterations(10)
        ->Repetitions(7);
  for (int pages : {0, 1000000}) {
    benchmark::RegisterBenchmark("RenameInWindow", RenameInWindow)
        ->Arg(pages)
        ->UseManualTime()
        ->Iterations(5)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("ShellRename", ShellRename)
        ->Arg(pages)
        ->UseManualTime()
        ->Iterations(20)
        ->Repetitions(5);
  }
  benchmark::RegisterBenchmark("ShellShowPanel", ShellShowPanel)->Arg(100000)->UseManualTime();
  benchmark::RegisterBenchmark("ShowPanelInWindow", ShowPanelInWindow)
      ->Arg(100000)
      ->UseManualTime();
}

const bool registered = (Register(), true);

}  // namespace
}  // namespace corvane_bench
