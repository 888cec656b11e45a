#!/usr/bin/env bash
# The stiff transient of the implicit method, side by side with the
# explicit run of the same deck (its CSGMIN step): a 140-node chain whose
# node time constants run from 0.5 to 500, over SPAN largest time constants
# (default 10000), 100 outputs.  Both runs are checked against a tight
# implicit reference (rtol 1E-10, atol 1E-8) at every plot time.  Then
# ngspice's .tran of the same circuit (method gear) at a range of RELTOL,
# each checked the same way at the same times, where ngspice is installed.
#   bench/stiff_transient.sh BUILD [SPAN]
set -euo pipefail
build=${1:-build}
span=${2:-10000}
zef=$(realpath "$build/src/zef1")
stiffdeck=$(realpath "$build/bench/stiffdeck")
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

command -v ngspice >/dev/null || exit 0
# ngspice's largest difference from the reference at the plot times (its
# steps land on them: breakpoints), in degrees.
spice_worst() {
  python3 - "$1" <<'PY'
import sys
ref, t, block = {}, None, []
lines = open("REF.PLT").read().split("\n")[3:]
for line in lines:
    f = line.split()
    if len(f) == 1:
        t = float(f[0]); ref[t] = {}
    elif f:
        for k in range(0, len(f), 2): ref[t][int(f[k])] = float(f[k + 1])
rows = open(sys.argv[1]).read().split("\n")
names = rows[0].split()
times = sorted(s for s in ref if s > 0)  # the start is the initial state of both
worst, seen = 0.0, 0
for row in rows[1:]:
    v = row.split()
    if not v: continue
    time = float(v[0])
    hit = [s for s in times if abs(s - time) <= 1e-9 * max(1.0, s)]
    if not hit: continue
    seen += 1
    for name, value in zip(names[1:], v[1:]):
        node = int(name[3:-1])
        worst = max(worst, abs(float(value) - 273.15 - ref[hit[0]][node]))
print("%.5f K (%d of %d plot times after the start)" % (worst, seen, len(times)))
PY
}
printf '  ngspice .tran, method gear:\n'
for tol in 1e-3 1e-4 1e-5 1e-6; do
  "$stiffdeck" "$span" spice "$tol" >SPICE.CIR
  t=$(seconds ngspice -b SPICE.CIR 2>/dev/null)
  printf '    reltol %-6s %8.3f s, %5.1f x the implicit run, largest error %s\n' "$tol" "$t" \
    "$(echo "$t / $imp" | bc -l)" "$(spice_worst SPICE.DAT)"
done
