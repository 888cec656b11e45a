#!/usr/bin/env bash
# Menu entry 2 in a real terminal of 25 rows by 80 columns, on the example
# deck (two orbits, heater, heat table, switched power, plot file): the
# transient header with the orbit and both times, the final temperatures of
# the last orbit, then RETURN back to the menu and RETURN to quit.  Every
# wait is bounded; exit 77 means tmux is missing.
#
# usage: transient_tmux.sh path/to/zef1 path/to/examples
set -u

zef=${1:?usage: transient_tmux.sh path/to/zef1 path/to/examples}
examples=${2:?usage: transient_tmux.sh path/to/zef1 path/to/examples}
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
tm send-keys -t zef -l 2
tm send-keys -t zef Enter
wait_until "the deck prompt" at 5 5 "Enter root-name of the INPUT file:"
tm send-keys -t zef -l BOX
tm send-keys -t zef Enter

wait_until "the final temperatures" at 10 26 "Final Transient Temperatures"
expect "header at (3,27)" at 3 27 "*** Transient Analysis ***"
expect "orbit label at (6,31)" at 6 31 "Orbit/Cycle:"
expect "last orbit at (6,44)" at 6 44 "   2"
expect "orbit time label at (8,7)" at 8 7 "Time into orbit/cycle:"
expect "problem time label at (8,43)" at 8 43 "Absolute problem time:"
expect "orbit time at (8,30)" at 8 30 " 0.540E+04"
expect "problem time at (8,66)" at 8 66 " 0.108E+05"
expect "rule on row 11" at 11 2 "$(printf -- '-%.0s' $(seq 1 78))"
expect "prompt at (24,2)" at 24 2 "Press RETURN to continue:"
first_page=$(row 12)

tm send-keys -t zef Enter
wait_until "the menu again" at 24 18 "Enter 1 - 8 :"
tm send-keys -t zef Enter
wait_gone
[ "$status" = 0 ] || fail "exit status $status, not 0"

# Row 12 shows the final temperatures as the file holds them, five pairs a
# line, without the first column (carriage control).
fin=$(head -1 "$work/run/BOX.FIN")
[ -n "$fin" ] || fail "no final temperatures file"
read -r -a screen_words <<<"$first_page"
read -r -a fin_words <<<"$fin"
[ "${screen_words[*]:0:4}" = "${fin_words[*]:0:4}" ] ||
    fail "row 12 [$first_page] does not show the final temperatures [$fin]"
grep -q "<<<<< END OF JOB >>>>>" "$work/run/BOX.OUT" || fail "no end of job in the listing"
grep -q "FINAL  HEATER SUMMARY" "$work/run/BOX.OUT" || fail "no heater summary in the listing"
[ -s "$work/run/BOX.PLT" ] || fail "no plot file"

finish "transient session"
