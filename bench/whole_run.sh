#!/usr/bin/env bash
# A whole steady-state run of a generated 150-node deck from the command
# line: elapsed time and peak memory.  Usage: bench/whole_run.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for shape in banded scattered; do
  "$build"/bench/deckgen "$shape" > "$work/NET.INP"
  (cd "$work" && printf '\n1\nNET\n\n\n\n\n\n\n\n' |
     /usr/bin/time -f "$shape: %e s elapsed, %M KB peak memory" "$OLDPWD/$build/src/zef1" > /dev/null)
  grep "AFTER" "$work/NET.OUT"
done
