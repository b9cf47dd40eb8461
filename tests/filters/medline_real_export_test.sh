#!/usr/bin/env bash
# Converts a real PubMed export of today's format, under its download
# name, and checks that every reference came apart and converted: as many
# records as PMIDs, no tag column of the input inside any value, a PMID and
# an author in every record, and a DOI wherever the input had one.
#   medline_real_export_test.sh CONVERT EXPORT
# Exit 77 (skipped) when the export is not there.
set -euo pipefail
convert=$1 export=$2
if [ ! -f "$export" ]; then
  echo "SKIPPED: the real export is not at $export"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$export" "$work/"
cd "$work"
: > settings.ini  # no settings: every key has its default
name=$(basename "$export")
HOME=$work XDG_CONFIG_HOME=$work/.config \
  "$convert" --config settings.ini -o out.ris "$name" >/dev/null
tr -d '\r' < out.ris > out.lf
fail() { echo "FAILED: $*"; exit 1; }

refs=$(grep -c '^PMID- ' "$name")
[ "$(grep -c '^TY  - ' out.lf)" -eq "$refs" ] || fail "$(grep -c '^TY  - ' out.lf) records for $refs references"
grep -q "^$refs Reference(s) were converted with MEDLINE filter" out.LOG ||
  fail "the log does not report $refs references of the MEDLINE filter"

grep -oE '^[A-Z][A-Z0-9 ]{3}- ' "$name" | sort -u > tags
cut -c7- out.lf > values
if grep -nF -f tags values > foreign; then
  fail "tag columns of the input inside values: $(head -3 foreign)"
fi

per_record() {  # the number of records that have a line starting with $1
  awk -v tag="$1" '/^TY  - /{n=0} index($0, tag)==1{n=1} /^ER  - /{c+=n} END{print c+0}' out.lf
}
[ "$(per_record 'AN  - ')" -eq "$refs" ] || fail "records without PMID"
[ "$(per_record 'AU  - ')" -eq "$refs" ] || fail "records without author"
with_doi=$(awk '/^PMID- /{n++} /\[doi\]$/{d[n]=1} END{c=0; for (k in d) c++; print c}' "$name")
[ "$(per_record 'DO  - ')" -eq "$with_doi" ] || fail "$(per_record 'DO  - ') DOIs for $with_doi references with one"
echo "$refs references, $with_doi DOIs: OK"
