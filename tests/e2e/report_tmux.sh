#!/usr/bin/env bash
# Menu entry 5 in a real terminal of 25 rows by 80 columns, on a plot file
# of seven nodes: the entry screen, the prompts for the plot file (its root
# typed in lower case), the report file and the conversion, the range
# screen, the closing prompt, then RETURN back to the menu and RETURN to
# quit.  The report must equal the expected one.  Every wait is bounded;
# exit 77 means tmux is missing.
#
# usage: report_tmux.sh path/to/zef1 path/to/fixtures
set -u

zef=${1:?usage: report_tmux.sh path/to/zef1 path/to/fixtures}
fixtures=${2:?usage: report_tmux.sh path/to/zef1 path/to/fixtures}
command -v tmux >/dev/null 2>&1 || { echo "tmux not found; skipped"; exit 77; }
[ -x "$zef" ] || { echo "not an executable: $zef"; exit 1; }
zef=$(cd "$(dirname "$zef")" && pwd)/$(basename "$zef")

# shellcheck source=tmux_lib.sh
. "$(dirname "$0")/tmux_lib.sh"

cp "$fixtures/RFSEVEN.PLT" "$work/run/"
start_session

wait_until "the title screen" at 23 5 "Press RETURN to continue:"
tm send-keys -t zef Enter
wait_until "the menu" at 24 18 "Enter 1 - 8 :"
tm send-keys -t zef -l 5
tm send-keys -t zef Enter

wait_until "the plot file prompt" at 12 5 " Enter rootname of .PLT file           : "
expect "name at (3,36)" at 3 36 " Z E F - I "
expect "title at (5,21)" at 5 21 " *** Transient Plot File Reformater *** "
expect "purpose at (7,19)" at 7 19 'Reformats ".PLT" files from Transient runs'
expect "capacities at (9,19)" at 9 19 "Maximum Time Hacks = 100 Maximum Nodes= 150"
expect "frame corner at (1,1)" at 1 1 "╔"
expect "frame corner at (25,79)" at 25 79 "╝"

tm send-keys -t zef -l nosuch
tm send-keys -t zef Enter
wait_until "the open failure" at 13 5 "ERROR --> File not found... Please re-enter"
expect "plot file asked again" at 12 5 " Enter rootname of .PLT file           : "
tm send-keys -t zef -l rfseven
tm send-keys -t zef Enter

wait_until "the report file prompt" at 12 5 " Enter filename for output             : "
expect "row 13 blank" blank_from 13 2 78
tm send-keys -t zef -l REPORT.TXT
tm send-keys -t zef Enter

wait_until "the conversion question" at 12 5 " Do you want to convert from FAHR to CENT (Y/N): "
tm send-keys -t zef -l N
tm send-keys -t zef Enter

wait_until "the node pair prompt" at 17 5 "Enter node pair -->"
expect "range text at (12,5)" at 12 5 "Select nodes to be tabulated by specifying pairs of"
expect "range text at (13,5)" at 13 5 "nodes numbers. These will be a min and max inclusive."
expect "range text at (14,5)" at 14 5 "Press RETURN to start processing the data."
tm send-keys -t zef -l 5,3
tm send-keys -t zef Enter
wait_until "the min and max message" at 20 5 "ERROR --> Your min must be smaller than your max !!! "
tm send-keys -t zef -l 1,22220
tm send-keys -t zef Enter
wait_until "the message cleared" blank_from 20 2 78
tm send-keys -t zef Enter

wait_until "the closing prompt" at 22 5 "Press RETURN to continue..."
tm send-keys -t zef Enter
wait_until "the menu again" at 24 18 "Enter 1 - 8 :"
tm send-keys -t zef Enter
wait_gone
[ "$status" = 0 ] || fail "exit status $status, not 0"

[ -f "$work/run/REPORT.TXT" ] || fail "no report file"
diff "$fixtures/RFSEVEN.RPT" "$work/run/REPORT.TXT" >/dev/null || fail "report differs from RFSEVEN.RPT"

finish "report session"
