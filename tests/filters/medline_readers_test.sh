#!/usr/bin/env bash
# Converts a file of today's PubMed format with tagwise-convert and has four
# RIS readers read the result: each must read the title, authors, year,
# journal, volume, issue and pages that the expectations give. The readers'
# check reports no DOI, so the DO line of every record is compared here,
# and with the first reader's own reading where it is installed.
#   medline_readers_test.sh CONVERT RIS_CHECK INPUT EXPECTED.json COLLECTIVE.json DOIS
# Exit 77 (skipped) when the readers' check is not there.
set -euo pipefail
convert=$1 check=$2 input=$3 expected=$4 collective=$5 dois=$6
if [ ! -f "$check" ]; then
  echo "SKIPPED: the RIS readers' check is not at $check"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$input" "$work/"
cd "$work"
: > settings.ini  # no settings: every key has its default
HOME=$work XDG_CONFIG_HOME=$work/.config \
  "$convert" --config settings.ini -o out.ris "$(basename "$input")" >/dev/null

"$check" out.ris "$expected"
# Collective authors are read as persons' names by two of the readers
# whatever form they take; the other two must keep them whole.
"$check" --consumers catmandu,citationjs out.ris "$collective"

actual=$(tr -d '\r' < out.ris |
  awk '/^TY  - /{doi="-"} /^DO  - /{doi=substr($0,7)} /^ER  - /{print doi}')
if [ "$actual" != "$(cat "$dois")" ]; then
  printf 'DOIs of the records differ:\n%s\nexpected:\n%s\n' "$actual" "$(cat "$dois")"
  exit 1
fi
if command -v ris2xml >/dev/null; then
  read_dois=$(ris2xml out.ris 2>/dev/null | sed -n 's:.*<identifier type="doi">\(.*\)</identifier>.*:\1:p')
  if [ "$read_dois" != "$(grep -v '^-$' "$dois")" ]; then
    printf 'ris2xml reads other DOIs:\n%s\n' "$read_dois"
    exit 1
  fi
fi
echo "DOIs: OK"
