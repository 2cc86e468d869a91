// The undo history as it grows: many steps, each adding a style as the New button does, with
// every step kept. Ten times the steps should cost about ten times the time and the memory, and
// a step on a document of 100,000 styles about what it costs on the sample: a step that kept
// copies of the whole document would cost more with every style.
#include <benchmark/benchmark.h>
#include <kestrum/Commands.h>
#include <malloc.h>

#include <chrono>
#include <map>
#include <memory>

#include "BenchSession.h"

namespace corvane_bench {
namespace {

// A document of that many styles of its own and twelve pages; 5 is the bundled sample's size.
const std::string& DocumentWithStyles(int styles) {
  static std::map<int, std::string> paths;
  auto [it, made] = paths.try_emplace(styles);
  if (made)
    it->second = WriteDocument(DocumentContent("Sample", StyleNames(styles, 7), 12),
                               "undo-" + std::to_string(styles) + ".kdoc");
  return it->second;
}

int64_t AllocatedBytes() { return static_cast<int64_t>(mallinfo2().uordblks); }

void UndoSteps(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  const std::string& file = DocumentWithStyles(static_cast<int>(state.range(1)));
  std::vector<QdString> names;
  for (int i = 1; i <= steps; ++i) names.emplace_back("Trap Style " + std::to_string(i));
  // Each run starts from a fresh host: one host runs at a time.
  EndSession();
  int64_t held = 0, history = 0;
  for (auto _ : state) {
    auto session = std::make_unique<Session>();
    Host& host = session->GetHost();
    model::SetUndoLimit(host, kestrum::host::kUnlimitedUndo);
    IDocument* document = session->Open(file);
    ITrapStyleTable* table = session->Table(document);
    session->ForgetJournal();
    malloc_trim(0);
    const int64_t before = AllocatedBytes();
    auto start = Clock::now();
    for (const QdString& name : names) {
      ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
      sequence->SetName(QdString("New Trap Style"));
      table->CreateStyle(name, 0, 0, kFalse);
      CmdUtils::EndCommandSequence(sequence);
      model::DeliverLazyNotifications(host);
      // The journal is the tests' record, not the history's.
      session->ForgetJournal();
    }
    state.SetIterationTime(Seconds(start));
    held = AllocatedBytes() - before;
    if (model::UndoNames(host, document).size() != static_cast<size_t>(steps)) {
      state.SkipWithError("the history did not keep every step");
      break;
    }
    // What the history alone holds, apart from the table's own growth: what dropping it frees.
    const int64_t withHistory = AllocatedBytes();
    model::SetUndoLimit(host, 1);
    history = withHistory - AllocatedBytes();
  }
  state.counters["held_bytes"] = static_cast<double>(held);
  state.counters["history_bytes_per_step"] = static_cast<double>(history) / steps;
}

void Register() {
  for (auto [steps, styles] : {std::pair{1000, 5}, {10000, 5}, {1000, 100000}})
    benchmark::RegisterBenchmark("UndoSteps", UndoSteps)
        ->Args({steps, styles})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

const bool registered = (Register(), true);

}  // namespace
}  // namespace corvane_bench
