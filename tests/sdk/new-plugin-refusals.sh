#!/usr/bin/env bash
# Each bad call of kestrum-new-plugin: exit status 2, the exact message, and nothing made.
# Usage: new-plugin-refusals.sh KESTRUM_NEW_PLUGIN
set -uo pipefail
tool=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-new-plugin.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir full && touch full/CMakeLists.txt

failures=0
# expect MESSAGE ARG...
expect() {
  local message=$1
  shift
  local out status
  out=$("$tool" "$@" 2>&1)
  status=$?
  if [ "$status" -ne 2 ] || [ "$out" != "kestrum-new-plugin: $message" ]; then
    echo "FAILED: kestrum-new-plugin $*"
    echo "  expected status 2 and: kestrum-new-plugin: $message"
    echo "  got status $status and: $out"
    failures=$((failures + 1))
  fi
  if [ -n "$(ls -A | grep -v '^full$')" ]; then
    echo "FAILED: kestrum-new-plugin $* left files behind: $(ls -A)"
    failures=$((failures + 1))
    find . -mindepth 1 -maxdepth 1 ! -name full -exec rm -rf {} +
  fi
}

expect 'the name "2Stamps" is not a plug-in name: letters and digits only, starting with a letter, at most 32 (such as Stamps)' 2Stamps --prefix 0x20C00
expect 'the name "my-stamps" is not a plug-in name: letters and digits only, starting with a letter, at most 32 (such as Stamps)' my-stamps --prefix 0x20C00
expect 'the name "Greeter" is taken by a plug-in the host ships; choose another' Greeter --prefix 0x20C00
expect "the plug-in's ID prefix is missing: add --prefix 0xNNNN00 (such as --prefix 0x20C00)" Stamps
expect '--prefix needs a value, such as --prefix 0x20C00' Stamps --prefix
expect 'the prefix "20C00" is not a hexadecimal number: write it as 0x20C00' Stamps --prefix 20C00
expect 'the prefix "0x20G00" is not a hexadecimal number: write it as 0x20C00' Stamps --prefix 0x20G00
expect 'the prefix 0x7E00 is the host'"'"'s: IDs below 0x10000 belong to the host; use 0x10000 or above' Stamps --prefix 0x7E00
expect 'the prefix 0x20C01 does not end in 00: a prefix is the first of 256 IDs (did you mean 0x20C00?)' Stamps --prefix 0x20C01
expect 'the prefix 0x10A00 is Corvane'"'"'s; choose another' Stamps --prefix 0x10A00
expect 'the prefix 0xFFFFFFFF does not end in 00: a prefix is the first of 256 IDs (did you mean 0xFFFFFF00?)' Stamps --prefix 0xFFFFFFFF
expect 'full exists and is not an empty folder; name a new one' Stamps --prefix 0x20C00 full
expect 'unknown option --prefx (see kestrum-new-plugin --help)' Stamps --prefx 0x20C00
expect 'one NAME and one DIR at most; "more" is one too many' Stamps --prefix 0x20C00 dir more

# A good call makes the folder it names, and nothing else.
if ! "$tool" Stamps --prefix 0x20C00 >/dev/null 2>"$work/err" || [ ! -f stamps/resources/stamps.json ]; then
  echo "FAILED: kestrum-new-plugin Stamps --prefix 0x20C00: $(cat "$work/err")"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
