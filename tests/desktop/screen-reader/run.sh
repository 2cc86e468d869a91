#!/usr/bin/env bash
# The window read from outside as a screen reader reads it: kestrum-desktop on the sample under
# Xvfb with a window manager, its accessibility bus, and check.py reading and working it.
# Usage: run.sh KESTRUM_DESKTOP SAMPLE LOCALE. Exits 77 (skipped) when a tool is missing.
set -uo pipefail
program=$1 sample=$2 locale=$3

# The distribution's Python: another python3 earlier on the PATH may lack pyatspi.
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
missing=()
for tool in xvfb-run dbus-run-session xdotool openbox; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -x "$launcher" ] || missing+=("at-spi2-core ($launcher)")
"$python" -c 'import pyatspi' 2>/dev/null || missing+=("python3-pyatspi")
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped: missing ${missing[*]} (scripts/setup.sh installs them)"
  exit 77
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Its own settings and a copy of the sample: a run leaves nothing behind and changes nothing.
cp "$sample" "$scratch/sample.kdoc"

export program locale python launcher here scratch
xvfb-run -a -s '-screen 0 1600x1000x24' dbus-run-session -- bash -c '
  export XDG_CONFIG_HOME="$scratch/config" XDG_STATE_HOME="$scratch/state" KESTRUM_RECOVERY=off
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
  openbox >"$scratch/openbox.log" 2>&1 &
  manager=$!
  "$launcher" --launch-immediately >"$scratch/bus.log" 2>&1 &
  bus=$!
  sleep 1
  "$program" --locale "$locale" "$scratch/sample.kdoc" >"$scratch/window.log" 2>&1 &
  window=$!
  "$python" "$here/check.py" "$locale"
  status=$?
  kill "$window" 2>/dev/null
  wait "$window" 2>/dev/null
  kill "$bus" "$manager" 2>/dev/null
  [ $status -eq 0 ] || cat "$scratch/window.log"
  exit $status
' 2>&1 | grep -v "Failed to set fd limit\|XDG_RUNTIME_DIR not set"
exit "${PIPESTATUS[0]}"
