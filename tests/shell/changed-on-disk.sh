#!/bin/sh
# A file another program changes while the shell has it open: the save asks first, and a script
# with no answer queued fails with the question; answered, the save replaces the file.
# Usage: changed-on-disk.sh KESTRUM
set -eu
kestrum=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-changed.XXXXXX")
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)
cd "$work"
mkfifo commands
"$kestrum" --script - <commands >out 2>err &
shell=$!
exec 3>commands

send() { printf '%s\n' "$1" >&3; }
# Waits for a command to have run: the shell has written the file, or changed it.
wait_for() {
  tries=0
  until eval "$1"; do
    tries=$((tries + 1))
    [ "$tries" -lt 400 ] || { echo "timed out waiting for: $1" >&2; exit 1; }
    sleep 0.05
  done
}

send "new A:2"
send "button new"
send "save brochure.kdoc"
# The file is there before the save has taken note of it; the echo after it comes after both.
send "echo saved 1"
wait_for 'grep -q "^saved 1$" out'
# Another program rewrites it, a moment later.
sed 's/Trap Style 1/Their Style/' brochure.kdoc >theirs && touch -d '+2 seconds' theirs
mv theirs brochure.kdoc
cp brochure.kdoc expected
send "button new"
send "expect-error 'no answer for the alert \"$work/brochure.kdoc was changed by another program since it was opened or last saved. Replace it with Untitled-1?\"' save"
send "answer no"
send "expect-error 'not saved: $work/brochure.kdoc was changed by another program; save PATH keeps both' save"
send "expect /documents/0/modified true"
# Another document's save tells when the shell has come this far.
send "new B:1"
send "save later.kdoc"
wait_for '[ -s later.kdoc ]'
cmp -s brochure.kdoc expected || { echo "the changed file was replaced without asking" >&2; exit 1; }
send "front Untitled-1"
send "answer yes"
send "save brochure.kdoc"
send "expect /documents/0/modified false"
send "echo saved 2"
wait_for 'grep -q "^saved 2$" out'
grep -q "Trap Style 2" brochure.kdoc || { echo "the answered save did not replace the file" >&2; exit 1; }
# Another program puts a link to another file in its place: the save asks, naming where the
# path leads now, and replaces the link, never writing through it.
echo notes >notes.kdoc
rm brochure.kdoc
ln -s notes.kdoc brochure.kdoc
send "button new"
send "expect-error 'no answer for the alert \"$work/brochure.kdoc now leads to $work/notes.kdoc, not to the file that was opened or last saved. Replace it with Untitled-1?\"' save brochure.kdoc"
send "answer yes"
send "save brochure.kdoc"
exec 3>&-
status=0
wait "$shell" || status=$?
cat out
cat err >&2
[ "$status" -eq 0 ] || exit "$status"
grep -q 'Trap Style 2' brochure.kdoc || { echo "the answered save did not replace the file" >&2; exit 1; }
[ "$(cat notes.kdoc)" = notes ] || { echo "the save wrote through a link put in its place" >&2; exit 1; }
[ ! -L brochure.kdoc ] && grep -q 'Trap Style 3' brochure.kdoc ||
  { echo "the answered save did not replace the link with the document" >&2; exit 1; }
