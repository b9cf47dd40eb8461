#!/usr/bin/env bash
# The benchmark run behind `make bench`: generates the input files, times
# tagwise-convert against `wc -l` and `cat` on the same files in the same
# run, times the 1 GB file through a pipeline, runs the micro-benchmarks and
# the queue benchmark, and prints one table, which it also writes to
# bench/results.md.
#
#   bench/run.sh BUILD_DIR [SCRATCH_DIR]
#
# SCRATCH_DIR (default BUILD_DIR/bench-data) receives the generated files
# and the outputs, about 2.5 GB at the peak; it is emptied at the end
# unless KEEP=1. REPEAT (default 3) runs of each command; the fastest
# counts, since the machine's noise only ever adds time.
set -euo pipefail

build=$(cd "${1:?usage: bench/run.sh BUILD_DIR [SCRATCH_DIR]}" && pwd)
scratch=${2:-$build/bench-data}
repeat=${REPEAT:-3}
here=$(cd "$(dirname "$0")" && pwd)
results=$here/results.md

convert=$build/cli/tagwise-convert
corpus=$build/bench/tagwise-corpus
timed=$build/bench/tagwise-timed
micro=$build/bench/tagwise-micro-bench
indexMemory=$build/bench/tagwise-index-memory
window=$build/shell/tagwise
for tool in "$convert" "$corpus" "$timed" "$micro" "$indexMemory" "$build/bench/tagwise-pubmed-xml-corpus"; do
  [ -x "$tool" ] || { echo "bench/run.sh: $tool is missing; build with -DTAGWISE_BENCH=ON" >&2; exit 1; }
done

mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
cleanup() { [ "${KEEP:-0}" = 1 ] || rm -rf "$scratch"/*; }
trap cleanup EXIT

# Settings of their own, so that the user's stored options play no part.
config=$scratch/settings.ini
: >"$config"

# Runs a command REPEAT times; prints "best-seconds peak-KiB".
measure() {
  local best="" peak=0 line secs kib
  for ((i = 0; i < repeat; i++)); do
    [ -n "${BEFORE:-}" ] && eval "$BEFORE"
    line=$("$timed" "$@" 2>&1 >/dev/null | tail -n 1)
    secs=${line% *}
    kib=${line#* }
    if [ -z "$best" ] || awk -v a="$secs" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$secs; fi
    ((kib > peak)) && peak=$kib
  done
  echo "$best $peak"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
mbps() { awk -v bytes="$1" -v s="$2" 'BEGIN { printf "%.0f", (s > 0 ? bytes / s / 1e6 : 0) }'; }

declare -a rows=()
declare -A convertTime=() convertRss=() wcTime=()

echo "Generating input files in $scratch ..." >&2
files=()
for source in PM GM HG KF CC BM; do
  sizes="10M 100M"
  [ "$source" = PM ] && sizes="10M 100M 1G"
  for size in $sizes; do
    file=$scratch/${source}_$size.TXT
    "$corpus" "$source" "$size" "$file" 1
    files+=("$file")
  done
done

for file in "${files[@]}"; do
  name=$(basename "$file" .TXT)
  bytes=$(stat -c %s "$file")
  out=$scratch/out.txt
  echo "Timing $name ..." >&2
  cat "$file" >/dev/null  # the file comes from the page cache in every run
  read -r wcSecs _ < <(measure wc -l "$file")
  read -r catSecs _ < <(measure --stdout /dev/null cat "$file")
  read -r cvSecs cvKib < <(
    BEFORE="rm -f '$out' '${out%.*}.LOG'" measure "$convert" --config "$config" -q -j 1 -o "$out" "$file")
  rm -f "$out" "${out%.*}.LOG"
  convertTime[$name]=$cvSecs
  convertRss[$name]=$cvKib
  wcTime[$name]=$wcSecs
  rows+=("| $name | $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') | $cvSecs | $(mbps "$bytes" "$cvSecs") | $(awk -v k="$cvKib" 'BEGIN { printf "%.1f", k / 1024 }') | $wcSecs | $catSecs | **$(ratio "$cvSecs" "$wcSecs")** | $(ratio "$cvSecs" "$catSecs") |")
done
# The same 1 GB file through a pipeline: standard input in, standard output
# out, the log on standard error; its output must be the file run's, byte for
# byte. The file's name gives the source in the file run, so the pipeline
# names it.
echo "Timing PM_1G through a pipeline ..." >&2
file=$scratch/PM_1G.TXT
out=$scratch/out.txt
rm -f "$out" "${out%.*}.LOG"
"$convert" --config "$config" -q -o "$out" "$file"
pipeOut=$scratch/pipe-out.txt
read -r pipeSecs pipeKib < <(
  BEFORE="rm -f '$pipeOut'" measure bash -c 'cat "$1" | "$2" --config "$3" -q -j 1 --source PM - -o - >"$4" 2>"$5"' pipeline \
    "$file" "$convert" "$config" "$pipeOut" "$scratch/pipe.LOG")
cmp -s "$out" "$pipeOut" || { echo "bench/run.sh: the pipeline's output differs from the file run's" >&2; exit 1; }
# The standard streams without a pipe (the shell's redirections), and what
# a pipe costs any reader: `cat big | wc -l` against `wc -l big`.
read -r redirSecs _ < <(
  BEFORE="rm -f '$pipeOut'" measure bash -c '"$2" --config "$3" -q -j 1 --source PM - -o - <"$1" >"$4" 2>"$5"' \
    redirection "$file" "$convert" "$config" "$pipeOut" "$scratch/pipe.LOG")
cmp -s "$out" "$pipeOut" || { echo "bench/run.sh: the redirected run's output differs from the file run's" >&2; exit 1; }
read -r catWcSecs _ < <(measure bash -c 'cat "$1" | wc -l >/dev/null' pipe "$file")
rm -f "$out" "${out%.*}.LOG" "$pipeOut" "$scratch/pipe.LOG"
pipeRatio=$(ratio "$pipeSecs" "${convertTime[PM_1G]}")
redirRatio=$(ratio "$redirSecs" "${convertTime[PM_1G]}")
pipeCost=$(awk -v a="$catWcSecs" -v b="${wcTime[PM_1G]}" 'BEGIN { printf "%.2f", a - b }')

# The 100 MB and the 1 GB file on every core, against the copy.
echo "Timing PM_100M and PM_1G with workers side by side ..." >&2
workersSection=$(REPEAT=$repeat bash "$here/workers.sh" "$build" "$scratch" "$scratch/PM_100M.TXT" "$scratch/PM_1G.TXT")

# Instructions per byte of the one-thread path (callgrind counts the same
# whatever else the machine does), beside the figure of the previous runs.
instructionsSection=""
if command -v valgrind >/dev/null 2>&1; then
  echo "Counting the instructions of PM_10M on one thread ..." >&2
  rm -f "$out" "${out%.*}.LOG"
  collected=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$convert" --config "$config" \
    -q -j 1 -o "$out" "$scratch/PM_10M.TXT" 2>&1 | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  rm -f "$out" "${out%.*}.LOG"
  bytes=$(stat -c %s "$scratch/PM_10M.TXT")
  if [ -n "$collected" ]; then
    instructionsSection=$(
      echo "## Instructions of the one-thread path (callgrind)"
      echo
      echo "| File | instructions | per byte | previous runs |"
      echo "|---|---|---|---|"
      awk -v c="$collected" -v b="$bytes" 'BEGIN { printf "| PM_10M, `-j 1` | %.2f M | %.2f | 117.20 M before the RIS floor (11.72 per byte) |\n", c / 1e6, c / b }'
    )
  fi
fi

# Duplicates skipped on the 1 GB file: once with references that are all
# distinct, once with a file that holds 50 MB of references twenty times
# over. Each is timed without and with --skip-duplicates; the summary of
# the second run gives the number skipped.
echo "Timing PM_1G with duplicates skipped ..." >&2
"$corpus" PM 50M "$scratch/PM_50M.TXT" 3
repeating=$scratch/PM_1G_repeating.TXT
: >"$repeating"
for ((i = 0; i < 20; i++)); do cat "$scratch/PM_50M.TXT" >>"$repeating"; done
rm -f "$scratch/PM_50M.TXT"
declare -a dupRows=()
declare -A dupRatio=() dupRss=()
for kind in distinct repeating; do
  file=$scratch/PM_1G.TXT
  [ "$kind" = repeating ] && file=$repeating
  out=$scratch/out.txt
  cat "$file" >/dev/null
  # On one core, as the targets were set; then on every core, where the
  # writer's thread decides the duplicates in input order.
  read -r offSecs offKib < <(
    BEFORE="rm -f '$out' '${out%.*}.LOG'" measure "$convert" --config "$config" -q -j 1 -o "$out" "$file")
  read -r onSecs onKib < <(
    BEFORE="rm -f '$out' '${out%.*}.LOG'" measure "$convert" --config "$config" -q -j 1 --skip-duplicates -o "$out" "$file")
  read -r allOffSecs _ < <(
    BEFORE="rm -f '$out' '${out%.*}.LOG'" measure "$convert" --config "$config" -q -o "$out" "$file")
  read -r allOnSecs allOnKib < <(
    BEFORE="rm -f '$out' '${out%.*}.LOG'" measure "$convert" --config "$config" -q --skip-duplicates -o "$out" "$file")
  rm -f "$out" "${out%.*}.LOG"
  "$convert" --config "$config" -q --skip-duplicates --summary-json "$scratch/summary.json" -o "$out" "$file" || true
  read -r refsRead refsSkipped < <(python3 -c 'import json, sys; t = json.load(open(sys.argv[1]))["total"]; print(t["read"], t["duplicates_skipped"])' "$scratch/summary.json")
  rm -f "$out" "${out%.*}.LOG" "$scratch/summary.json"
  dupRatio[$kind]=$(ratio "$onSecs" "$offSecs")
  dupRss[$kind]=$onKib
  dupRows+=("| PM_1G, $kind | $refsRead | $refsSkipped | $offSecs | $onSecs | **${dupRatio[$kind]}** | $(awk -v k="$offKib" 'BEGIN { printf "%.1f", k / 1024 }') | $(awk -v k="$onKib" 'BEGIN { printf "%.1f", k / 1024 }') | $allOffSecs | $allOnSecs | $(awk -v k="$allOnKib" 'BEGIN { printf "%.1f", k / 1024 }') |")
done
rm -f "$scratch"/*_1G.TXT "$repeating"
indexLines=$("$indexMemory" 1000000)
read -r _ _ _ indexIdTitle < <(grep '^id+title ' <<<"$indexLines")
read -r _ _ _ indexFourKeys < <(grep '^id+doi+long-title ' <<<"$indexLines")
read -r _ _ _ indexTitle < <(grep '^title ' <<<"$indexLines")

# How well the duplicates of labelled review searches are found: the sets
# of ../shared/dedup-bench beside the repository, when they are there.
dedupSets=${DEDUP_SETS:-$here/../../shared/dedup-bench/data}
dedupTable=""
dedupPooled=""
if [ -d "$dedupSets" ]; then
  echo "Scoring the duplicates skipped on the labelled sets ..." >&2
  dedupTable=$(python3 "$here/dedup_score.py" "$convert" "$dedupSets" --markdown)
  dedupPooled=$(python3 "$here/dedup_score.py" "$convert" "$dedupSets" | awk '$1 == "pooled" { print $6, $7 }')
fi

echo "Timing 10,000 one-reference tasks ..." >&2
many=$scratch/many
mkdir -p "$many"
"$corpus" PM --files 10000 "$many" 7
out=$scratch/out.txt
read -r queueSecs queueKib < <(
  BEFORE="rm -f '$out' '${out%.*}.LOG'" measure "$convert" --config "$config" -q -o "$out" "$many"/*.TXT)
tasksPerSecond=$(awk -v s="$queueSecs" 'BEGIN { printf "%.0f", (s > 0 ? 10000 / s : 0) }')
rm -rf "$many" "$out" "${out%.*}.LOG"

guiLine="| window, PM_100M | not measured: no window with --quit-when-done in this build | | |"
guiRatio=""
guiNetRatio=""
# The window is timed only when it has the mode that converts the files of
# its command line and quits when the queue is done.
if [ -x "$window" ] && grep -q -- --quit-when-done "$window"; then
  echo "Timing the window on PM_100M ..." >&2
  file=$scratch/PM_100M.TXT
  # The window keeps its settings under XDG_CONFIG_HOME; its output goes to
  # a path of its own in the scratch folder, removed before every run, so
  # that the question whether to overwrite an existing output never comes.
  configHome=$scratch/config
  mkdir -p "$configHome/tagwise"
  guiOut=$scratch/window-out.txt
  printf '[Tagwise]\nDefOutfile=%s\n' "$guiOut" >"$configHome/tagwise/tagwise.ini"
  runWindow() {
    BEFORE="rm -f '$guiOut' '${guiOut%.*}.LOG'" measure timeout 600 env QT_QPA_PLATFORM=offscreen \
      XDG_CONFIG_HOME="$configHome" "$window" --quit-when-done "$@"
  }
  read -r guiSecs guiKib < <(runWindow "$file")
  # Either program's start and end, timed on a file of one reference: the
  # window's is tens of milliseconds of loading libraries and fonts, which
  # no conversion can make up for.
  one=$scratch/one
  mkdir -p "$one"
  "$corpus" PM --files 1 "$one" 7
  read -r guiStartSecs _ < <(runWindow "$one"/*.TXT)
  read -r cliStartSecs _ < <(
    BEFORE="rm -f '$out' '${out%.*}.LOG'" measure "$convert" --config "$config" -q -o "$out" "$one"/*.TXT)
  rm -rf "$one" "$guiOut" "${guiOut%.*}.LOG" "$out" "${out%.*}.LOG"
  guiRatio=$(ratio "$guiSecs" "${convertTime[PM_100M]}")
  guiNet=$(awk -v a="$guiSecs" -v b="$guiStartSecs" 'BEGIN { printf "%.4f", a - b }')
  cliNet=$(awk -v a="${convertTime[PM_100M]}" -v b="$cliStartSecs" 'BEGIN { printf "%.4f", a - b }')
  guiNetRatio=$(ratio "$guiNet" "$cliNet")
  guiLine="| window, PM_100M | $guiSecs | $(awk -v k="$guiKib" 'BEGIN { printf "%.1f", k / 1024 }') | **$guiRatio** x the command line; without either program's start and end ($guiStartSecs s and $cliStartSecs s on one reference) **$guiNetRatio** x |"
fi

echo "Running the micro-benchmarks ..." >&2
microCsv=$scratch/micro.csv
"$micro" --benchmark_format=csv --benchmark_min_time=0.2 2>/dev/null >"$microCsv"
echo "Timing PubMed XML ..." >&2
pubmedXmlRows=$(bash "$here/pubmed_xml.sh" "$build" "$scratch/pubmed-xml")
gunzipSecs=$(cd "$scratch" && "$build/bench/tagwise-pubmed-xml-corpus" 30000 gz-only 1 >/dev/null &&
  "$timed" bash -c 'gzip -dc gz-only.xml.gz >/dev/null' 2>&1 >/dev/null | tail -n 1 | cut -d' ' -f1; rm -f gz-only.*)

microRows=$(awk -F, '
  /^name,/ { for (i = 1; i <= NF; i++) col[$i] = i; next }
  col["name"] && NF > 3 {
    name = $col["name"]; gsub(/"/, "", name)
    t = $col["real_time"]; unit = $col["time_unit"]
    ns = t * (unit == "us" ? 1e3 : unit == "ms" ? 1e6 : unit == "s" ? 1e9 : 1)
    fields = $col["\"fields\""] + 0; if (!fields) fields = $col["fields"] + 0
    bps = $col["bytes_per_second"] + 0
    printf "| %s | %.0f | %.1f | %.0f |\n", name, fields, (fields ? ns / fields : 0), bps / 1e6
  }' "$microCsv")

pm1g=${convertTime[PM_1G]}
pm100=${convertTime[PM_100M]}
rss10=${convertRss[PM_10M]}
rss100=${convertRss[PM_100M]}
rss1g=${convertRss[PM_1G]}
wcRatio=$(ratio "$pm1g" "${wcTime[PM_1G]}")
growth=$(ratio "$pm1g" "$pm100")
verdict() { awk -v v="$1" -v lim="$2" -v dir="$3" 'BEGIN { ok = (dir == "<=" ? v <= lim : v >= lim); print (ok ? "met" : "NOT met") }'; }

{
  echo "# Benchmark results"
  echo
  echo "Figures of the last \`make bench\` run ($(date -u +%Y-%m-%d)). Machine: $(nproc) CPUs," \
    "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), Linux $(uname -r)," \
    "$(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo) RAM." \
    "Every time is the fastest of $repeat runs, files in the page cache; ratios are the figures to steer by."
  echo
  echo "## Targets (1 GB PubMed-type file)"
  echo
  echo "| Target | Measured | |"
  echo "|---|---|---|"
  echo "| time <= 5 x \`wc -l\` | $wcRatio x | $(verdict "$wcRatio" 5 "<=") |"
  echo "| peak RSS < 16 MB, flat | $(awk -v a="$rss10" -v b="$rss100" -v c="$rss1g" 'BEGIN { printf "%.1f / %.1f / %.1f MB at 10 MB / 100 MB / 1 GB", a/1024, b/1024, c/1024 }') | $(verdict "$(awk -v c="$rss1g" 'BEGIN { print c / 1024 }')" 15.99 "<=") |"
  echo "| 1 GB run <= 11 x the 100 MB run | $growth x | $(verdict "$growth" 11 "<=") |"
  echo "| 10,000 one-reference files >= 2,000 tasks/s | $tasksPerSecond tasks/s | $(verdict "$tasksPerSecond" 2000 ">=") |"
  for kind in distinct repeating; do
    echo "| duplicates skipped, $kind: time <= 1.2 x without | ${dupRatio[$kind]} x | $(verdict "${dupRatio[$kind]}" 1.2 "<=") |"
    echo "| duplicates skipped, $kind: peak RSS < 64 MB | $(awk -v k="${dupRss[$kind]}" 'BEGIN { printf "%.1f MB", k / 1024 }') | $(verdict "$(awk -v k="${dupRss[$kind]}" 'BEGIN { print k / 1024 }')" 63.99 "<=") |"
  done
  echo "| standard input and output, \`tagwise-convert - -o - < big > out\` <= 1.05 x file to file | $redirRatio x ($redirSecs s against ${convertTime[PM_1G]} s) | $(verdict "$redirRatio" 1.05 "<=") |"
  echo "| \`cat big \| tagwise-convert - -o - > out\` <= 1.05 x file to file | $pipeRatio x ($pipeSecs s; the pipe alone costs any reader $pipeCost s: \`cat big \| wc -l\` $catWcSecs s, \`wc -l big\` ${wcTime[PM_1G]} s) | $(verdict "$pipeRatio" 1.05 "<=") |"
  if [ -n "$dedupPooled" ]; then
    read -r dedupRecall dedupPrecision <<<"$dedupPooled"
    dedupMet=$(awk -v r="$dedupRecall" -v p="$dedupPrecision" 'BEGIN { print (r >= 0.95 && p >= 0.995 ? "met" : "NOT met") }')
    echo "| duplicates of the labelled sets, pooled removal view: recall >= 0.95 at precision >= 0.995 | recall $dedupRecall at precision $dedupPrecision | $dedupMet |"
  fi
  if [ -n "$guiRatio" ]; then
    echo "| window <= 1.15 x the command line, 100 MB | $guiRatio x whole runs; $guiNetRatio x without the start of either program | $(verdict "$guiRatio" 1.15 "<=") whole; $(verdict "$guiNetRatio" 1.15 "<=") without the start |"
  else
    echo "| window <= 1.15 x the command line, 100 MB | not measured | |"
  fi
  echo
  echo "## End to end: tagwise-convert on one core against the machine's floor"
  echo
  echo "| File | MB | convert s | MB/s | peak RSS MB | wc -l s | cat s | convert / wc -l | convert / cat |"
  echo "|---|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "$workersSection"
  echo
  if [ -n "$instructionsSection" ]; then
    echo "$instructionsSection"
    echo
  fi
  echo "## Duplicates skipped (1 GB PubMed-type file)"
  echo
  echo "One core (\`-j 1\`), as the targets were set, then every core (the default):"
  echo
  echo "| File | references | duplicates | without s | with s | with / without | peak RSS MB without | with | every core: without s | with s | peak RSS MB with |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${dupRows[@]}"
  echo
  echo "The index holds $indexIdTitle bytes per reference with a PMID and a short title (two keys)," \
    "$indexFourKeys bytes with a PMID, a DOI and a title longer than one title key (four keys, as most" \
    "of today's PubMed records), $indexTitle bytes with a short title alone (one key), measured" \
    "over a million references by \`build-bench/bench/tagwise-index-memory 1000000\`."
  echo
  if [ -n "$dedupTable" ]; then
    echo "## Duplicates of labelled review searches"
    echo
    echo "The sets of \`../shared/dedup-bench\` as MEDLINE-type text (one file per database where a set" \
      "names them), through \`--skip-duplicates\`, scored by \`bench/dedup_score.sh build-bench\`." \
      "Removal view: the positives are the redundant copies among the records converted; a skip is right" \
      "when its kept copy is of its group. Flag view (sets that flag members only): recall over the members," \
      "a skip is wrong when either record is no member."
    echo
    echo "$dedupTable"
    echo
  fi
  echo "## Queue and window"
  echo
  echo "| Run | s | peak RSS MB | |"
  echo "|---|---|---|---|"
  echo "| PM_1G through a pipeline: \`cat PM_1G.TXT \| tagwise-convert --source PM - -o - > out\` | $pipeSecs | $(awk -v k="$pipeKib" 'BEGIN { printf "%.1f", k / 1024 }') | **$pipeRatio** x the file-to-file run |"
  echo "| PM_1G on the standard streams: \`tagwise-convert --source PM - -o - < PM_1G.TXT > out\` | $redirSecs | | **$redirRatio** x the file-to-file run |"
  echo "| 10,000 one-reference PubMed files, one run | $queueSecs | $(awk -v k="$queueKib" 'BEGIN { printf "%.1f", k / 1024 }') | **$tasksPerSecond tasks/s** |"
  echo "$guiLine"
  echo
  echo "## PubMed XML (a generated baseline-sized file of 30,000 references)"
  echo
  echo "The same references as PubMed XML, as gzip and as the MEDLINE text they are read as" \
    "(\`bench/pubmed_xml.sh\`), on every core and with -j 1; all the outputs are the same bytes. Decompressing the .xml.gz" \
    "alone (\`gzip -dc\`) takes $gunzipSecs s."
  echo
  echo "| Form | MB | references | s | us per reference | x the text path | peak RSS MB |"
  echo "|---|---|---|---|---|---|---|"
  echo "$pubmedXmlRows"
  echo
  echo "## Micro-benchmarks (4 MB of generated input per source)"
  echo
  echo "| Benchmark | fields | ns per field | MB/s |"
  echo "|---|---|---|---|"
  echo "$microRows"
} >"$results.new"
mv "$results.new" "$results"
cat "$results"
