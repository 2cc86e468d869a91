// A program run as a child process in an environment of the test's making, its output kept in
// files, so that a crash or an exit status of the child is the test's to read.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CorvaneHarness.h"

namespace corvane_harness {

struct ChildOutcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// What of this process's environment a child keeps besides `env`: where programs and
// libraries are, and the sanitizers' settings.
inline void KeepInheritedSettings(std::vector<std::string>& env) {
  for (const char* kept :
       {"PATH", "LD_LIBRARY_PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = std::getenv(kept)) env.push_back(std::string(kept) + "=" + value);
}

// Runs argv[0] with argv and only `env` (plus the inherited settings), standard input from
// /dev/null and its output into out.txt and err.txt in `folder`; waits for it to end.
inline ChildOutcome RunChild(std::vector<std::string> argv, std::vector<std::string> env,
                             const std::filesystem::path& folder) {
  KeepInheritedSettings(env);
  std::vector<char*> argp, envp;
  for (std::string& arg : argv) argp.push_back(arg.data());
  argp.push_back(nullptr);
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string out = (folder / "out.txt").string();
  const std::string err = (folder / "err.txt").string();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argp[0], &files, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  ChildOutcome outcome;
  if (spawned != 0) {
    outcome.err = "cannot start " + argv[0];
    return outcome;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = ReadFile(out);
  outcome.err = ReadFile(err);
  return outcome;
}

}  // namespace corvane_harness
