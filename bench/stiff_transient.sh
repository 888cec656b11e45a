#!/usr/bin/env bash
# The stiff transient of the implicit method, side by side with the
# explicit run of the same deck (its CSGMIN step): a 140-node chain whose
# node time constants run from 0.5 to 500, over SPAN largest time constants
# (default 10000), 100 outputs.  Both runs are checked against a tight
# implicit reference (rtol 1E-10, atol 1E-8) at every plot time.
#   bench/stiff_transient.sh BUILD [SPAN]
set -euo pipefail
build=${1:-build}
span=${2:-10000}
zef=$(realpath "$build/src/zef1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/stiffdeck" "$span" >"$dir/REF.INP"
for r in IMP EXP; do cp "$dir/REF.INP" "$dir/$r.INP"; done
cd "$dir"
"$zef" -q transient --method implicit --rtol 1E-10 --atol 1E-8 REF
seconds() { local s; s=$(date +%s.%N); "$@" >/dev/null; echo "$(date +%s.%N) - $s" | bc; }
imp=$(seconds "$zef" transient --method implicit --rtol 1E-6 --atol 1E-5 IMP)
exp=$(seconds "$zef" transient EXP)
# The largest difference from the reference over every plot block.
worst() {
  paste <(tail -n +4 "$1.PLT") <(tail -n +4 REF.PLT) | awk '
    { n = NF / 2; for (i = 2; i <= n; i += 2) { d = $i - $(i + n); if (d < 0) d = -d; if (d > w) w = d } }
    END { printf "%.5f", w }'
}
printf 'stiff transient, %s largest time constants, 140 nodes\n' "$span"
printf '  implicit (rtol 1E-6, atol 1E-5): %8.3f s, %s, largest error %s K\n' "$imp" \
  "$(grep -o '[0-9]* STEPS' IMP.OUT | tr A-Z a-z)" "$(worst IMP)"
printf '  explicit (CSGMIN step):          %8.3f s, largest error %s K\n' "$exp" "$(worst EXP)"
printf '  explicit / implicit:             %8.1f x\n' "$(echo "$exp / $imp" | bc -l)"
