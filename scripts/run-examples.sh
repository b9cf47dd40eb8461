#!/usr/bin/env bash
# Converts the bundled example files with the command line, into out/.
set -euo pipefail
build=${1:-build}
mkdir -p out
output=out/examples.txt
# The examples named by their source's prefix first, then those under the
# names of today's PubMed downloads.
shopt -s nullglob
inputs=(examples/*.TXT examples/*.txt examples/*.nbib)
"$build/cli/tagwise-convert" --config out/settings.ini --overwrite -o "$output" "${inputs[@]}"
echo
echo "RIS records: $output"
echo "Log:         ${output%.*}.LOG"
