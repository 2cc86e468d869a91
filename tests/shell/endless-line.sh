#!/bin/sh
# Standard input that is a pipe without the end of a line: the shell runs the lines before it,
# then refuses the endless one with a message and a failing exit, not a quiet success.
# Usage: endless-line.sh KESTRUM
set -u
kestrum=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-endless.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "$1" >&2; echo "--- stdout:" >&2; head -c 500 "$work/out" >&2; echo "--- stderr:" >&2; head -c 2000 "$work/err" >&2; exit 1; }
# case: lines before the endless one, expected line number
for before in 0 2; do
  { i=0; while [ $i -lt $before ]; do echo help; i=$((i + 1)); done
    head -c 100000000 /dev/zero | tr '\0' a; } | "$kestrum" --no-panel >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -ne 0 ] || fail "$before lines before: exit status 0"
  expected="<stdin>:$((before + 1)): the line is longer than 1048576 bytes; the rest of the input was not read
ledger: 0 outstanding"
  [ "$(cat "$work/err")" = "$expected" ] || fail "$before lines before: not the refusal expected"
done
# A last line without a newline is still a line, and runs.
printf 'no-such-command' | "$kestrum" --no-panel >"$work/out" 2>"$work/err"
grep -q 'error: ' "$work/err" || fail "the last line without a newline was not run"
exit 0
