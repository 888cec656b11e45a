#!/usr/bin/env bash
# Whole runs of generated 150-node decks from the command line: elapsed time
# and peak memory of steady-state runs on a banded and a scattered network,
# and of a transient run of 100,000 steps with a printout and a plot block
# every 100 steps (and the same run with no output but the first and last).
# Usage: bench/whole_run.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zef=$(cd "$build/src" && pwd)/zef1
timed() {  # timed LABEL ENTRY
  (cd "$work" && printf '\n%s\nNET\n\n\n\n\n\n\n\n' "$2" |
     /usr/bin/time -f "$1: %e s elapsed, %M KB peak memory" "$zef" > /dev/null)
}
for shape in banded scattered; do
  "$build"/bench/deckgen "$shape" > "$work/NET.INP"
  timed "steady state, $shape" 1
  grep "AFTER" "$work/NET.OUT"
done
"$build"/bench/deckgen banded 100000 100 100 1.0 > "$work/NET.INP"
timed "transient, 100000 steps, output every 100 steps" 2
echo "listing $(wc -c < "$work/NET.OUT") bytes, plot file $(wc -c < "$work/NET.PLT") bytes"
"$build"/bench/deckgen banded 100000 100000 0 1.0 > "$work/NET.INP"
timed "transient, 100000 steps, no output between" 2
