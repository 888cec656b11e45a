#!/usr/bin/env bash
# The title screen and the menu in a real terminal of 25 rows by 80 columns:
# zef1 runs in a detached tmux session on a private socket, in a folder of
# its own; the screen is read back with capture-pane and checked at the
# rows and columns the program draws to.  An illegal answer is tried, then
# RETURN quits.  Every wait is bounded; exit 77 means tmux is missing.
#
# usage: menu_tmux.sh path/to/zef1
set -u

zef=${1:?usage: menu_tmux.sh path/to/zef1}
command -v tmux >/dev/null 2>&1 || { echo "tmux not found; skipped"; exit 77; }
[ -x "$zef" ] || { echo "not an executable: $zef"; exit 1; }
zef=$(cd "$(dirname "$zef")" && pwd)/$(basename "$zef")

# shellcheck source=tmux_lib.sh
. "$(dirname "$0")/tmux_lib.sh"

start_session

# The title and program limits screen.
if wait_until "the title screen" at 23 5 "Press RETURN to continue:"; then
    expect "title at (3,36)" at 3 36 " Z E F - I "
    expect "version at (5,20)" at 5 20 " ZEFIRAX I  v1.40"
    expect "limits heading at (10,27)" at 10 27 "<<<<< PROGRAM LIMITS >>>>>"
    while IFS='|' read -r r text; do
        expect "row $r: $text" at "$r" 27 "$text"
    done <<'LIMITS'
12|Nodes                = 150
13|Heaters              =  25
14|Radiation Conductors = 900
15|Linear Conductors    = 900
16|Flow Conductors      =  25
17|Variable Conductors  =  50
18|Property Arrays      =  25
19|Flux Tables          = 150
20|Electrical Powers    = 100
LIMITS
    expect "top left corner" at 1 1 "╔"
    expect "top right corner at column 79" at 1 79 "╗"
    expect "bottom left corner" at 25 1 "╚"
    expect "bottom right corner at column 79" at 25 79 "╝"
    expect "top edge" at 1 2 "$(printf '═%.0s' $(seq 1 77))"
    expect "bottom edge" at 25 2 "$(printf '═%.0s' $(seq 1 77))"
    for r in 2 12 24; do
        expect "left edge on row $r" at "$r" 1 "║"
        expect "right edge on row $r" at "$r" 79 "║"
    done
    for r in 1 13 25; do expect "column 80 of row $r is empty" blank_from "$r" 80; done
fi

# The selection menu.
tm send-keys -t zef Enter
# The cursor waits in the answer field, row 24 column 38 (tmux counts from 0).
cursor_in_field() { [ "$(tm display-message -p -t zef '#{cursor_y},#{cursor_x}')" = 23,37 ]; }
menu_ready() { at 24 18 "Enter 1 - 8 :" && cursor_in_field; }
if wait_until "the menu, cursor in the answer field" menu_ready; then
    expect "SELECTIONS at (5,33)" at 5 33 "SELECTIONS"
    expect "menu title at (3,33)" at 3 33 " Z E F - 1 "
    while IFS='|' read -r r text; do
        expect "row $r: $text" at "$r" 18 "$text"
    done <<'MENU'
8|1.)  Steady State Analyzer
10|2.)  Transient Analyzer
12|3.)  Circuit Board Model Builder
14|4.)  Steady State Parametric Report Tabulator
16|5.)  Transient Plot File Report Tabulator
18|6.)  Plot File Translator (for IMPORT to spreadsheets)
20|7.)  DOS directory command
22|8.)  Quit (Or Press RETURN)
MENU
    expect "the limits screen is gone" blank_from 23 2 78
fi

# An illegal answer: the message on row 23, the answer field blank again.
tm send-keys -t zef -l 9
tm send-keys -t zef Enter
# Inside the frame: row 24 is blank from column 38 to the right edge.
field_cleared() { at 23 23 "ERROR --> ILLEGAL INPUT" && blank_from 24 38 78 && cursor_in_field; }
if wait_until "the illegal input message" field_cleared; then
    expect "prompt still on row 24" at 24 18 "Enter 1 - 8 :"
    expect "right edge on row 24" at 24 79 "║"
    expect "row 23 left of the message" blank_from 23 2 22
fi

# RETURN alone quits.
tm send-keys -t zef Enter
wait_gone
[ "$status" = 0 ] || fail "exit status $status, not 0"
leftover=$(ls -A "$work/run")
[ -z "$leftover" ] || fail "files left in the run folder: $leftover"

finish "menu session"
