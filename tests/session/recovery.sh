#!/bin/sh
# Recovery copies, driven from outside: a shell fed through a FIFO makes changes, the copy
# appears, the shell is killed with SIGKILL; the next start offers the copy, and recovering it
# gives the state the killed one printed. Each case runs in a folder of its own with its own
# XDG_STATE_HOME.
# Usage: recovery.sh KESTRUM SAMPLE CASE
set -eu
kestrum=$1
sample=$2
case_name=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-recovery.XXXXXX")
shell=
trap '[ -z "$shell" ] || kill -9 "$shell" 2>/dev/null; rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)
cd "$work"
export XDG_STATE_HOME="$work/state" KESTRUM_RECOVERY_DELAY_MS=0
unset KESTRUM_RECOVERY
folder="$XDG_STATE_HOME/kestrum/recovery"
cp "$sample" sample.kdoc

fail() {
  echo "$case_name: $*" >&2
  exit 1
}
wait_for() {
  tries=0
  until eval "$1"; do
    tries=$((tries + 1))
    [ "$tries" -lt 400 ] || fail "timed out waiting for: $1"
    sleep 0.05
  done
}
copies() { ls "$folder" 2>/dev/null | grep -c '\.json$' || true; }

# A shell that stays running: start NAME; send NAME COMMAND; crash NAME (kill -9); end NAME.
start() {
  mkfifo "$1.in"
  "$kestrum" --script - <"$1.in" >"$1.out" 2>"$1.err" &
  eval "pid_$1=$!"
  shell=$!
  eval "exec ${2:-3}>$1.in"
}
send() { printf '%s\n' "$2" >&"${3:-3}"; }
crash() {
  eval "kill -9 \$pid_$1"
  eval "wait \$pid_$1" 2>/dev/null || true
  eval "exec ${2:-3}>&-"
  shell=
}
end() {
  eval "exec ${2:-3}>&-"
  status=0
  eval "wait \$pid_$1" || status=$?
  shell=
  [ "$status" -eq 0 ] || { cat "$1.out" "$1.err" >&2; fail "$1 ended with status $status"; }
  grep -q '^ledger: 0 outstanding$' "$1.err" || fail "$1 left references behind"
}
# Runs a whole script in a new shell: run NAME COMMANDS.
run() {
  status=0
  printf '%s\n' "$2" | "$kestrum" --script - >"$1.out" 2>"$1.err" || status=$?
  [ "$status" -eq 0 ] || { cat "$1.out" "$1.err" >&2; fail "$1 ended with status $status"; }
  grep -q '^ledger: 0 outstanding$' "$1.err" || fail "$1 left references behind"
}
# The JSON between the lines "<<NAME" and ">>NAME" of a shell's output, the page selection
# left out: it is no document data, and recovery does not keep it.
between() {
  sed -n "/^<<$2\$/,/^>>$2\$/p" "$1.out" | sed '1d;$d' | jq -S 'del(.[]?.selected_pages?)'
}
offer_line() {
  grep '^recovery: ' "$1.err" | sed 's/ from [0-9-]* [0-9:]*:/ from DATE:/'
}
# Changes to the sample, and the state printed after them.
changes='open sample.kdoc
button new
select-pages C1-C2
alt click Light
menu new
set name Coated
set width 0.25
ok
select-pages none
echo <<documents
state /documents
echo >>documents
echo <<styles
state /styles
echo >>styles'
recovered='echo <<documents
state /documents
echo >>documents
echo <<styles
state /styles
echo >>styles'

case "$case_name" in
  recover-opened)
    start a
    send a "$changes"
    wait_for '[ "$(copies)" -eq 1 ] && grep -q "^>>styles$" a.out'
    [ "$(stat -c %a "$folder")" = 700 ] || fail "the folder is $(stat -c %a "$folder"), not 700"
    for file in "$folder"/*; do
      [ "$(stat -c %a "$file")" = 600 ] || fail "$file is $(stat -c %a "$file"), not 600"
    done
    crash a
    run b "recover 1
$recovered
expect /documents/0/modified true
expect /documents/0/path $work/sample.kdoc"
    [ "$(offer_line b)" = "recovery: sample ($work/sample.kdoc) from DATE: recover 1 or discard 1" ] ||
      fail "the offer was: $(cat b.err)"
    [ "$(between a documents)" = "$(between b documents)" ] || fail "the documents differ"
    [ "$(between a styles)" = "$(between b styles)" ] || fail "the styles differ"
    grep -q '"Coated"' sample.kdoc && fail "the original file was written"
    [ "$(copies)" -eq 0 ] || fail "copies are left after the recovering session ended"
    ;;
  recover-untitled)
    start a
    send a 'new A:3
button new
select-pages 2
alt click "Trap Style 1"'
    send a "$recovered"
    wait_for '[ "$(copies)" -eq 1 ] && grep -q "^>>styles$" a.out'
    crash a
    run b "recover
$recovered
expect-json /documents/0/path null
expect /documents/0/name Untitled-1
expect /documents/0/modified true"
    [ "$(offer_line b)" = "recovery: Untitled-1 (untitled) from DATE: recover 1 or discard 1" ] ||
      fail "the offer was: $(cat b.err)"
    [ "$(between a documents)" = "$(between b documents)" ] || fail "the documents differ"
    [ "$(between a styles)" = "$(between b styles)" ] || fail "the styles differ"
    ;;
  recovered-save-writes-original)
    start a
    send a "$changes"
    wait_for '[ "$(copies)" -eq 1 ] && grep -q "^>>styles$" a.out'
    crash a
    run b 'recover all
save
expect /documents/0/modified false'
    grep -q '"Coated"' sample.kdoc || fail "save did not write the original file"
    ;;
  recovered-asks-when-changed)
    start a
    send a "$changes"
    wait_for '[ "$(copies)" -eq 1 ] && grep -q "^>>styles$" a.out'
    crash a
    # Another program changes the file after the crash.
    sed 's/Heavy/Theirs/' sample.kdoc >theirs && touch -d '+2 seconds' theirs && mv theirs sample.kdoc
    run b "recover 1
expect-error 'no answer for the alert \"$work/sample.kdoc was changed by another program since it was opened or last saved. Replace it with sample?\"' save"
    ;;
  discard)
    start a
    send a "$changes"
    wait_for '[ "$(copies)" -eq 1 ]'
    crash a
    # What a kill in the middle of writing the copy's record leaves beside it.
    info=$(ls "$folder"/*.json)
    touch "$info.Ab12Cd"
    run b 'discard 1
expect-error "there are no recovery copies" recover'
    [ "$(offer_line b)" = "recovery: sample ($work/sample.kdoc) from DATE: recover 1 or discard 1" ] ||
      fail "the offer was: $(cat b.err)"
    [ -z "$(ls "$folder")" ] || fail "discard left $(ls "$folder")"
    run c ''
    [ -z "$(offer_line c)" ] || fail "a discarded copy was offered again"
    ;;
  save-removes)
    start a
    send a "$changes"
    wait_for '[ "$(copies)" -eq 1 ]'
    send a 'save'
    wait_for '[ -z "$(ls "$folder")" ]'
    crash a
    run b ''
    [ -z "$(offer_line b)" ] || fail "a saved document was offered: $(cat b.err)"
    ;;
  close-removes)
    start a
    send a "$changes"
    wait_for '[ "$(copies)" -eq 1 ]'
    send a 'close'
    wait_for '[ -z "$(ls "$folder")" ]'
    crash a
    ;;
  two-sessions)
    start a
    send a "$changes"
    wait_for '[ "$(copies)" -eq 1 ]'
    start b 4
    send b 'expect-error "there are no recovery copies" recover' 4
    send b 'new A:1' 4
    send b 'button new' 4
    wait_for '[ "$(copies)" -eq 2 ]'
    end b 4
    [ -z "$(offer_line b)" ] || fail "a live session's copy was offered: $(cat b.err)"
    [ "$(copies)" -eq 1 ] || fail "the other session's copy went: $(ls "$folder")"
    crash a
    run c 'recover'
    grep -q '^recovered sample ' c.out || fail "the crashed session's copy was not recovered"
    ;;
  ended-leaves-none)
    start a
    send a "$changes"
    wait_for '[ "$(copies)" -eq 1 ]'
    end a
    [ -z "$(ls "$folder")" ] || fail "an ended session left $(ls "$folder")"
    ;;
  waits-for-delay)
    # With a long delay, a script's changes come too fast for a copy.
    export KESTRUM_RECOVERY_DELAY_MS=600000
    start a
    send a "$changes"
    wait_for 'grep -q "^>>styles$" a.out'
    [ "$(copies)" -eq 0 ] || fail "a copy came before the delay"
    crash a
    ;;
  off)
    export KESTRUM_RECOVERY=off
    start a
    send a "$changes"
    wait_for 'grep -q "^>>styles$" a.out'
    crash a
    [ ! -e "$folder" ] || fail "copies were kept with recovery off"
    ;;
  *)
    fail "no such case"
    ;;
esac
