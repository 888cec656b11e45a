#!/usr/bin/env bash
# Menu entry 1 in a real terminal of 25 rows by 80 columns, on the example
# deck: the root name typed in lower case, the steady-state header with the
# iteration count and the largest change, the first page of final
# temperatures (the listing's temperature lines without their carriage
# control column), then RETURN through the heat balance back to the menu,
# and RETURN to quit.  Every wait is bounded; exit 77 means tmux is missing.
#
# usage: steady_tmux.sh path/to/zef1 path/to/examples
set -u

zef=${1:?usage: steady_tmux.sh path/to/zef1 path/to/examples}
examples=${2:?usage: steady_tmux.sh path/to/zef1 path/to/examples}
command -v tmux >/dev/null 2>&1 || { echo "tmux not found; skipped"; exit 77; }
[ -x "$zef" ] || { echo "not an executable: $zef"; exit 1; }
zef=$(cd "$(dirname "$zef")" && pwd)/$(basename "$zef")

# shellcheck source=tmux_lib.sh
. "$(dirname "$0")/tmux_lib.sh"

cp "$examples/BOX.INP" "$work/run/"
start_session

wait_until "the title screen" at 23 5 "Press RETURN to continue:"
tm send-keys -t zef Enter
wait_until "the menu" at 24 18 "Enter 1 - 8 :"
tm send-keys -t zef -l 1
tm send-keys -t zef Enter
wait_until "the deck prompt" at 5 5 "Enter root-name of the INPUT file:"
tm send-keys -t zef -l box
tm send-keys -t zef Enter

wait_until "the final temperatures" at 10 25 "Final Steady State Temperatures"
expect "header at (5,24)" at 5 24 "*** STEADY STATE ANALYSIS ***"
expect "iteration label at (8,8)" at 8 8 "Iteration: -->"
expect "difference label at (8,31)" at 8 31 "Maximum Temperature Difference: -->"
iterations=$(row 8)
iterations=${iterations:23:4}
[[ "$iterations" =~ ^\ *[0-9]+$ ]] || fail "no iteration count in columns 24-27: [$iterations]"
change=$(row 8)
change=${change:66:10}
[[ "$change" =~ ^\ *-?0?\.[0-9]{3}E[-+][0-9]{2}$ ]] || fail "no E10.3 change in columns 67-76: [$change]"
expect "rule on row 11" at 11 2 "$(printf -- '-%.0s' $(seq 1 78))"
expect "prompt at (24,2)" at 24 2 "Press RETURN to continue:"
first_page=$(row 12)

tm send-keys -t zef Enter
wait_until "the menu again" at 24 18 "Enter 1 - 8 :"
tm send-keys -t zef Enter
wait_gone
[ "$status" = 0 ] || fail "exit status $status, not 0"

# The screen shows the listing's first temperature line but its first column.
listed=$(grep -A3 "STEADY STATE TEMPERATURES" "$work/run/box.OUT" | sed -n 4p)
[ "$(printf '%-80s' "${listed:1}")" = "$first_page" ] ||
    fail "row 12 [$first_page] is not the listing's line [${listed:1}]"
grep -q "AFTER$(printf '%4d' "${iterations// /}") ITERATIONS" "$work/run/box.OUT" ||
    fail "listing does not report $iterations iterations"
grep -q "LARGEST ENERGY INBALANCE IS" "$work/run/box.OUT" || fail "no heat balance in the listing"
[ -s "$work/run/box.FIN" ] || fail "no final temperatures file"

finish "steady-state session"
