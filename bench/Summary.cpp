// The suite's main: runs the benchmarks, keeps their times, and ends with one table of the
// ratios against their goals.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BenchSession.h"

namespace corvane_bench {
namespace {

struct Result {
  double seconds = 0;  // per iteration
  std::map<std::string, double> counters;
};

// The console's report, and every run's time kept under its name and arguments
// ("RebuildList/1000"), whatever the time's kind and the unit it is printed in.
class CollectingReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions their median stands for the benchmark: a busy machine slows some.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      if (!median && medians.count(name)) continue;
      Result& result = results[name];
      // A benchmark timed by hand times its thread's processor time (BenchSession's Clock);
      // one timed by the library, its processor time too: other work on the machine moves
      // neither.
      const bool manual = run.run_name.time_type == "manual_time";
      result.seconds = (manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) /
                       benchmark::GetTimeUnitMultiplier(run.time_unit);
      for (const auto& [counter, value] : run.counters) result.counters[counter] = value.value;
      if (median) medians.insert(name);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::optional<double> Seconds(const std::string& name) const {
    auto found = results.find(name);
    if (found == results.end()) return std::nullopt;
    return found->second.seconds;
  }
  std::optional<double> Counter(const std::string& name, const std::string& counter) const {
    auto found = results.find(name);
    if (found == results.end()) return std::nullopt;
    auto value = found->second.counters.find(counter);
    if (value == found->second.counters.end()) return std::nullopt;
    return value->second;
  }

 private:
  std::map<std::string, Result> results;
  std::set<std::string> medians;
};

struct Goal {
  std::string what;
  std::string measured;  // benchmark names
  std::string against;
  double atMost;
  // A goal of growth: measured/measuredFrom against against/againstFrom, when both are given.
  std::string measuredFrom = {};
  std::string againstFrom = {};
  std::string counter = {};  // the counter compared; none: the time
  // The counter of `against` it is compared with, where it is not `counter` itself: a budget
  // that the benchmark states beside what it measured.
  std::string againstCounter = {};
  // A goal of atMost plus this ratio of two times, measured in the same run: the part of the
  // cost that is the host's own, as the shell pays it too.
  std::string plusMeasured = {};
  std::string plusAgainst = {};
};

const std::vector<Goal>& Goals() {
  static const std::vector<Goal> goals = {
      {"RebuildList / sort of its names, 1,000 styles", "RebuildList/1000", "SortNames/1000", 3},
      {"RebuildList / sort of its names, 10,000 styles", "RebuildList/10000", "SortNames/10000", 3},
      {"RebuildList / sort of its names, 100,000 styles", "RebuildList/100000", "SortNames/100000",
       3},
      // The sort itself grows 14 to 28 times from 10,000 to 100,000 names on these machines, so
      // the rebuild's growth is judged against the sort's, measured in the same run.
      {"RebuildList growth 100,000 / 10,000 styles, over the sort's own growth",
       "RebuildGrowth/",
       "RebuildGrowth/",
       1.1,
       {},
       {},
       "growth",
       "one"},
      {"LazyUpdate after a rename, all selected / RebuildList, 10,000 styles",
       "LazyUpdateAfterRename/10000", "RebuildList/10000", 4},
      {"Front document change / RebuildList, 10,000 styles", "FrontDocumentChange/10000",
       "RebuildList/10000", 1.5},
      {"SelectUnusedStyles, 10,000 styles and pages / RebuildList",
       "SelectUnusedStyles/10000/10000", "RebuildList/10000", 3},
      {"BuildPageAssignmentText 100,000 pages / 10,000 pages", "BuildPageAssignmentText/100000",
       "BuildPageAssignmentText/10000", 12},
      {"Assign press / BuildPageAssignmentText, 10,000 pages", "AssignPress/10000",
       "BuildPageAssignmentText/10000", 2.5},
      {"Assign press / BuildPageAssignmentText, 100,000 pages", "AssignPress/100000",
       "BuildPageAssignmentText/100000", 2.5},
      {"Open document / JSON parse, 100,000 pages", "OpenDocument/100000",
       "ParseDocumentJson/100000", 2},
      {"Save document / JSON serialise, 100,000 pages", "SaveDocument/100000",
       "SerializeDocumentJson/100000", 2},
      {"Load Trap Styles, 100,000 styles / open of the same file", "LoadStyles/100000",
       "OpenManyStyles/100000", 3},
      {"select-pages 1-1000000 / open of the same file", "SelectPages/1000000/1",
       "OpenManyPages/1000000", 3},
      {"select-pages 1-1000000 written 10,000 times / open of the same file",
       "SelectPages/1000000/10000", "OpenManyPages/1000000", 3},
      {"Panel shown in the window / shown by the shell, 100,000 styles", "ShowPanelInWindow/100000",
       "ShellShowPanel/100000", 1.5},
      {"Click on a style row in the window, 1,000,000 pages / the 12-page sample",
       "ClickStyleRowInWindow/1000000/0", "ClickStyleRowInWindow/0/0", 1.5},
      {"The same click with 1,000 pages selected / none, 1,000,000 pages",
       "ClickStyleRowInWindow/1000000/1000", "ClickStyleRowInWindow/1000000/0", 1.2},
      {"Ctrl+A in the pages view / opening in the window, 1,000,000 pages",
       "SelectAllPagesInWindow/1000000", "OpenInWindow/1000000", 1},
      {"Shift+PageDown in the pages view, the 50th / the 1st, 1,000,000 pages",
       "ShiftPageDownInWindow/1000000/50", "ShiftPageDownInWindow/1000000/1", 1.2},
      {"Window start to first paint / the shell's open, 1,000,000 pages", "OpenInWindow/1000000",
       "ShellOpenPages/1000000", 1.5},
      {"Window memory / the shell's with the same document, 1,000,000 pages",
       "OpenInWindow/1000000", "ShellOpenPages/1000000", 1.3, "", "", "resident_bytes"},
      {"Rename in Trap Style Options and undo, 1,000,000 pages / the sample (2 + shell's)",
       "RenameInWindow/1000000", "RenameInWindow/0", 2, "", "", "", "", "ShellRename/1000000",
       "ShellRename/0"},
      {"Undo history, time of 10,000 steps / 1,000 steps", "UndoSteps/10000/5", "UndoSteps/1000/5",
       12},
      {"Undo history, memory held by 10,000 steps / 1,000 steps", "UndoSteps/10000/5",
       "UndoSteps/1000/5", 12, "", "", "held_bytes"},
      {"Undo history, memory of a step with 100,000 styles / with the sample's 5",
       "UndoSteps/1000/100000", "UndoSteps/1000/5", 2, "", "", "history_bytes_per_step"},
      // Peak memory of the shell against four times the file's size and 64 MB, in a process
      // of its own: 1,000,000 pages under a 100,000-byte prefix (a 100 KB file), a style named
      // with 1,000,000 bytes (1 MB) and 250,000 styles (the most a document holds).
      {"Peak memory opening 1,000,000 pages under a long prefix / budget", "ShellPeakMemory/0/0",
       "ShellPeakMemory/0/0", 1, "", "", "peak_bytes", "budget_bytes"},
      {"Peak memory printing its state / budget", "ShellPeakMemory/0/1", "ShellPeakMemory/0/1", 1,
       "", "", "peak_bytes", "budget_bytes"},
      {"Peak memory saving it / budget", "ShellPeakMemory/0/2", "ShellPeakMemory/0/2", 1, "", "",
       "peak_bytes", "budget_bytes"},
      {"Peak memory opening a style named with 1,000,000 bytes / budget", "ShellPeakMemory/1/0",
       "ShellPeakMemory/1/0", 1, "", "", "peak_bytes", "budget_bytes"},
      {"Peak memory printing its state / budget", "ShellPeakMemory/1/1", "ShellPeakMemory/1/1", 1,
       "", "", "peak_bytes", "budget_bytes"},
      {"Peak memory saving it / budget", "ShellPeakMemory/1/2", "ShellPeakMemory/1/2", 1, "", "",
       "peak_bytes", "budget_bytes"},
      {"Peak memory opening 250,000 styles as the host saves them / budget", "ShellPeakMemory/2/0",
       "ShellPeakMemory/2/0", 1, "", "", "peak_bytes", "budget_bytes"},
      {"Peak memory printing their state / budget", "ShellPeakMemory/2/1", "ShellPeakMemory/2/1", 1,
       "", "", "peak_bytes", "budget_bytes"},
      {"Peak memory saving them / budget", "ShellPeakMemory/2/2", "ShellPeakMemory/2/2", 1, "", "",
       "peak_bytes", "budget_bytes"},
      // The least file of that many styles: each holds its boss and its record (some 450
      // bytes) against the 26 bytes of its name in the file.
      {"Peak memory opening 250,000 styles given by name alone / budget", "ShellPeakMemory/3/0",
       "ShellPeakMemory/3/0", 1, "", "", "peak_bytes", "budget_bytes"},
      {"Peak memory printing their state / budget", "ShellPeakMemory/3/1", "ShellPeakMemory/3/1", 1,
       "", "", "peak_bytes", "budget_bytes"},
      {"Peak memory saving them / budget", "ShellPeakMemory/3/2", "ShellPeakMemory/3/2", 1, "", "",
       "peak_bytes", "budget_bytes"},
      {"Heap held per page of 1,000,000 / 32 bytes", "HeldPerPage/1000000", "HeldPerPage/1000000",
       1, "", "", "held_bytes_per_page", "allowed_bytes_per_page"},
  };
  return goals;
}

std::string Megabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024.0));
  return text;
}

// Returns the number of goals missed.
int PrintSummary(const CollectingReporter& reporter) {
  std::printf(
      "\nSummary: each ratio of two times (or two amounts of memory) measured in this run, "
      "against its goal; times are medians of the repetitions, in processor time of the "
      "benchmark's thread\n\n");
  std::printf("%-72s %9s %7s  %s\n", "Ratio", "measured", "goal", "result");
  int missed = 0;
  for (const Goal& goal : Goals()) {
    auto value = [&](const std::string& name, const std::string& counter) {
      return counter.empty() ? reporter.Seconds(name) : reporter.Counter(name, counter);
    };
    auto measured = value(goal.measured, goal.counter);
    auto against =
        value(goal.against, goal.againstCounter.empty() ? goal.counter : goal.againstCounter);
    if (!goal.measuredFrom.empty() && measured && against) {
      auto measuredFrom = value(goal.measuredFrom, goal.counter);
      auto againstFrom = value(goal.againstFrom, goal.counter);
      bool usable = measuredFrom && againstFrom && *measuredFrom > 0 && *againstFrom > 0;
      measured = usable ? std::optional<double>(*measured / *measuredFrom) : std::nullopt;
      against = usable ? std::optional<double>(*against / *againstFrom) : std::nullopt;
    }
    std::optional<double> atMost = goal.atMost;
    if (!goal.plusMeasured.empty()) {
      auto plus = reporter.Seconds(goal.plusMeasured);
      auto plusAgainst = reporter.Seconds(goal.plusAgainst);
      atMost = plus && plusAgainst && *plusAgainst > 0
                   ? std::optional<double>(goal.atMost + *plus / *plusAgainst)
                   : std::nullopt;
    }
    if (!measured || !against || *against <= 0 || !atMost) {
      std::printf("%-72s %9s %7.1f  %s\n", goal.what.c_str(), "-", goal.atMost, "NOT RUN");
      continue;
    }
    double ratio = *measured / *against;
    bool pass = ratio <= *atMost;
    if (!pass) ++missed;
    std::printf("%-72s %9.2f %7.1f  %s\n", goal.what.c_str(), ratio, *atMost,
                pass ? "PASS" : "MISSED");
  }
  // The baseline grows faster than linearly too: the rebuild's growth is read beside it.
  auto sort100k = reporter.Seconds("SortNames/100000");
  auto sort10k = reporter.Seconds("SortNames/10000");
  if (sort100k && sort10k && *sort10k > 0)
    std::printf("%-72s %9.2f %7s\n", "(for reference) sort of the names 100,000 / 10,000",
                *sort100k / *sort10k, "-");
  const std::string memoryCase = "RebuildList/100000";
  auto peak = reporter.Counter(memoryCase, "peak_resident_bytes");
  auto added = reporter.Counter(memoryCase, "added_resident_bytes");
  auto kept = reporter.Counter(memoryCase, "kept_resident_bytes");
  auto names = reporter.Counter(memoryCase, "name_bytes");
  if (peak && added && kept && names && *names > 0)
    std::printf(
        "\nMemory, RebuildList at 100,000 styles: peak resident %s, of which the case "
        "added %s (%s still held after the rebuilds); the names themselves %s, the "
        "case's peak %.0f times that\n",
        Megabytes(*peak).c_str(), Megabytes(*added).c_str(), Megabytes(*kept).c_str(),
        Megabytes(*names).c_str(), *added / *names);
  else
    std::printf("\nMemory, RebuildList at 100,000 styles: NOT RUN\n");
  return missed;
}

}  // namespace
}  // namespace corvane_bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  corvane_bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  corvane_bench::EndSession();
  int missed = corvane_bench::PrintSummary(reporter);
  benchmark::Shutdown();
  // Missed goals are reported, not failed: the numbers depend on the machine.
  std::printf("%d goal(s) missed\n", missed);
  return 0;
}
