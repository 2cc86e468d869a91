#!/usr/bin/env bash
# Builds and runs every test: the developer build, the programs and SDK as installed from their
# packages (scripts/install-check.sh), then the sanitized build (skip it with --quick).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/stage.sh

quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
  esac
done

# configure, build, and every test at once on every core
build_and_test() {
  cmake --preset "$1"
  cmake --build --preset "$1"
  ctest --preset "$1" -j "$(nproc)"
}

stage setup bash scripts/setup.sh
stage default build_and_test default
stage install-check bash scripts/install-check.sh build/default
if [ "$quick" -eq 0 ]; then
  stage asan build_and_test asan
fi
