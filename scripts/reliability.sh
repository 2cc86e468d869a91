#!/usr/bin/env bash
# The long reliability runs: many random sessions of 20,000 actions, random window sessions of
# 5,000, every injected allocation fault, and the fuzz targets for longer, in the default and
# sanitized builds.
#   scripts/reliability.sh [fuzz seconds per target, default 300]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

for preset in default asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  KESTRUM_LONG=1 ctest --preset "$preset" -R 'RandomSession|SessionRegression|AllocationFault|BadInput|BadLoad|FailingSave|fuzz-replay|^random-'
done
bash scripts/fuzz.sh "${1:-300}"
