// Memory follows the file: the shell's peak resident memory opening a document, printing its
// state and saving it, each in a process of its own, against a budget of four times the file's
// size and a fixed 64 MB; and the heap a page holds once its document is open.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

#include "BenchSession.h"

namespace corvane_bench {
namespace {

constexpr double kFixedBudget = 64.0 * 1024 * 1024;
constexpr double kBytesPerPage = 32;

// Small files of huge documents, and files of the most styles a document holds: as the host
// saves them (every setting written) and with their names alone, the least a file may give.
enum class Kind { kLongPrefix, kLongName, kManyStyles, kManyStyleNames };

double ShellPeak(const std::string& document, const std::string& lines);

std::string HugeFile(Kind kind) {
  static std::map<Kind, std::string> written;
  std::string& path = written[kind];
  if (!path.empty()) return path;
  nlohmann::json content = {{"format", "kestrum-document"}, {"version", 1}};
  switch (kind) {
    case Kind::kLongPrefix:
      content["sections"] = {{{"prefix", std::string(100000, 'p')}, {"pages", 1000000}}};
      path = WriteDocument(content, "memory-long-prefix.kdoc");
      break;
    case Kind::kLongName: {
      const std::string name(1000000, 'n');
      content["sections"] = {{{"pages", 1}}};
      content["styles"] = {{{"name", name}}};
      content["default_style"] = name;
      path = WriteDocument(content, "memory-long-name.kdoc");
      break;
    }
    case Kind::kManyStyleNames:
      path = WriteDocument(DocumentContent("Styles", StyleNames(250000 - 2, 250), 1),
                           "memory-many-style-names.kdoc");
      break;
    case Kind::kManyStyles:
      path = ScratchPath("memory-many-styles.kdoc");
      if (ShellPeak(HugeFile(Kind::kManyStyleNames), "save " + path + "\n") < 0) path.clear();
      break;
  }
  return path;
}

// A child's peak resident size counts what its parent held when it forked (the pages it
// copied), and this program grows to hundreds of MB making the documents. So the shells are
// started by a small process forked as the program starts, asked through a pipe: a request is
// the script's and the document's paths, each ended by a NUL; the answer the peak bytes, or -1.
class Starter {
 public:
  static Starter& Get() {
    static Starter starter;
    return starter;
  }
  double Run(const std::string& script, const std::string& document) {
    if (pid <= 0) return -1;
    std::string request = script + '\0' + document + '\0';
    double peak = -1;
    if (!WriteAll(toStarter, request.data(), request.size()) ||
        !ReadAll(fromStarter, reinterpret_cast<char*>(&peak), sizeof peak))
      return -1;
    return peak;
  }

 private:
  Starter() {
    int request[2], answer[2];
    if (pipe(request) != 0) return;
    if (pipe(answer) != 0) {
      close(request[0]);
      close(request[1]);
      return;
    }
    pid = fork();
    if (pid == 0) {
      close(request[1]);
      close(answer[0]);
      Serve(request[0], answer[1]);
      _exit(0);
    }
    close(request[0]);
    close(answer[1]);
    toStarter = request[1];
    fromStarter = answer[0];
  }
  ~Starter() {
    close(toStarter);  // the starter reads the end and leaves
    close(fromStarter);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
  static bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = write(fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  static bool ReadAll(int fd, char* data, size_t size) {
    while (size > 0) {
      ssize_t n = read(fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  // In the small process: reads paths up to each NUL, runs the shell, tells its peak.
  [[noreturn]] static void Serve(int in, int out) {
    static char paths[2][8192];
    while (true) {
      for (char* path : {paths[0], paths[1]}) {
        size_t used = 0;
        do {
          if (used == sizeof paths[0] || !ReadAll(in, path + used, 1)) _exit(0);
        } while (path[used++] != '\0');
      }
      double peak = -1;
      pid_t child = fork();
      if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
          dup2(null, STDOUT_FILENO);
          dup2(null, STDERR_FILENO);
        }
        execl(KESTRUM_SHELL, KESTRUM_SHELL, "--script", paths[0], paths[1],
              static_cast<char*>(nullptr));
        _exit(127);
      }
      int status = 0;
      struct rusage usage {};
      if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
          WEXITSTATUS(status) == 0)
        peak = static_cast<double>(usage.ru_maxrss) * 1024;
      if (!WriteAll(out, reinterpret_cast<const char*>(&peak), sizeof peak)) _exit(0);
    }
  }
  pid_t pid = -1;
  int toStarter = -1, fromStarter = -1;
};

// Runs the shell on the document with the script's lines, its output thrown away; its peak
// resident bytes, or -1 when it failed.
double ShellPeak(const std::string& document, const std::string& lines) {
  const std::string script = ScratchPath("memory.ks");
  std::ofstream(script) << lines;
  return Starter::Get().Run(script, document);
}

// state.range(0): the document (Kind); state.range(1): 0 open, 1 state, 2 save.
void ShellPeakMemory(benchmark::State& state) {
  const std::string path = HugeFile(static_cast<Kind>(state.range(0)));
  if (path.empty()) {
    state.SkipWithError("the document was not written");
    return;
  }
  static const char* const scripts[] = {"", "state\n", "save\n"};
  const std::string saved = ScratchPath("memory-saved.kdoc");
  std::filesystem::copy_file(path, saved, std::filesystem::copy_options::overwrite_existing);
  double peak = 0;
  for (auto _ : state) {
    peak = ShellPeak(saved, scripts[state.range(1)]);
    if (peak < 0) {
      state.SkipWithError("the shell failed");
      break;
    }
  }
  const double size = static_cast<double>(std::filesystem::file_size(path));
  state.counters["peak_bytes"] = peak;
  state.counters["budget_bytes"] = 4 * size + kFixedBudget;
  state.counters["file_bytes"] = size;
  std::filesystem::remove(saved);
}

// The heap held by the pages of an open document with the default style and no prefix: what
// each page costs beyond its label (made when asked) and its style.
void HeldPerPage(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  static const std::string kDefault = "[Default]";
  const std::string path = WriteDocument(
      DocumentContent("Pages", {}, pages, [](int) { return &kDefault; }), "memory-pages.kdoc");
  const std::string one = WriteDocument(DocumentContent("Page", {}, 1), "memory-page.kdoc");
  Session& session = SessionFor("held-per-page", [](Session&) {});
  Host& host = session.GetHost();
  double held = 0;
  for (auto _ : state) {
    // Against a document of one page, opened the same way: the document's own fixed cost out.
    auto heldBy = [&](const std::string& file) {
      malloc_trim(0);
      const double before = static_cast<double>(mallinfo2().uordblks);
      IDocument* document = session.Open(file, false);
      model::DeliverLazyNotifications(host);
      malloc_trim(0);
      const double after = static_cast<double>(mallinfo2().uordblks);
      if (document) model::CloseDocument(host, document);
      session.ForgetJournal();
      return document ? after - before : -1;
    };
    const double base = heldBy(one), all = heldBy(path);
    if (base < 0 || all < 0) {
      state.SkipWithError(model::LastFileError(host).c_str());
      break;
    }
    held = (all - base) / (pages - 1);
  }
  state.counters["held_bytes_per_page"] = held;
  state.counters["allowed_bytes_per_page"] = kBytesPerPage;
}

void Register() {
  auto* peaks = benchmark::RegisterBenchmark("ShellPeakMemory", ShellPeakMemory);
  for (int kind = 0; kind < 4; ++kind)
    for (int action = 0; action < 3; ++action) peaks->Args({kind, action});
  peaks->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("HeldPerPage", HeldPerPage)
      ->Arg(1000000)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

// The starter is forked now, while this process is small.
const bool registered = (Starter::Get(), Register(), true);

}  // namespace
}  // namespace corvane_bench
