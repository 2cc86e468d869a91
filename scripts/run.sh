#!/usr/bin/env bash
# Builds the developer configuration and starts the kestrum-desktop window when there is a
# display, the kestrum shell otherwise, on the bundled sample when no arguments are given.
# Usage: run.sh [--window|--shell] [ARGUMENTS...]   (the arguments go to the program)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

choice=
case "${1:-}" in
  --window | --shell) choice=${1#--}; shift ;;
esac

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default

window=build/default/host/desktop/kestrum-desktop
shell=build/default/host/shell/kestrum
display=0
[ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] && display=1
if [ -z "$choice" ]; then
  choice=shell
  [ "$display" -eq 1 ] && [ -x "$window" ] && choice=window
fi

if [ $# -eq 0 ]; then
  set -- examples/sample.kdoc
fi
if [ "$choice" = window ]; then
  if [ ! -x "$window" ]; then
    echo "run.sh: $window was not built (is Qt 6 installed? scripts/setup.sh installs it)" >&2
    exit 1
  fi
  if [ "$display" -eq 0 ]; then
    echo "run.sh: the window needs a display; xvfb-run -a bash scripts/run.sh --window gives it a" \
      "virtual one, bash scripts/run.sh --shell starts the shell" >&2
    exit 1
  fi
  echo "run.sh: starting the window, kestrum-desktop; bash scripts/run.sh --shell starts the shell" >&2
  exec "$window" "$@"
fi
if [ ! -x "$shell" ]; then
  echo "run.sh: $shell was not built" >&2
  exit 1
fi
if [ "$display" -eq 1 ]; then
  echo "run.sh: starting the kestrum shell; bash scripts/run.sh --window starts the window" >&2
else
  echo "run.sh: no display, so starting the kestrum shell; bash scripts/run.sh --window starts" \
    "the window where there is one (or: xvfb-run -a bash scripts/run.sh --window)" >&2
fi
exec "$shell" "$@"
