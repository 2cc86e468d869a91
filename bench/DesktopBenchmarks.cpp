// The desktop window beside the shell: showing the panel with 100,000 styles in the window, on
// the offscreen platform, against the shell's showing of the same panel, which rebuilds the list
// and reads every row to print it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <map>

#include "BenchSession.h"
#include "desktop/Desktop.h"
#include "desktop/MainWindow.h"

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

void Register() {
  benchmark::RegisterBenchmark("ShellShowPanel", ShellShowPanel)->Arg(100000)->UseManualTime();
  benchmark::RegisterBenchmark("ShowPanelInWindow", ShowPanelInWindow)
      ->Arg(100000)
      ->UseManualTime();
}

const bool registered = (Register(), true);

}  // namespace
}  // namespace corvane_bench
