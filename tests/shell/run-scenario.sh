#!/bin/sh
# Runs one scenario in a clean folder of its own, with the sample and the fixtures beside it.
# Usage: run-scenario.sh KESTRUM SCRIPT SOURCE_DIR [KESTRUM_OPTION...]
set -eu
kestrum=$1
script=$2
source=$3
shift 3
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-scenario.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -R "$source/examples" "$work/examples"
cp -R "$source/tests/shell/fixtures" "$work/fixtures"
cd "$work"
"$kestrum" "$@" --script "$script"
