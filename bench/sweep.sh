#!/usr/bin/env bash
# A parameter study run here: 1,000 cases of a generated 50-node steady
# deck (the first load varied) through zef1 sweep on every core, against
# the ideal (cases x one run) / cores, where one run is the mean time of
# zef1 steady on the same deck, process start included, measured in the
# same run of this script.  For reference, the same 1,000 decks run by
# xargs -P (no summary, no status files): what the machine itself gives to
# that many processes at once, on a machine other work may share.
# Usage: bench/sweep.sh BUILD_DIR [CASES]
set -euo pipefail
build=${1:-build}
cases=${2:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zef=$(cd "$build/src" && pwd)/zef1
cores=$(nproc)
now() { date +%s.%N; }

"$build"/bench/deckgen --nodes 50 > "$work/NET.INP"
sed '0,/       2.5LOAD/s//       {Q}LOAD/' "$work/NET.INP" > "$work/NET.TPL"
grep -q '{Q}' "$work/NET.TPL"
{
  echo Q
  for ((k = 1; k <= cases; k++)); do printf '%d.%02d\n' $((k / 100)) $((k % 100)); done
} > "$work/cases.csv"

# One run: the mean of 100 runs one after the other.
runs=100
start=$(now)
for ((k = 0; k < runs; k++)); do (cd "$work" && "$zef" -q steady NET); done
one=$(echo "($(now) - $start) / $runs" | bc -l)

start=$(now)
"$zef" -q sweep "$work/NET.TPL" "$work/cases.csv" -o "$work/study" --nodes 1-5 --steady
sweep=$(echo "$(now) - $start" | bc -l)
done_cases=$(($(wc -l < "$work/study/summary.csv") - 1))
[ "$done_cases" -eq "$cases" ] || { echo "summary holds $done_cases cases of $cases" >&2; exit 1; }

"$zef" -q sweep "$work/NET.TPL" "$work/cases.csv" -o "$work/plain" --emit --steady
start=$(now)
(cd "$work/plain" && sed 's/,.*//' cases.csv | tail -n +2 | tr -d '\r' |
   xargs -P "$cores" -I{} "$zef" -q -C {} steady NET)
plain=$(echo "$(now) - $start" | bc -l)

ideal=$(echo "$cases * $one / $cores" | bc -l)
printf 'one run of zef1 steady (50 nodes): %.2f ms\n' "$(echo "$one * 1000" | bc -l)"
printf '%d cases on %d cores: %.3f s; (cases x one run) / cores: %.3f s; ratio %.2f\n' \
  "$cases" "$cores" "$sweep" "$ideal" "$(echo "$sweep / $ideal" | bc -l)"
printf 'the same decks by xargs -P %d: %.3f s; ratio %.2f\n' "$cores" "$plain" "$(echo "$plain / $ideal" | bc -l)"
printf 'load average before and after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
