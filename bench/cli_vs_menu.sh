#!/usr/bin/env bash
# The same steady-state run of a generated 150-node deck through the menu
# (answers on standard input, screen to /dev/null) and through the command
# line (zef1 steady), side by side: ROUNDS alternating pairs of runs, the
# median elapsed time of each, and the command line's difference in percent.
# The files of the two runs are compared too: they must be the same.
# Usage: bench/cli_vs_menu.sh BUILD_DIR [ROUNDS] [banded|scattered]
set -euo pipefail
build=${1:-build}
rounds=${2:-15}
shape=${3:-banded}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zef=$(cd "$build/src" && pwd)/zef1
export SOURCE_DATE_EPOCH=615546330
mkdir -p "$work/menu" "$work/cli"
"$build"/bench/deckgen "$shape" > "$work/menu/NET.INP"
cp "$work/menu/NET.INP" "$work/cli/NET.INP"

now() { date +%s.%N; }
menu_times=()
cli_times=()
for ((r = 0; r < rounds; r++)); do
  t0=$(now)
  (cd "$work/menu" && printf '\n1\nNET\n\n\n\n\n\n\n\n' | "$zef" > /dev/null)
  t1=$(now)
  (cd "$work/cli" && "$zef" -q steady NET)
  t2=$(now)
  menu_times+=("$(echo "$t1 - $t0" | bc -l)")
  cli_times+=("$(echo "$t2 - $t1" | bc -l)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
m=$(median "${menu_times[@]}")
c=$(median "${cli_times[@]}")
grep "AFTER" "$work/cli/NET.OUT"
for f in NET.OUT NET.FIN; do
  cmp -s "$work/menu/$f" "$work/cli/$f" || { echo "$f differs between the menu and the command line"; exit 1; }
done
printf 'steady state, 150 nodes (%s), median of %d runs: menu %.4f s, command line %.4f s, difference %+.1f %%\n' \
  "$shape" "$rounds" "$m" "$c" "$(echo "($c - $m) / $m * 100" | bc -l)"
