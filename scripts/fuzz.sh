#!/usr/bin/env bash
# Builds the fuzz targets with the fuzz preset and runs each for a bounded time over its seed
# corpus (the corpus grows in build/fuzz/corpus, outside the repository). A crash leaves its
# input in build/fuzz/crashes/ and fails the run: copy it to tests/fuzz/regressions/<target>/.
#   scripts/fuzz.sh [seconds per target, default 20]
# FUZZ_SEED fixes libFuzzer's seed, so that a run explores the same inputs every time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds="${1:-20}"
targets=(DocumentFile ResourceFile PageRange RealField CommandLine ScriptLine)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz-}"

# The sanitizer runtime is shared by the host library and the targets (see CMakeLists.txt).
export ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:abort_on_error=1"
mkdir -p build/fuzz/crashes
status=0
for target in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$target"
  mkdir -p "$corpus"
  echo "Fuzzing $target for ${seconds}s"
  if ! build/fuzz/tests/fuzz/fuzz-"$target" -max_total_time="$seconds" -print_final_stats=1 \
      ${FUZZ_SEED:+-seed="$FUZZ_SEED"} \
      -artifact_prefix="build/fuzz/crashes/$target-" "$corpus" "tests/fuzz/corpus/$target" \
      >"build/fuzz/$target.log" 2>&1; then
    echo "fuzz-$target FAILED; see build/fuzz/$target.log and build/fuzz/crashes/"
    grep -A12 -E "ERROR|terminate called|what\(\)" "build/fuzz/$target.log" | head -30 || true
    status=1
  fi
  grep -E "^stat::number_of_executed_units" "build/fuzz/$target.log" || true
done
exit "$status"
