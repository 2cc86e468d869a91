/*
 * Prepares what the benchmarks run on: generated documents, a booted host and readings of the
 * process's memory. StyleNames and DocumentContent build a document in memory, WriteDocument puts
 * it in the scratch folder, and Session::Open has the host load it from that path. A Session owns
 * its host and hands out bare pointers into it, which end with the session. SessionFor holds one
 * session at namespace scope and swaps it when the scenario name changes; EndSession drops it, so
 * that another host can be booted.
 */
#include "BenchSession.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include "CorvaneHarness.h"
#include "CorvaneID.h"
#include "TrapStyleListBoxObserver.h"

namespace corvane_bench {

// ---- Documents ----------------------------------------------------------------------------------

std::vector<std::string> StyleNames(int count, uint32_t seed) {
  // Few prefixes, differing in case, so that the sort compares long common heads.
  static const char* const prefixes[] = {
      "Heavy ", "heavy ", "HEAVY ",      "Light ",     "light ", "Spot ",   "spot ",
      "Proc ",  "PROC ",  "Rich Black ", "Overprint ", "Choke ", "Spread ", "Keyline "};
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> prefix(0, std::size(prefixes) - 1);
  // Both bounds are inclusive and sizeof counts the terminating NUL: 62 characters give 63 bytes,
  // so the last index is 63 - 2 = 61, the '9'.
  std::uniform_int_distribution<size_t> letter(0, sizeof letters - 2);
  std::uniform_int_distribution<int> length(3, 12);
  std::set<std::string> taken;
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  while (static_cast<int>(names.size()) < count) {
    std::string name = prefixes[prefix(random)];
    for (int i = length(random); i > 0; --i) name += letters[letter(random)];
    // A repeated name is dropped and the loop draws again. The set holds its own copy, so moving
    // the name out afterwards leaves the check intact, and names keep the order drawn, not the
    // set's sorted one.
    if (taken.insert(name).second) names.push_back(std::move(name));
  }
  return names;
}

nlohmann::json DocumentContent(const std::string& name, const std::vector<std::string>& styles,
                               int pages, const PageStyle& pageStyle) {
  // Lists of key and value pairs become objects; the additional braces around the section make
  // "sections" an array of one object.
  nlohmann::json content = {{"format", "kestrum-document"},
                            {"version", 1},
                            {"name", name},
                            {"sections", {{{"prefix", ""}, {"start", 1}, {"pages", pages}}}}};
  // An explicit array, so that an empty list of styles is written as [] and not as null.
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& style : styles) list.push_back({{"name", style}});
  content["styles"] = std::move(list);
  if (pageStyle) {
    nlohmann::json entries = nlohmann::json::array();
    for (int page = 0; page < pages; ++page) {
      const std::string* style = pageStyle(page);
      // Both arms are made json because a string and nullptr share no type for the conditional.
      entries.push_back({{"style", style ? nlohmann::json(*style) : nlohmann::json(nullptr)}});
    }
    content["pages"] = std::move(entries);
  }
  return content;
}

namespace {

// Removed when the suite ends.
const corvane_harness::ScratchFolder& Scratch() {
  static const corvane_harness::ScratchFolder folder("corvane-bench");
  return folder;
}

}  // namespace

std::string ScratchPath(const std::string& fileName) { return Scratch() / fileName; }

std::string WriteDocument(const nlohmann::json& content, const std::string& fileName) {
  std::string path = ScratchPath(fileName);
  // The temporary stream closes at the end of the statement, so the file is flushed before its
  // path is returned.
  std::ofstream(path) << content.dump();
  return path;
}

// ---- The host -----------------------------------------------------------------------------------

Session::Session() {
  std::string error;
  host = corvane_harness::BootHostWithModule(error);
  if (!error.empty())
    throw std::runtime_error("cannot load " + std::string(CORVANE_MODULE) + ": " + error);
  ui = host->Find<UISubsystem>();
  if (!ui || !ui->PanelBoss(kTrapStylePanelWidgetID))
    throw std::runtime_error("the module's resources built no Trap Styles panel");
}

Session::~Session() {
  // Runs before the host member is destroyed, while ui still points at a live subsystem.
  if (ui && ui->IsDialogOpen()) ui->PressCancel();
}

IDocument* Session::Open(const std::string& path, bool makeFront) {
  ErrorCode code = kSuccess;
  IDocument* document = model::OpenDocumentFile(*host, path, makeFront, &code);
  if (!document) throw std::runtime_error(model::LastFileError(*host));
  return document;
}

void Session::ShowPanel() {
  auto shown = ui->ShowPanel(kTrapStylePanelWidgetID);
  if (!shown) throw std::runtime_error("the panel cannot be shown: " + shown.message);
}

IQdUnknown* Session::ListBoss() const { return ui->FindWidget(kTrapStyleListWidgetID); }

TrapStyleListBoxObserver* Session::ListObserver() const {
  // The list boss's observer is the module's list observer; the reference is the boss's own.
  auto observer = Query<IObserver>(ListBoss());
  // The cast is unchecked: it relies on the list boss carrying this very observer class.
  return static_cast<TrapStyleListBoxObserver*>(observer.get());
}

IListBoxController* Session::ListController() const {
  return Query<IListBoxController>(ListBoss()).get();
}

IListBoxStrings* Session::ListStrings() const { return Query<IListBoxStrings>(ListBoss()).get(); }

IPanelControlData* Session::Panel() const {
  return Query<IPanelControlData>(ui->PanelBoss(kTrapStylePanelWidgetID)).get();
}

void Session::ForgetJournal() { host->GetJournal().Clear(); }

namespace {

std::string currentScenario;
std::unique_ptr<Session> current;

}  // namespace

Session& SessionFor(const std::string& scenario, const std::function<void(Session&)>& setUp) {
  if (current && currentScenario == scenario) return *current;
  // The old host must be gone before the next is booted; assigning over current would construct
  // the new session first. References from earlier calls dangle from here on.
  EndSession();
  current = std::make_unique<Session>();
  setUp(*current);
  // Recorded last: if setUp throws, the name stays empty and the next call for this scenario
  // builds a fresh session.
  currentScenario = scenario;
  return *current;
}

void EndSession() {
  current.reset();
  currentScenario.clear();
}

// ---- Memory -------------------------------------------------------------------------------------

namespace {

// Finds the line that starts with the field and a colon. From "VmRSS:  2048 kB", stoll skips the
// blanks, stops at the unit and gives 2048, returned as 2097152 bytes. A missing field or file
// gives 0.
int64_t StatusField(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size())) * 1024;
  return 0;
}

}  // namespace

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }
int64_t PeakResident() { return StatusField("VmHWM"); }
int64_t Resident() { return StatusField("VmRSS"); }

}  // namespace corvane_bench
