#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing.
# Usage: scripts/setup.sh [--fuzz]
set -euo pipefail

# libreadline-dev: the kestrum shell's prompt (line editing, history, completion).
# qt6-base-dev: the kestrum-desktop window; qt6-svg-dev: its icons from the resources' SVG texts;
# fonts-dejavu-core: the same text metrics everywhere;
# xvfb, xauth: the window's smoke run without a display; qt6-translations-l10n: Qt's own texts
# (file chooser, standard buttons) in the window's German.
# help2man: the manuals; dpkg-dev: the packages' Depends; lintian, desktop-file-utils, appstream,
# shared-mime-info: the install check's verdicts on the packages.
# libvalijson-dev: the resource rules (a JSON Schema) the merger and the loader apply.
# doxygen: the SDK's API reference, made from the contract headers.
# at-spi2-core, python3-pyatspi, dbus-daemon, openbox, xdotool: the window read from outside as
# a screen reader reads it (tests/desktop/screen-reader), under a window manager, worked from
# the keyboard.
packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev
  libboost-dev nlohmann-json3-dev libelf-dev clang-format binutils libreadline-dev
  qt6-base-dev qt6-svg-dev fonts-dejavu-core xvfb xauth help2man dpkg-dev lintian
  desktop-file-utils appstream shared-mime-info libvalijson-dev qt6-translations-l10n
  doxygen at-spi2-core python3-pyatspi dbus-daemon openbox xdotool)
fuzz_packages=(clang-14 libclang-rt-14-dev)

for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=("${fuzz_packages[@]}") ;;
    *) echo "usage: $0 [--fuzz]" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
