#!/usr/bin/env bash
# Draws the pictures the README shows: the panel and the dialogs with the sample document, in
# en_US, de_DE and the pseudo-locale en_XA, and the whole window on a virtual display (with
# xvfb-run, xwd and netpbm: apt-get install xvfb x11-apps netpbm). Needs no display.
# Usage: screenshots.sh [ALL_DIR]
# (ALL_DIR, when given, keeps every picture of every locale for a closer look).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake --preset default >/dev/null
cmake --build --preset default -j6 --target kestrum-desktop corvane greeter >/dev/null
all="${1:-$(mktemp -d)}"
for locale in en_US de_DE en_XA; do
  # The panel alone in the window, as the pictures have always shown it.
  QT_QPA_PLATFORM=offscreen build/default/host/desktop/kestrum-desktop \
    --no-default-plugins --plugin corvane \
    --screenshot "$all" --locale "$locale" examples/sample.kdoc >/dev/null
done
mkdir -p docs/pictures
for picture in panel-normal-en_US panel-small-de_DE dialog-1400-en_US dialog-1500-de_DE \
               dialog-1600-en_XA; do
  cp "$all/$picture.png" docs/pictures/
done

# The window as it starts, on a screen of its size (900 x 600, with settings of its own).
if command -v xvfb-run >/dev/null && command -v xwd >/dev/null && command -v pnmtopng >/dev/null; then
  XDG_CONFIG_HOME="$all/settings" xvfb-run -a -s "-screen 0 900x600x24" bash -c '
    build/default/host/desktop/kestrum-desktop examples/sample.kdoc 2>/dev/null &
    window=$!
    sleep 3
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >docs/pictures/window-en_US.png
    kill "$window"'
else
  echo "screenshots.sh: no xvfb-run, xwd or pnmtopng: the window picture is left as it was" >&2
fi
[ -n "${1:-}" ] || rm -rf "$all"
echo "pictures in docs/pictures"
