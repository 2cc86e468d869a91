// What every benchmark needs: documents written as files, and a running host with the real
// module loaded and the Trap Styles panel shown.
#pragma once

#include <kestrum/Documents.h>
#include <kestrum/TrapStyles.h>
#include <kestrum/Widgets.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CorvaneHarness.h"
#include "StandardHost.h"
#include "model/ModelApi.h"
#include "ui/UISubsystem.h"

class TrapStyleListBoxObserver;

namespace corvane_bench {

namespace model = kestrum::host::model;

// Manual timing: the benchmarks time only the part under test, in the processor time of their
// own thread, which is what an action costs whatever else the machine runs meanwhile (other work
// moved the wall time of a few milliseconds by more than the differences measured).
struct Clock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<Clock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(static_cast<rep>(t.tv_sec) * 1'000'000'000 + t.tv_nsec));
  }
};
inline double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}
using kestrum::host::Host;
using kestrum::host::UISubsystem;

// ---- Documents ----------------------------------------------------------------------------------

// count distinct style names, mixed case, many sharing a prefix, the same for the same seed.
std::vector<std::string> StyleNames(int count, uint32_t seed);

// A document file's content: the two fixed styles, then styles in that order, and pages whose
// styles pageStyle gives by page index (null: no style; no function: the default style).
using PageStyle = std::function<const std::string*(int page)>;
nlohmann::json DocumentContent(const std::string& name, const std::vector<std::string>& styles,
                               int pages, const PageStyle& pageStyle = {});

// Writes the content to a file of the suite's scratch folder (removed when the suite ends).
std::string WriteDocument(const nlohmann::json& content, const std::string& fileName);
std::string ScratchPath(const std::string& fileName);
// The file's bytes, read as the host reads a document.
using corvane_harness::ReadFile;

// ---- The host -----------------------------------------------------------------------------------

class Session {
 public:
  // Boots the host and loads the module; throws with the loader's message when it fails.
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Host& GetHost() { return *host; }
  UISubsystem& UI() { return *ui; }

  // Opens a document file; it becomes the front document unless told otherwise.
  IDocument* Open(const std::string& path, bool makeFront = true);
  void ShowPanel();

  ITrapStyleTable* Table(IDocument* document) { return model::StyleTable(*host, document); }
  // The panel list's widget boss, its observer (the module's, reached through the boss) and its
  // row interfaces.
  IQdUnknown* ListBoss() const;
  TrapStyleListBoxObserver* ListObserver() const;
  IListBoxController* ListController() const;
  IListBoxStrings* ListStrings() const;
  // The panel as its menu and buttons pass it.
  IPanelControlData* Panel() const;

  // Forgets the journal, which the host keeps for tests and which grows with every call.
  void ForgetJournal();

 private:
  std::unique_ptr<Host> host;
  UISubsystem* ui = nullptr;
};

// One session shared by the benchmarks of one scenario, made again when the scenario changes:
// setting up 100,000 styles once per benchmark run, not once per estimate of its iterations.
Session& SessionFor(const std::string& scenario, const std::function<void(Session&)>& setUp);
void EndSession();

// ---- Memory -------------------------------------------------------------------------------------

// Starts a new peak of resident memory (Linux's clear_refs), so that a case's own peak is seen.
void ResetPeakResident();
// Bytes: the peak since the last reset, and resident now.
int64_t PeakResident();
int64_t Resident();

}  // namespace corvane_bench
