#!/usr/bin/env bash
# One file converted by 1, 2, 4, 8 and all cores' workers, against the copy
# (`cat in > out`) and `wc -l` on the same file in the same run. The
# commands take turns, REPEAT rounds of each in a row, so that the noise of
# a shared machine falls on all of them alike; the fastest run of each
# counts. Prints a markdown section: the table, then the targets for the
# last (largest) file.
#
#   bench/workers.sh BUILD_DIR SCRATCH_DIR FILE...
set -euo pipefail

build=$(cd "${1:?usage: bench/workers.sh BUILD_DIR SCRATCH_DIR FILE...}" && pwd)
scratch=${2:?usage: bench/workers.sh BUILD_DIR SCRATCH_DIR FILE...}
shift 2
repeat=${REPEAT:-3}
convert=$build/cli/tagwise-convert
timed=$build/bench/tagwise-timed
config=$scratch/workers-settings.ini
: >"$config"
out=$scratch/workers-out.txt
cores=$(nproc)
jobsList="1 2 4 8 $cores"

# One run of a command: prints "seconds peak-KiB".
once() { "$timed" "$@" 2>&1 >/dev/null | tail -n 1; }
# Four one-thread conversions of the file at once, each to its own output:
# prints the seconds until the last has ended. Work that shares nothing
# scales no better than this on the machine, which is the ceiling of the
# workers' scaling.
fourAlone() {
  local i start end
  rm -f "$scratch"/alone-?.txt "$scratch"/alone-?.LOG
  start=$(date +%s.%N)
  for i in 1 2 3 4; do
    "$convert" --config "$config" -q -j 1 -o "$scratch/alone-$i.txt" "$1" &
  done
  wait
  end=$(date +%s.%N)
  rm -f "$scratch"/alone-?.txt "$scratch"/alone-?.LOG
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
faster() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(b == "" || a < b) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
mbps() { awk -v bytes="$1" -v s="$2" 'BEGIN { printf "%.0f", (s > 0 ? bytes / s / 1e6 : 0) }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

echo "## Workers side by side (one file, every core)"
echo
echo "Each command ran $repeat times in turn with the others; the fastest run counts. \`-j N\`:" \
  "\`tagwise-convert -q -j N -o out FILE\`; the copy: \`cat FILE > out\`;" \
  "4 x \`-j 1\` side by side: four one-thread runs of the file at once, each to its own output," \
  "and what they reach against one run alone, the most any four workers can reach here."
echo
echo "| File | MB | command | s | MB/s | peak RSS MB | / cat | x one worker |"
echo "|---|---|---|---|---|---|---|---|"
declare -A best=() rss=()
for file in "$@"; do
  name=$(basename "$file" .TXT)
  bytes=$(stat -c %s "$file")
  best=() rss=()
  cat "$file" >/dev/null  # from the page cache in every run
  for ((round = 0; round < repeat; round++)); do
    read -r secs _ < <(once wc -l "$file")
    faster "$secs" "${best[wc]:-}" && best[wc]=$secs
    rm -f "$out"
    read -r secs _ < <(once --stdout "$out" cat "$file")
    faster "$secs" "${best[cat]:-}" && best[cat]=$secs
    for jobs in $jobsList; do
      rm -f "$out" "${out%.*}.LOG"
      read -r secs kib < <(once "$convert" --config "$config" -q -j "$jobs" -o "$out" "$file")
      faster "$secs" "${best[$jobs]:-}" && best[$jobs]=$secs
      ((kib > ${rss[$jobs]:-0})) && rss[$jobs]=$kib
    done
    secs=$(fourAlone "$file")
    faster "$secs" "${best[alone]:-}" && best[alone]=$secs
  done
  rm -f "$out" "${out%.*}.LOG"
  mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')
  echo "| $name | $mb | \`wc -l\` | ${best[wc]} | $(mbps "$bytes" "${best[wc]}") | | | |"
  echo "| $name | $mb | \`cat > out\` | ${best[cat]} | $(mbps "$bytes" "${best[cat]}") | | 1.00 | |"
  for jobs in $jobsList; do
    echo "| $name | $mb | \`-j $jobs\` | ${best[$jobs]} | $(mbps "$bytes" "${best[$jobs]}") |" \
      "$(mib "${rss[$jobs]}") | $(ratio "${best[$jobs]}" "${best[cat]}") |" \
      "$(ratio "${best[1]}" "${best[$jobs]}") |"
  done
  # Four files' worth of work in the time shown: one worker's speed times
  # what the four runs side by side reach.
  echo "| $name | $mb | 4 x \`-j 1\` side by side, 4 outputs | ${best[alone]} | | | |" \
    "$(awk -v one="${best[1]}" -v four="${best[alone]}" 'BEGIN { printf "%.2f", (four > 0 ? 4 * one / four : 0) }') |"
done

verdict() { awk -v v="$1" -v lim="$2" -v dir="$3" 'BEGIN { ok = (dir == "<=" ? v <= lim : v >= lim); print (ok ? "met" : "NOT met") }'; }
peak=0
for jobs in $jobsList; do ((${rss[$jobs]} > peak)) && peak=${rss[$jobs]}; done
allCores=$(ratio "${best[$cores]}" "${best[cat]}")
fourWorkers=$(ratio "${best[1]}" "${best[4]}")
echo
echo "| Target ($name) | Measured | |"
echo "|---|---|---|"
echo "| every core: time <= 1.5 x \`cat in > out\` | $allCores x | $(verdict "$allCores" 1.5 "<=") |"
echo "| 4 workers >= 3 x one | $fourWorkers x | $(verdict "$fourWorkers" 3 ">=") |"
echo "| (the machine's own ceiling: 4 one-thread runs side by side) | $(awk -v one="${best[1]}" -v four="${best[alone]}" 'BEGIN { printf "%.2f", (four > 0 ? 4 * one / four : 0) }') x | |"
echo "| peak RSS < 64 MB at any number of workers | $(mib "$peak") MB | $(verdict "$(mib "$peak")" 63.99 "<=") |"
