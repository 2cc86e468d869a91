#!/usr/bin/env bash
# Builds and runs every test: the developer build, the example plug-in against the installed SDK,
# then the sanitized build (skip it with --quick).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh
cmake --workflow --preset default
# The SDK as plug-in authors get it: installed, the example built out of tree against it, packed.
bash scripts/sdk-check.sh build/default
if [ "$quick" -eq 0 ]; then
  cmake --workflow --preset asan
fi
