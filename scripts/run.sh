#!/usr/bin/env bash
# Builds the developer configuration and starts the kestrum shell, on the bundled sample when no
# arguments are given.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
cmake --preset default
cmake --build --preset default

shell=build/default/host/shell/kestrum
if [ ! -x "$shell" ]; then
  echo "run.sh: $shell was not built" >&2
  exit 1
fi
if [ $# -eq 0 ] && [ -f examples/sample.kdoc ]; then
  set -- examples/sample.kdoc
fi
exec "$shell" "$@"
