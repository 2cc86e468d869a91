#!/bin/sh
# Two small files that describe huge documents: a million pages under a 100,000-byte prefix, and
# a style named with a million bytes. Under a 4 GB address space the shell opens each, prints its
# state and pages, checks a page and saves it; nothing aborts.
# Usage: huge-documents.sh KESTRUM
set -eu
kestrum=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-huge.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
import json
json.dump({"format": "kestrum-document", "version": 1,
           "sections": [{"prefix": "p" * 100000, "pages": 1000000}]}, open("prefix.kdoc", "w"))
name = "n" * 1000000
json.dump({"format": "kestrum-document", "version": 1, "sections": [{"pages": 1}],
           "styles": [{"name": name}], "default_style": name}, open("name.kdoc", "w"))
PY
for doc in prefix name; do
  cat >"$doc.ks" <<KS
state /error
expect-count /documents/0/selected_pages 0
expect /documents/0/front true
pages
save saved-$doc.kdoc
state
KS
  # An address space of 4 GB: running out must be refused, never abort. What is printed is
  # only counted: the state and the listing run to hundreds of megabytes.
  { (ulimit -v 4194304 && "$kestrum" --no-panel --script "$doc.ks" "$doc.kdoc" 2>"$doc.err");
    echo $? >"$doc.status"; } | grep -c '^  p' >"$doc.count" || true
  if [ "$(cat "$doc.status")" != 0 ]; then
    echo "$doc: the shell failed" >&2
    head -c 2000 "$doc.err" >&2
    exit 1
  fi
  [ -s "saved-$doc.kdoc" ] || { echo "$doc: nothing saved" >&2; exit 1; }
  grep -q 'ledger: 0 outstanding' "$doc.err" || { echo "$doc: ledger" >&2; exit 1; }
done
# The million pages are listed, each label cut to its start.
[ "$(cat prefix.count)" -ge 1000000 ] || { echo "prefix: pages not listed" >&2; exit 1; }
