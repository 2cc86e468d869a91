// Document files of many pages: the host's open and save against the JSON library reading and
// writing the same content alone; loading styles and selecting pages against opening the file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>
#include <stdexcept>

#include "BenchSession.h"
#include "CorvaneID.h"

namespace corvane_bench {
namespace {

// A file of `styles` styles in all and `pages` pages, each page with a style picked at random.
std::string LargeFile(int pages, int styles) {
  static std::map<std::pair<int, int>, std::string> written;
  std::string& path = written[{pages, styles}];
  if (!path.empty()) return path;
  auto names = StyleNames(styles - 2, 41);
  std::mt19937 random(42);
  std::uniform_int_distribution<size_t> pick(0, names.size() - 1);
  std::vector<size_t> chosen(static_cast<size_t>(pages));
  for (size_t& style : chosen) style = pick(random);
  auto content = DocumentContent(
      "Large", names, pages, [&](int page) { return &names[chosen[static_cast<size_t>(page)]]; });
  path = WriteDocument(content, "large-" + std::to_string(pages) + ".kdoc");
  return path;
}

Session& FileSession() {
  return SessionFor("files", [](Session&) {});
}

void ParseDocumentJson(benchmark::State& state) {
  const std::string path = LargeFile(static_cast<int>(state.range(0)), 1000);
  for (auto _ : state) {
    auto content = nlohmann::json::parse(ReadFile(path));
    benchmark::DoNotOptimize(content);
  }
}

void OpenDocument(benchmark::State& state) {
  const std::string path = LargeFile(static_cast<int>(state.range(0)), 1000);
  Host& host = FileSession().GetHost();
  for (auto _ : state) {
    auto start = Clock::now();
    ErrorCode code = kSuccess;
    IDocument* document = model::OpenDocumentFile(host, path, false, &code);
    state.SetIterationTime(Seconds(start));
    if (!document) {
      state.SkipWithError(model::LastFileError(host).c_str());
      break;
    }
    model::CloseDocument(host, document);
  }
}

// The same content the host saves: the file of a first save, read back.
const nlohmann::json& SavedContent(int pages) {
  static std::map<int, nlohmann::json> saved;
  auto found = saved.find(pages);
  if (found != saved.end()) return found->second;
  Session& session = FileSession();
  IDocument* document = session.Open(LargeFile(pages, 1000), false);
  const std::string path = ScratchPath("saved-" + std::to_string(pages) + ".kdoc");
  model::SaveDocument(session.GetHost(), document, path);
  model::CloseDocument(session.GetHost(), document);
  return saved[pages] = nlohmann::json::parse(ReadFile(path));
}

void SerializeDocumentJson(benchmark::State& state) {
  const nlohmann::json& content = SavedContent(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string text = content.dump(2);
    benchmark::DoNotOptimize(text.data());
  }
}

void SaveDocument(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  Session& session = FileSession();
  Host& host = session.GetHost();
  IDocument* document = session.Open(LargeFile(pages, 1000), false);
  const std::string path = ScratchPath("save-" + std::to_string(pages) + ".kdoc");
  for (auto _ : state) {
    if (model::SaveDocument(host, document, path) != kSuccess) {
      state.SkipWithError(model::LastFileError(host).c_str());
      break;
    }
  }
  model::CloseDocument(host, document);
  session.ForgetJournal();
}

// ---- What a short line asks of a large document ---------------------------------------------

// One page and `styles` styles in all.
std::string ManyStylesFile(int styles) {
  static std::map<int, std::string> written;
  std::string& path = written[styles];
  if (path.empty())
    path = WriteDocument(DocumentContent("ManyStyles", StyleNames(styles - 2, 77), 1),
                         "many-styles-" + std::to_string(styles) + ".kdoc");
  return path;
}

// `pages` pages with the default style, no styles of its own.
std::string ManyPagesFile(int pages) {
  static std::map<int, std::string> written;
  std::string& path = written[pages];
  static const std::string kDefault = "[Default]";
  if (path.empty())
    path = WriteDocument(DocumentContent("ManyPages", {}, pages, [](int) { return &kDefault; }),
                         "many-pages-" + std::to_string(pages) + ".kdoc");
  return path;
}

// Opens the file in front and closes it again once an iteration, timing the open alone, and with
// `delivered` the notifications it sends as well.
void TimeOpens(benchmark::State& state, Session& session, const std::string& path, bool delivered) {
  Host& host = session.GetHost();
  for (auto _ : state) {
    auto start = Clock::now();
    ErrorCode code = kSuccess;
    IDocument* document = model::OpenDocumentFile(host, path, true, &code);
    if (delivered) model::DeliverLazyNotifications(host);
    state.SetIterationTime(Seconds(start));
    if (!document) {
      state.SkipWithError(model::LastFileError(host).c_str());
      break;
    }
    model::CloseDocument(host, document);
    session.ForgetJournal();
  }
}

// The open that the two below are held against: the same file, with the panel shown.
void OpenManyStyles(benchmark::State& state) {
  const std::string path = ManyStylesFile(static_cast<int>(state.range(0)));
  TimeOpens(state, SessionFor("open-many-styles", [](Session& s) { s.ShowPanel(); }), path, true);
}

// The panel menu's Load Trap Styles from that file into a document of none of them, as the user
// does it: the file chosen, the file opened, its styles copied in one step, the list rebuilt.
void LoadStyles(benchmark::State& state) {
  const int styles = static_cast<int>(state.range(0));
  const std::string path = ManyStylesFile(styles);
  Session& session = SessionFor("load-styles", [](Session& s) {
    std::string error;
    if (!model::CreateDocument(s.GetHost(), "Target", {{"", 1, 1}}, true, &error))
      throw std::runtime_error(error);
    s.ShowPanel();
  });
  Host& host = session.GetHost();
  IDocument* target = model::FrontDocument(host);
  for (auto _ : state) {
    host.Answers().fileChoices.push_back(path);
    auto start = Clock::now();
    auto ran = session.UI().RunMenuItem(kTrapStylePanelWidgetID, kLoadTrapStylesActionID);
    model::DeliverLazyNotifications(host);
    state.SetIterationTime(Seconds(start));
    if (!ran || model::Styles(host, target).size() != static_cast<size_t>(styles)) {
      state.SkipWithError(ran ? "the styles were not loaded" : ran.message.c_str());
      break;
    }
    // The next load starts from the same table.
    model::Undo(host, target);
    model::DeliverLazyNotifications(host);
    session.ForgetJournal();
  }
}

void OpenManyPages(benchmark::State& state) {
  const std::string path = ManyPagesFile(static_cast<int>(state.range(0)));
  TimeOpens(state, SessionFor("open-many-pages", [](Session&) {}), path, false);
}

// select-pages 1-N over every page, the range written `repeats` times.
void SelectPages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const int repeats = static_cast<int>(state.range(1));
  Session& session = SessionFor("select-pages-" + std::to_string(pages),
                                [&](Session& s) { s.Open(ManyPagesFile(pages)); });
  Host& host = session.GetHost();
  IDocument* document = model::FrontDocument(host);
  const std::string range = "1-" + std::to_string(pages);
  std::string text = range;
  for (int i = 1; i < repeats; ++i) text += "," + range;
  for (auto _ : state) {
    model::SelectPages(host, document, UIDList(document->GetDocDataBase()));
    std::string error;
    auto start = Clock::now();
    bool selected = model::SelectPageRange(host, document, text, error);
    state.SetIterationTime(Seconds(start));
    if (!selected || model::SelectedPages(host, document).Length() != pages) {
      state.SkipWithError(selected ? "not every page was selected" : error.c_str());
      break;
    }
  }
}

void Register() {
  benchmark::RegisterBenchmark("ParseDocumentJson", ParseDocumentJson)->Arg(100000);
  benchmark::RegisterBenchmark("OpenDocument", OpenDocument)->Arg(100000)->UseManualTime();
  benchmark::RegisterBenchmark("SerializeDocumentJson", SerializeDocumentJson)->Arg(100000);
  benchmark::RegisterBenchmark("SaveDocument", SaveDocument)->Arg(100000);
  benchmark::RegisterBenchmark("OpenManyStyles", OpenManyStyles)->Arg(100000)->UseManualTime();
  benchmark::RegisterBenchmark("LoadStyles", LoadStyles)->Arg(100000)->UseManualTime();
  benchmark::RegisterBenchmark("OpenManyPages", OpenManyPages)->Arg(1000000)->UseManualTime();
  benchmark::RegisterBenchmark("SelectPages", SelectPages)
      ->Args({1000000, 1})
      ->Args({1000000, 10000})
      ->UseManualTime();
}

const bool registered = (Register(), true);

}  // namespace
}  // namespace corvane_bench
