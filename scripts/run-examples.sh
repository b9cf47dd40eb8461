#!/usr/bin/env bash
# Converts the bundled example files with the command line, into out/.
set -euo pipefail
build=${1:-build}
mkdir -p out
output=out/examples.txt
"$build/cli/tagwise-convert" --config out/settings.ini --overwrite -o "$output" examples/*.TXT
echo
echo "RIS records: $output"
echo "Log:         ${output%.*}.LOG"
