// The undo history as it grows: many steps on a small document, each adding a style as the New
// button does, with every step kept. Ten times the steps should cost about ten times the time and
// the memory: a step that kept copies of the whole document would cost more with every style.
#include <benchmark/benchmark.h>
#include <kestrum/Commands.h>
#include <malloc.h>

#include <chrono>
#include <memory>

#include "BenchSession.h"

namespace corvane_bench {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The bundled sample's size: five styles of its own and twelve pages.
const std::string& SampleFile() {
  static const std::string path =
      WriteDocument(DocumentContent("Sample", StyleNames(5, 7), 12), "undo-sample.kdoc");
  return path;
}

int64_t AllocatedBytes() { return static_cast<int64_t>(mallinfo2().uordblks); }

void UndoSteps(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  std::vector<QdString> names;
  for (int i = 1; i <= steps; ++i) names.emplace_back("Trap Style " + std::to_string(i));
  // Each run starts from a fresh host: one host runs at a time.
  EndSession();
  int64_t held = 0;
  for (auto _ : state) {
    auto session = std::make_unique<Session>();
    Host& host = session->GetHost();
    model::SetUndoLimit(host, kestrum::host::kUnlimitedUndo);
    IDocument* document = session->Open(SampleFile());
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
  }
  state.counters["held_bytes"] = static_cast<double>(held);
  state.counters["bytes_per_step"] = static_cast<double>(held) / steps;
}

void Register() {
  for (int steps : {1000, 10000})
    benchmark::RegisterBenchmark("UndoSteps", UndoSteps)
        ->Arg(steps)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

const bool registered = (Register(), true);

}  // namespace
}  // namespace corvane_bench
