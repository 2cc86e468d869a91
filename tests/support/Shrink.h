// A failing list of random actions cut short for its report: chunks of it taken out, halving in
// size, as long as what is left still fails, within a budget of replays.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace corvane_harness {

// fails(candidate) replays a candidate list and says whether it still fails.
template <typename Action, typename Fails>
std::vector<Action> ShrinkFailing(std::vector<Action> actions, int budget, Fails&& fails) {
  for (std::size_t chunk = std::max<std::size_t>(actions.size() / 2, 1); budget > 0; chunk /= 2) {
    for (std::size_t start = 0; start < actions.size() && budget-- > 0;) {
      std::vector<Action> candidate(actions.begin(), actions.begin() + start);
      candidate.insert(candidate.end(), actions.begin() + std::min(start + chunk, actions.size()),
                       actions.end());
      if (!candidate.empty() && fails(candidate))
        actions = std::move(candidate);
      else
        start += chunk;
    }
    if (chunk == 1) break;
  }
  return actions;
}

}  // namespace corvane_harness
