#!/usr/bin/env bash
# The implicit transient at its default tolerances against the explicit run
# on two networks, each checked against a tight implicit reference (rtol
# 1E-11, atol 1E-10) at every plot time:
# - a random network of the kind spacecraft models are (build/bench/satdeck:
#   140 nodes, 800 conductors, six boundaries, twelve small capacitances,
#   fourteen no-mass nodes, a cyclic heat table, a power pulsed every 100 s,
#   5,000 s);
# - a radiating plate of 5,000 nodes with 100 powers pulsed out of phase
#   (build/bench/platedeck pulsed 5000 50 100, over 20 s: 200 switchings).
# Whole runs, the median of RUNS (default 5), with the integrator's steps,
# factorisations, Jacobian evaluations and restarts.  The reference may
# come from another build (REFERENCE_BUILD, default BUILD), so that a change
# of the integrator is checked against a reference it did not make.
#   bench/implicit_transient.sh BUILD [RUNS] [REFERENCE_BUILD]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
zef=$(realpath "$build/src/zef1")
ref=$(realpath "${3:-$build}/src/zef1")
bench=$(realpath "$build/bench")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

median() {
    local times=()
    for _ in $(seq 1 "$runs"); do
        local s
        s=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        times+=("$(echo "$(date +%s.%N) - $s" | bc)")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
# The largest difference between two plot files over every block.
worst() {
    /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
def blocks(path):
    out = []
    for line in open(path).read().split('\n')[3:]:
        line = line.rstrip()
        if not line:
            continue
        if len(line) <= 12:
            out.append({})
            continue
        for i in range(1, len(line), 15):
            out[-1][int(line[i:i + 5])] = float(line[i + 5:i + 15])
    return out
worst = 0.0
for a, b in zip(blocks(sys.argv[1]), blocks(sys.argv[2])):
    for node, t in a.items():
        worst = max(worst, abs(t - b[node]))
print('%.5f' % worst)
PY
}
counts() {
    awk '/IMPLICIT INTEGRATION: +[0-9]+ STEPS/ { s = $3 }
         /FACTORISATIONS/ { gsub(",", ""); f = $2; j = $4; r = $6 }
         END { printf "%s steps, %s factorisations, %s Jacobians, %s restarts", s, f, j, r }' "$1"
}
compare() {
    local name=$1 large=$2
    for r in REF IMP EXP; do cp "$name.INP" "$r.INP"; done
    "$ref" -q transient $large --method implicit --rtol 1E-11 --atol 1E-10 REF
    local imp exp
    imp=$(median "$zef" transient $large --method implicit IMP)
    exp=$(median "$zef" transient $large EXP)
    printf '  implicit (defaults): %8.3f s, %s, largest error %s K, %s\n' "$imp" "$(counts IMP.OUT)" \
        "$(worst IMP.PLT REF.PLT)" "$(grep -o 'CHOSEN FROM THE PATTERN, *[0-9.]*% FULL' IMP.OUT | tr -s ' ' | tr A-Z a-z)"
    printf '  explicit (CSGMIN):   %8.3f s, largest error %s K\n' "$exp" "$(worst EXP.PLT REF.PLT)"
    printf '  explicit / implicit: %8.2f x\n' "$(echo "$exp / $imp" | bc -l)"
}

"$bench/satdeck" 1 100 100 >SAT.INP
echo "random 140-node network, 5,000 s, a printout and a plot every 100 s:"
compare SAT ""
# The plate's deck over 20 s, plotted every 10 s (its output interval).
"$bench/platedeck" pulsed 5000 50 100 | sed '4s/^       0.0     100.0/       0.0      20.0/; 5s/^       0.0/      10.0/' >PLATE.INP
echo "radiating plate of 5,000 nodes, 100 pulsed powers, 20 s:"
compare PLATE --large
