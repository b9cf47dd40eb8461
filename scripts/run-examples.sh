#!/usr/bin/env bash
# Converts the bundled example files with the command line, into out/ (or
# the folder OUT names), with settings of their own so that the user's
# stored options play no part.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
out=${OUT:-out}
mkdir -p "$out"
output=$out/examples.txt
[ -f "$out/settings.ini" ] || : >"$out/settings.ini"
# The examples named by their source's prefix first, then those under the
# names of today's PubMed downloads.
shopt -s nullglob
inputs=(examples/*.TXT examples/*.txt examples/*.nbib)
"$build/cli/tagwise-convert" --config "$out/settings.ini" --overwrite -o "$output" "${inputs[@]}"
echo
echo "RIS records: $output"
echo "Log:         ${output%.*}.LOG"
