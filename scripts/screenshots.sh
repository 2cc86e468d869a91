#!/usr/bin/env bash
# Draws the pictures the README shows: the whole window, the panel and the dialogs with the
# sample document, in en_US, de_DE and the pseudo-locale en_XA. Needs no display.
# Usage: screenshots.sh [ALL_DIR]
# (ALL_DIR, when given, keeps every picture of every locale for a closer look).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake --preset default >/dev/null
cmake --build --preset default -j4 --target kestrum-desktop corvane greeter >/dev/null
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

# The whole window as it starts, with every module found (the Greeter's panel too), in English
# and in German.
for locale in en_US de_DE; do
  QT_QPA_PLATFORM=offscreen build/default/host/desktop/kestrum-desktop \
    --screenshot "$all/window" --locale "$locale" examples/sample.kdoc >/dev/null
  cp "$all/window/window-$locale.png" docs/pictures/
done
[ -n "${1:-}" ] || rm -rf "$all"
echo "pictures in docs/pictures"
