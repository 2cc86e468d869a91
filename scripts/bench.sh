#!/usr/bin/env bash
# Builds the optimised configuration and runs the benchmark suite, which ends with a table of
# each measured ratio beside its goal. Arguments go to the suite (e.g. --benchmark_filter=Rebuild).
# BUILD_DIR picks another build folder than the release preset's.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
build=${BUILD_DIR:-build/release}
cmake --preset release -B "$build"
cmake --build "$build" --target corvane-bench

bench=$build/bench/corvane-bench
if [ ! -x "$bench" ]; then
  echo "bench.sh: $bench was not built (is Google Benchmark installed?)" >&2
  exit 1
fi
# Three runs of each, their median taken: other work on the machine slows single runs.
exec "$bench" --benchmark_counters_tabular=true --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true "$@"
