// The panel as styles and pages grow: the list's rebuild and its baseline, the lazy update after
// a rename, a change of front document, selecting the unused styles, the page summary and the
// Assign dialog's press.
#include <benchmark/benchmark.h>
#include <kestrum/Session.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>

#include "BenchSession.h"
#include "CorvaneHarness.h"
#include "CorvaneID.h"
#include "TrapStyleListBoxObserver.h"
#include "TrapStylePanelUtils.h"

namespace corvane_bench {
namespace {

// ---- The list's rebuild -------------------------------------------------------------------------

// A document file of `styles` styles in all (the two fixed ones among them) and one page.
std::string StylesFile(int styles) {
  auto names = StyleNames(styles - 2, static_cast<uint32_t>(styles));
  return WriteDocument(DocumentContent("Styles", names, 1),
                       "styles-" + std::to_string(styles) + ".kdoc");
}

// Resident bytes before each size's document was opened.
std::map<int, int64_t> residentBefore;

// The document front, with the panel shown.
Session& StylesSession(int styles) {
  const std::string scenario = "styles-" + std::to_string(styles);
  return SessionFor(scenario, [&](Session& session) {
    const std::string path = StylesFile(styles);
    // The memory a case takes is what it adds to a host that holds nothing else yet.
    malloc_trim(0);
    ResetPeakResident();
    residentBefore[styles] = Resident();
    session.Open(path);
    session.ShowPanel();
  });
}

// The non-fixed names, as the list observer reads them from the table.
std::vector<QdString> TableNames(Session& session) {
  ITrapStyleTable* table = session.Table(model::FrontDocument(session.GetHost()));
  std::vector<QdString> names;
  for (int32 i = table->GetFixedStyleCount(); i < table->GetStyleCount(); ++i) {
    QdString name;
    table->GetStyleName(i, name);
    name.SetTranslatable(kFalse);
    names.push_back(std::move(name));
  }
  return names;
}

void SortNames(benchmark::State& state) {
  const int styles = static_cast<int>(state.range(0));
  const std::vector<QdString> names = TableNames(StylesSession(styles));
  for (auto _ : state) {
    std::vector<QdString> copy(names);
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
}

void RebuildList(benchmark::State& state) {
  const int styles = static_cast<int>(state.range(0));
  Session& session = StylesSession(styles);
  TrapStyleListBoxObserver* observer = session.ListObserver();
  for (auto _ : state) observer->RebuildList();
  if (session.ListStrings()->GetCount() != styles) state.SkipWithError("the list lost rows");

  int64_t nameBytes = 0;
  for (const QdString& name : TableNames(session))
    nameBytes += static_cast<int64_t>(name.GetUTF8String().size());
  state.counters["peak_resident_bytes"] = static_cast<double>(PeakResident());
  state.counters["added_resident_bytes"] =
      static_cast<double>(PeakResident() - residentBefore[styles]);
  state.counters["name_bytes"] = static_cast<double>(nameBytes);
  malloc_trim(0);
  state.counters["kept_resident_bytes"] = static_cast<double>(Resident() - residentBefore[styles]);
}

// ---- The lazy update after a rename -------------------------------------------------------------

// Every non-fixed row selected, quietly: the case is what the update does with a selection.
void SelectAllStyles(Session& session) {
  IListBoxController* controller = session.ListController();
  controller->DeselectAll(kFalse, kFalse);
  const int32 rows = session.ListStrings()->GetCount();
  for (int32 row = 2; row < rows; ++row) controller->Select(row, kFalse, kFalse);
}

void LazyUpdateAfterRename(benchmark::State& state) {
  const int styles = static_cast<int>(state.range(0));
  Session& session = StylesSession(styles);
  Host& host = session.GetHost();
  IDocument* document = model::FrontDocument(host);
  ITrapStyleTable* table = session.Table(document);
  SelectAllStyles(session);
  const size_t selected = static_cast<size_t>(styles - 2);
  int32 index = table->GetFixedStyleCount();
  for (auto _ : state) {
    // A style from the middle of the table takes a name that sorts it to the top.
    index = table->GetFixedStyleCount() + (index + 7919) % (styles - 2);
    auto data = Instantiate<ITrapStyleData>(table->GetStyleRef(index));
    QdString name;
    table->GetStyleName(index, name);
    data->SetName(QdString("!" + name.GetUTF8String()));

    auto start = Clock::now();
    model::DeliverLazyNotifications(host);
    state.SetIterationTime(Seconds(start));

    std::vector<int32> rows;
    session.ListController()->GetSelected(rows);
    if (rows.size() != selected) {
      state.SkipWithError("the selection was not kept");
      break;
    }
    model::Undo(host, document);
    model::DeliverLazyNotifications(host);
    session.ForgetJournal();
  }
}

// ---- A change of front document -----------------------------------------------------------------

void FrontDocumentChange(benchmark::State& state) {
  const int styles = static_cast<int>(state.range(0));
  Session& session = SessionFor("two-documents-" + std::to_string(styles), [&](Session& s) {
    for (uint32_t seed : {11u, 12u}) {
      auto names = StyleNames(styles - 2, seed);
      s.Open(WriteDocument(DocumentContent("Styles", names, 1),
                           "front-" + std::to_string(seed) + ".kdoc"));
    }
    s.ShowPanel();
  });
  Host& host = session.GetHost();
  const auto documents = model::Documents(host);
  size_t next = 0;
  for (auto _ : state) {
    model::MakeFront(host, documents[next]);
    next = 1 - next;
  }
  if (session.ListStrings()->GetCount() != styles) state.SkipWithError("the list lost rows");
}

// ---- Selecting the unused styles ----------------------------------------------------------------

void SelectUnusedStyles(benchmark::State& state) {
  const int styles = static_cast<int>(state.range(0));
  const int pages = static_cast<int>(state.range(1));
  static std::vector<std::string> names;
  Session& session =
      SessionFor("unused-" + std::to_string(styles) + "-" + std::to_string(pages), [&](Session& s) {
        names = StyleNames(styles - 2, 21);
        // Every other style is used, so half the rows end selected.
        auto content = DocumentContent("Unused", names, pages, [&](int page) {
          return &names[static_cast<size_t>(page * 2) % names.size()];
        });
        s.Open(WriteDocument(content, "unused.kdoc"));
        s.ShowPanel();
      });
  IListBoxController* controller = session.ListController();
  for (auto _ : state) {
    controller->DeselectAll(kFalse, kFalse);
    auto start = Clock::now();
    auto ran = session.UI().RunMenuItem(kTrapStylePanelWidgetID, kSelectUnusedTrapStylesActionID);
    state.SetIterationTime(Seconds(start));
    if (!ran) {
      state.SkipWithError(ran.message.c_str());
      break;
    }
    session.ForgetJournal();
  }
  std::vector<int32> rows;
  controller->GetSelected(rows);
  state.counters["selected"] = static_cast<double>(rows.size());
}

// ---- Page assignment ----------------------------------------------------------------------------

// 100 styles and `pages` pages, each with a style picked at random, a few with none.
Session& AssignSession(int pages) {
  return SessionFor("assign-" + std::to_string(pages), [&](Session& s) {
    static std::vector<std::string> names;
    names = StyleNames(98, 31);
    names.insert(names.begin(), {corvane_harness::kNone, corvane_harness::kDefault});
    std::mt19937 random(static_cast<uint32_t>(pages));
    std::uniform_int_distribution<size_t> pick(0, names.size() + 4);
    std::vector<const std::string*> chosen(static_cast<size_t>(pages));
    for (auto& style : chosen) {
      size_t at = pick(random);
      style = at < names.size() ? &names[at] : nullptr;
    }
    std::vector<std::string> styles(names.begin() + 2, names.end());
    auto content = DocumentContent("Assign", styles, pages,
                                   [&](int page) { return chosen[static_cast<size_t>(page)]; });
    s.Open(WriteDocument(content, "assign-" + std::to_string(pages) + ".kdoc"));
    s.ShowPanel();
  });
}

void BuildPageAssignmentText(benchmark::State& state) {
  Session& session = AssignSession(static_cast<int>(state.range(0)));
  IDocument* document = model::FrontDocument(session.GetHost());
  std::vector<QdString> names;
  TrapStylePanelUtils::GetPanelStyleNames(session.Panel(), names, kFalse);
  size_t bytes = 0;
  for (auto _ : state) {
    QdString text;
    TrapStylePanelUtils::BuildPageAssignmentText(document, names, text);
    bytes = text.GetUTF8String().size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["text_bytes"] = static_cast<double>(bytes);
}

// One press of Assign for a range of a hundredth of the pages, a different style and range each
// time: the summary it refreshes stays as varied as the one BuildPageAssignmentText builds.
void AssignPress(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  Session& session = AssignSession(pages);
  UISubsystem& ui = session.UI();
  auto opened = ui.RunMenuItem(kTrapStylePanelWidgetID, kAssignTrapStyleActionID);
  if (!opened) {
    state.SkipWithError(opened.message.c_str());
    return;
  }
  const std::string list = std::to_string(kAssignStyleListWidgetID);
  const std::string range = std::to_string(kAssignPageRangeWidgetID);
  const std::string button = std::to_string(kAssignButtonWidgetID);
  const int block = pages / 100;
  int turn = 0;
  IDocument* document = model::FrontDocument(session.GetHost());
  const uint64 unassigned = model::VersionsOf(session.GetHost(), document).pageStyles;
  for (auto _ : state) {
    ui.SetDialogField(list, std::to_string(2 + turn % 50));
    ui.SetDialogField(range,
                      std::to_string(turn * block + 1) + "-" + std::to_string((turn + 1) * block));
    turn = (turn + 1) % 100;
    session.ForgetJournal();
    auto start = Clock::now();
    auto pressed = ui.PressDialogButton(button);
    state.SetIterationTime(Seconds(start));
    if (!pressed) {
      state.SkipWithError(pressed.message.c_str());
      break;
    }
  }
  // A press that only showed an alert would be timed for nothing.
  if (model::VersionsOf(session.GetHost(), document).pageStyles == unassigned ||
      !session.GetHost().Answers().alerts.empty())
    state.SkipWithError("the press assigned nothing");
  // Cancel takes every assignment back: the next run starts from the same document.
  ui.PressCancel();
}

// The rebuild's growth from 10,000 to 100,000 styles over the sort's own, timed in turns within
// one benchmark: four medians taken minutes apart moved with the machine's other work, and the
// verdict with them. Each turn times both sizes of both; the median of the turns' ratios stands.
void RebuildGrowth(benchmark::State& state) {
  Session& session = SessionFor("styles-10000-and-100000", [](Session& s) {
    s.Open(StylesFile(10000));
    s.Open(StylesFile(100000));
    s.ShowPanel();
  });
  Host& host = session.GetHost();
  std::vector<IDocument*> documents = model::Documents(host);
  if (documents.size() != 2) {
    state.SkipWithError("the two documents are not open");
    return;
  }
  // Seconds of one rebuild and one sort of the front document's names, over `times` of each.
  auto turn = [&](IDocument* document, int times) {
    model::MakeFront(host, document);
    TrapStyleListBoxObserver* observer = session.ListObserver();
    const std::vector<QdString> names = TableNames(session);
    auto start = Clock::now();
    for (int i = 0; i < times; ++i) observer->RebuildList();
    const double rebuild = Seconds(start) / times;
    start = Clock::now();
    for (int i = 0; i < times; ++i) {
      std::vector<QdString> copy(names);
      std::sort(copy.begin(), copy.end());
      benchmark::DoNotOptimize(copy.data());
    }
    return std::pair{rebuild, Seconds(start) / times};
  };
  std::vector<double> growths;
  for (auto _ : state) {
    // Ten of the small size take about as long as one of the large.
    const auto [rebuildSmall, sortSmall] = turn(documents[0], 10);
    const auto [rebuildLarge, sortLarge] = turn(documents[1], 1);
    growths.push_back((rebuildLarge / rebuildSmall) / (sortLarge / sortSmall));
  }
  std::sort(growths.begin(), growths.end());
  if (!growths.empty()) state.counters["growth"] = growths[growths.size() / 2];
  state.counters["one"] = 1;
}

void Register() {
  for (int styles : {1000, 10000, 100000}) {
    // Ratios of these flapped between runs on a busy machine: the median of several stands.
    // The growth from 10,000 to 100,000 is a ratio of four medians, so those take more.
    const int repetitions = styles >= 10000 ? 15 : 7;
    benchmark::RegisterBenchmark("SortNames", SortNames)->Arg(styles)->Repetitions(repetitions);
    benchmark::RegisterBenchmark("RebuildList", RebuildList)->Arg(styles)->Repetitions(repetitions);
    // Also at 1,000, where the growth of the update can be seen beside the goal's size.
    if (styles <= 10000) {
      benchmark::RegisterBenchmark("LazyUpdateAfterRename", LazyUpdateAfterRename)
          ->Arg(styles)
          ->UseManualTime();
    }
  }
  benchmark::RegisterBenchmark("RebuildGrowth", RebuildGrowth)->Iterations(25);
  benchmark::RegisterBenchmark("FrontDocumentChange", FrontDocumentChange)->Arg(10000);
  benchmark::RegisterBenchmark("SelectUnusedStyles", SelectUnusedStyles)
      ->Args({10000, 10000})
      ->UseManualTime();
  for (int pages : {10000, 100000}) {
    benchmark::RegisterBenchmark("BuildPageAssignmentText", BuildPageAssignmentText)
        ->Arg(pages)
        ->Repetitions(7);
    benchmark::RegisterBenchmark("AssignPress", AssignPress)->Arg(pages)->UseManualTime();
  }
}

const bool registered = (Register(), true);

}  // namespace
}  // namespace corvane_bench
