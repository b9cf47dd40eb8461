#!/usr/bin/env bash
# PubMed XML against the text path: a generated baseline-sized file of
# 30,000 references as XML, as gzip and as the MEDLINE text it is read as,
# each converted REPEAT times (the fastest counts), on every core and with
# -j 1. All the outputs must be the same bytes; then a gzip file of four
# times the references, for the memory. Prints the rows of a Markdown table:
#   | form | MB | references | s | us per reference | x text | peak RSS MB |
#
#   bench/pubmed_xml.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$(cd "${1:?usage: bench/pubmed_xml.sh BUILD_DIR SCRATCH_DIR}" && pwd)
scratch=${2:?scratch directory}
repeat=${REPEAT:-3}
references=${REFERENCES:-30000}
convert=$build/cli/tagwise-convert
timed=$build/bench/tagwise-timed
corpus=$build/bench/tagwise-pubmed-xml-corpus
mkdir -p "$scratch"
config=$scratch/pubmed-xml-settings.ini
: >"$config"
stem=$scratch/pubmed26n9999
"$corpus" "$references" "$stem" 1

declare -A secs=() kib=()
# Each form on every core (the default) and on one (-j 1).
for run in txt xml xml.gz "txt -j 1" "xml -j 1" "xml.gz -j 1"; do
  form=${run%% *}
  jobs=()
  [ "$run" != "$form" ] && jobs=(-j 1)
  file=$stem.$form
  cat "$file" >/dev/null
  best="" peak=0
  for ((i = 0; i < repeat; i++)); do
    rm -f "$scratch/px-out.ris" "$scratch/px-out.LOG"
    line=$("$timed" "$convert" --config "$config" -q "${jobs[@]}" -o "$scratch/px-out.ris" "$file" 2>&1 >/dev/null | tail -n 1)
    s=${line% *}
    k=${line#* }
    if [ -z "$best" ] || awk -v a="$s" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$s; fi
    ((k > peak)) && peak=$k
  done
  secs[$run]=$best
  kib[$run]=$peak
  out=$scratch/px-out.${run// /}.ris
  mv "$scratch/px-out.ris" "$out"
  written=$(grep -c '^ER  - ' "$out")
  [ "$written" = "$references" ] || { echo "bench/pubmed_xml.sh: $run wrote $written of $references references" >&2; exit 1; }
  cmp -s "$scratch/px-out.txt.ris" "$out" ||
    { echo "bench/pubmed_xml.sh: the output of $run differs from the text's" >&2; exit 1; }
done
for run in txt xml xml.gz "txt -j 1" "xml -j 1" "xml.gz -j 1"; do
  form=${run%% *}
  bytes=$(stat -c %s "$stem.$form")
  awk -v f="$run" -v b="$bytes" -v n="$references" -v s="${secs[$run]}" -v t="${secs[txt]}" -v k="${kib[$run]}" \
    'BEGIN { printf "| %s | %.1f | %d | %.2f | %.1f | %.1f | %.1f |\n", f, b / 1e6, n, s, s * 1e6 / n, s / t, k / 1024 }'
done
rm -f "$stem".* "$scratch"/px-out.*
# Memory stays flat whatever the size: four times the references, gzip.
large=$((references * 4))
"$corpus" "$large" "$stem" 2
rm -f "$stem.txt" "$stem.xml"
line=$("$timed" "$convert" --config "$config" -q -o "$scratch/px-out.ris" "$stem.xml.gz" 2>&1 >/dev/null | tail -n 1)
awk -v b="$(stat -c %s "$stem.xml.gz")" -v n="$large" -v s="${line% *}" -v t="${secs[txt]}" -v r="$references" -v k="${line#* }" \
  'BEGIN { printf "| xml.gz, 4 x the references | %.1f | %d | %.2f | %.1f | | %.1f |\n", b / 1e6, n, s, s * 1e6 / n, k / 1024 }'
rm -f "$stem".* "$scratch"/px-out.*
