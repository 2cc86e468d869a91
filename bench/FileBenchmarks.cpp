// Document files of many pages: the host's open and save against the JSON library reading and
// writing the same content alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>

#include "BenchSession.h"

namespace corvane_bench {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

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

void Register() {
  benchmark::RegisterBenchmark("ParseDocumentJson", ParseDocumentJson)->Arg(100000);
  benchmark::RegisterBenchmark("OpenDocument", OpenDocument)->Arg(100000)->UseManualTime();
  benchmark::RegisterBenchmark("SerializeDocumentJson", SerializeDocumentJson)->Arg(100000);
  benchmark::RegisterBenchmark("SaveDocument", SaveDocument)->Arg(100000);
}

const bool registered = (Register(), true);

}  // namespace
}  // namespace corvane_bench
