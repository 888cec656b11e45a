#!/usr/bin/env bash
# The Newton steady state with KLU on radiating plates (bench's platedeck:
# a plate of linear conductors, one edge held, every other node loaded and
# radiating to deep space) of 1,500 to 20,000 nodes, the largest model the
# large limits hold, under zef1 steady --large: whole runs (reading, the
# solution, listing, final temperatures and heat balance, median of 5) and
# the solution alone (newton_bench), each with the exponent of cost against
# nodes fitted by least squares on the logarithms.  Then a random network
# of 20,000 nodes of average degree 5 (deckgen scattered), whose direct
# factors would fill in: the linear solver the run chose and its time.
#   bench/large_steady.sh BUILD
set -euo pipefail
build=${1:-build}
zef=$(realpath "$build/src/zef1")
platedeck=$(realpath "$build/bench/platedeck")
deckgen=$(realpath "$build/bench/deckgen")
newton_bench=$(realpath "$build/bench/newton_bench" 2>/dev/null || true)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
sizes="1500 3000 6000 12000 20000"
fit() {  # lines "nodes seconds" on standard input: the fitted exponent
  awk '{ x = log($1); y = log($2); n++; sx += x; sy += y; sxx += x * x; sxy += x * y }
       END { printf "%.2f", (n * sxy - sx * sy) / (n * sxx - sx * sx) }'
}
printf 'radiating plate, zef1 steady --large (Newton, KLU), whole runs:\n'
printf '  %6s %12s %10s %12s\n' nodes conductors iterations seconds
: >whole.txt
for n in $sizes; do
  w=$(awk -v n="$n" 'BEGIN { printf "%d", sqrt(n * 0.6) + 0.5 }')
  "$platedeck" radiating "$n" "$w" >P.INP
  times=()
  for k in 1 2 3 4 5; do
    s=$(date +%s.%N)
    "$zef" -q steady --large P
    times+=("$(echo "$(date +%s.%N) - $s" | bc)")
  done
  t=$(printf '%s\n' "${times[@]}" | sort -g | sed -n 3p)
  cond=$(awk '/RADIATION CONDUCTORS:/ { r = 1 } /LINEAR CONDUCTORS:/ { r = 2 } r && /^ *[0-9]+ +[0-9]+ +[0-9]+ / { c += int(NF / 4) } END { print c }' P.OUT)
  iter=$(awk '/ AFTER/ { print $2 }' P.OUT)
  printf '  %6d %12s %10s %12.3f\n' "$n" "$cond" "$iter" "$t"
  echo "$n $t" >>whole.txt
done
printf '  cost ~ nodes^%s\n' "$(fit <whole.txt)"
if [ -n "$newton_bench" ] && [ -x "$newton_bench" ]; then
  printf 'the solution alone (newton_bench):\n'
  "$newton_bench" --benchmark_format=csv 2>/dev/null | tr -d '"' |
    awk -F, '/BM_NewtonPlate/ { split($1, a, "/"); printf "%s %.6f\n", a[2], $3 / 1000 }' >alone.txt
  awk '{ printf "  %6d %12.4f s\n", $1, $2 }' alone.txt
  printf '  cost ~ nodes^%s\n' "$(fit <alone.txt)"
fi
printf '(24,000 nodes is beyond the 20,000 of --large: the fit stops at 20,000)\n'
"$deckgen" scattered 100 10 0 0 20000 40000 10000 >R.INP
s=$(date +%s.%N)
"$zef" -q steady --large R
t=$(echo "$(date +%s.%N) - $s" | bc)
printf 'random network, 20,000 nodes, average degree 5: %.3f s\n' "$t"
grep 'NEWTON LINEAR SOLVER' R.OUT
awk '/ AFTER/ { print " " $0 }' R.OUT
