#include "LedgerTrace.h"

#define BOOST_STACKTRACE_USE_BACKTRACE
#include <dlfcn.h>
#include <unistd.h>

#include <boost/stacktrace.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace kestrum::host::ledger {

namespace {

using Frames = std::vector<boost::stacktrace::frame>;

// A reference's stack, and its text once printed: a module's frames are printed before the
// module goes, since its symbols go with it.
struct Stack {
  Frames frames;
  std::string text;
};

bool ReadTracing() {
  const char* value = std::getenv("KESTRUM_LEDGER");
  return value && std::strcmp(value, "trace") == 0;
}

const bool gTracing = ReadTracing();

// Never destroyed: a module's static destructor may still release after exit begins.
std::unordered_map<const Boss*, std::vector<Stack>>& Records() {
  static auto* records = new std::unordered_map<const Boss*, std::vector<Stack>>;
  return *records;
}

Frames Capture() {
  boost::stacktrace::stacktrace trace(0, 128);
  return Frames(trace.begin(), trace.end());
}

// The ledger's own frames say nothing to whoever reads the stack.
bool Internal(const std::string& name) {
  for (const char* prefix : {"kestrum::host::ledger::", "kestrum::host::Boss::", "QdReleaseThrough",
                             "boost::stacktrace::", "CQdUnknown<", "QdRef<"})
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

std::string Print(const Frames& stack, const char* indent) {
  size_t first = 0;
  while (first + 1 < stack.size() && Internal(stack[first].name())) ++first;
  std::ostringstream out;
  for (size_t i = first; i < stack.size(); ++i) {
    const boost::stacktrace::frame& frame = stack[i];
    out << indent << (i - first) << "# ";
    std::string name = frame.name();
    out << (name.empty() ? "??" : name);
    std::string file = frame.source_file();
    if (!file.empty())
      out << " at " << file << ':' << frame.source_line();
    else if (Dl_info info{}; ::dladdr(frame.address(), &info) && info.dli_fname)
      out << " in " << info.dli_fname;
    out << '\n';
  }
  return out.str();
}

// How many outer frames the two stacks share.
size_t SharedOuterFrames(const Frames& a, const Frames& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() &&
         a[a.size() - 1 - n].address() == b[b.size() - 1 - n].address())
    ++n;
  return n;
}

}  // namespace

bool Tracing() { return gTracing; }

void Took(const Boss* boss) { Records()[boss].push_back({Capture(), {}}); }

void Gave(const Boss* boss) {
  auto it = Records().find(boss);
  if (it == Records().end() || it->second.empty()) return;
  std::vector<Stack>& taken = it->second;
  const Frames release = Capture();
  size_t best = taken.size() - 1, bestShared = 0;
  for (size_t i = taken.size(); i-- > 0;) {
    size_t shared = SharedOuterFrames(taken[i].frames, release);
    if (shared > bestShared) {
      best = i;
      bestShared = shared;
    }
  }
  taken.erase(taken.begin() + static_cast<std::ptrdiff_t>(best));
}

void GaveLatest(const Boss* boss) {
  auto it = Records().find(boss);
  if (it != Records().end() && !it->second.empty()) it->second.pop_back();
}

void Forget(const Boss* boss) { Records().erase(boss); }

void PrintBeforeUnload() {
  for (auto& [boss, taken] : Records())
    for (Stack& stack : taken)
      if (stack.text.empty()) stack.text = Print(stack.frames, "    ");
}

std::string Taken(const Boss* boss) {
  auto it = Records().find(boss);
  if (it == Records().end()) return {};
  std::string text;
  for (size_t i = 0; i < it->second.size(); ++i) {
    const Stack& stack = it->second[i];
    text += "  reference " + std::to_string(i + 1) + " taken at:\n" +
            (stack.text.empty() ? Print(stack.frames, "    ") : stack.text);
  }
  return text;
}

void Stop(const std::string& headline) {
  // Whatever the session printed so far goes out before the report, and nothing after it runs:
  // no destructors, no exit handlers, that would reach the broken boss again.
  std::cout.flush();
  std::clog.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::string text = headline + "\n" + Print(Capture(), "  ");
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::_exit(70);
}

}  // namespace kestrum::host::ledger
