#!/usr/bin/env bash
# zef1 fit of the 140-node instrument (4 values, 12 sensors, 0.1 K noise)
# against the same number of model solves through zef1 sweep (one process
# a case, on every core), both with the Newton steady state, measured one
# after the other in this run, and the same fit in this process against as
# many sweep cases as it makes evaluations: the median of RUNS of each.
# Then the figures
# of corrfig (recovery, 50 fits on fresh noise, transient, series warning).
# Usage: bench/correlation.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zef=$(cd "$build/src" && pwd)/zef1
fig=$(cd "$build/bench" && pwd)/corrfig
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cd "$work"
"$fig" template > INSTR.TPL
"$fig" measured 0.1 11 > measured.csv
fit=(fit INSTR.TPL measured.csv --param GA=1,0.01,100 --param GB=1,0.01,100 --param Q=15,0,100
     --scale EPS=conductor:1-63 --param EPS=1,0.05,1.5 -o fit --steady --solver newton)
"$zef" -q "${fit[@]}"
evaluations=$(sed -n 's/^  "evaluations": \([0-9]*\),$/\1/p' fit/fit.json)
{
  echo GA,GB,Q
  for ((k = 0; k < evaluations; k++)); do echo "1.$k,0.8,20"; done
} > cases.csv

# The same fit in process (corrfig fit: the same sensors, from the same
# start), and as many cases as it makes evaluations.
read -r _ in_evaluations < <("$fig" fit 0.1 11)
{
  echo GA,GB,Q
  for ((k = 0; k < in_evaluations; k++)); do echo "1.$k,0.8,20"; done
} > in_cases.csv

fit_times=() sweep_times=() in_times=() in_sweep_times=()
for ((r = 0; r < runs; r++)); do
  start=$(now)
  "$zef" -q "${fit[@]}"
  fit_times+=("$(echo "$(now) - $start" | bc -l)")
  rm -rf study
  start=$(now)
  "$zef" -q sweep INSTR.TPL cases.csv -o study --processes --steady --solver newton
  sweep_times+=("$(echo "$(now) - $start" | bc -l)")
  read -r seconds _ < <("$fig" fit 0.1 11)
  in_times+=("$seconds")
  rm -rf study
  start=$(now)
  "$zef" -q sweep INSTR.TPL in_cases.csv -o study --processes --steady --solver newton
  in_sweep_times+=("$(echo "$(now) - $start" | bc -l)")
done
f=$(printf '%s\n' "${fit_times[@]}" | median)
s=$(printf '%s\n' "${sweep_times[@]}" | median)
fi_=$(printf '%s\n' "${in_times[@]}" | median)
si=$(printf '%s\n' "${in_sweep_times[@]}" | median)
printf 'processor: %s, %s cores\n' "$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1)" "$(nproc)"
printf 'zef1 fit: %s model evaluations, median %.3f s of %d runs\n' "$evaluations" "$f" "$runs"
printf 'zef1 sweep of %s cases: median %.3f s; the fit is %.1fx faster\n' "$evaluations" "$s" \
  "$(echo "$s / $f" | bc -l)"
printf 'in process (corrfig fit): %s model evaluations, median %.4f s; zef1 sweep of %s cases: ' \
  "$in_evaluations" "$fi_" "$in_evaluations"
printf 'median %.3f s; the fit is %.1fx faster\n' "$si" "$(echo "$si / $fi_" | bc -l)"
"$fig" figures
