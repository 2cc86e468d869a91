// Random user sessions: every check after every action, then undo and redo of everything. A
// failure prints its seed and the shortest action list found that still fails; such lists are
// kept below as regression cases.
//
// KESTRUM_LONG=1 runs many more seeds and actions; KESTRUM_SEED and KESTRUM_ACTIONS run one seed
// as long as asked (what a failure message tells to run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "UserSession.h"

namespace reliability {
namespace {

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

bool Long() { return EnvNumber("KESTRUM_LONG", 0) != 0; }

// The CI share: the default build runs more, the sanitized build (about twenty times slower)
// fewer; together well over 20,000 actions in under a minute.
#if KESTRUM_SANITIZED
constexpr int kCiSeeds = 4;
constexpr int kCiActions = 2500;
#else
constexpr int kCiSeeds = 8;
constexpr int kCiActions = 5000;
#endif
constexpr int kLongSeeds = 24;
constexpr int kLongActions = 20000;

int SeedCount() {
  if (std::getenv("KESTRUM_SEED")) return 1;
  return Long() ? kLongSeeds : kCiSeeds;
}

class RandomSessionTest : public ::testing::TestWithParam<int> {};

TEST_P(RandomSessionTest, EveryCheckHoldsAfterEveryAction) {
  const std::uint64_t seed =
      EnvNumber("KESTRUM_SEED", 1000 + static_cast<std::uint64_t>(GetParam()));
  const int count =
      static_cast<int>(EnvNumber("KESTRUM_ACTIONS", Long() ? kLongActions : kCiActions));

  std::vector<Action> actions;
  std::optional<Failure> failure;
  {
    Session session;
    failure = session.RunRandom(seed, count, actions);
    if (std::getenv("KESTRUM_SESSION_STATS")) std::cout << session.Statistics();
  }
  if (!failure) return;
  const std::string where = failure->step < actions.size()
                                ? "after action " + std::to_string(failure->step) + " (" +
                                      ToCode(actions[failure->step]) + ")"
                            : actions.empty() ? ""
                                              : "at the end";
  std::vector<Action> shrunk = Shrink(actions, *failure);
  std::optional<Failure> again;
  {
    Session session;
    again = session.Replay(shrunk);
  }
  ADD_FAILURE() << "seed " << seed << " (KESTRUM_SEED=" << seed << " KESTRUM_ACTIONS=" << count
                << "), " << where << ": " << failure->message << "\nshrunk to " << shrunk.size()
                << " actions, which fail with: "
                << (again ? again->message : std::string("(no longer fails)")) << "\n"
                << ToCode(shrunk);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSessionTest, ::testing::Range(0, SeedCount()));

// Shrunk lists of sessions that once failed, with what they found.
struct Regression {
  const char* found;
  std::vector<Action> actions;
};

void PrintTo(const Regression& regression, std::ostream* out) { *out << regression.found; }

class SessionRegressionTest : public ::testing::TestWithParam<Regression> {};

TEST_P(SessionRegressionTest, StillHolds) {
  Session session;
  auto failure = session.Replay(GetParam().actions);
  EXPECT_FALSE(failure) << GetParam().found << "\nfails after action " << failure->step << ": "
                        << failure->message;
}

const Regression kRegressions[] = {
    {"an empty session keeps every check and undoes to the start", {}},
};

INSTANTIATE_TEST_SUITE_P(Found, SessionRegressionTest, ::testing::ValuesIn(kRegressions));

}  // namespace
}  // namespace reliability
