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

export LC_ALL=C.UTF-8 LANG=C.UTF-8
work=$(mktemp -d "${TMPDIR:-/tmp}/zef-e2e-XXXXXX")
sock=$work/tmux.sock
tm() { tmux -S "$sock" "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/run"
printf 'set -g status off\nset -g remain-on-exit off\n' >"$work/tmux.conf"
cat >"$work/start.sh" <<EOF
#!/usr/bin/env bash
cd $(printf %q "$work/run") || exit 99
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset ZEF_CHARSET
$(printf %q "$zef")
echo \$? >$(printf %q "$work/status")
EOF

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

screen=()
capture() {
    local text
    text=$(tm capture-pane -p -t zef 2>/dev/null) || return 1
    mapfile -t screen <<<"$text"
}
# The text of row r (1-based), padded to 80 columns.
row() {
    local line=${screen[$(($1 - 1))]:-}
    printf '%-80s' "$line"
}
# True when text stands at row r from column c.
at() {
    local line
    line=$(row "$1")
    [ "${line:$(($2 - 1)):${#3}}" = "$3" ]
}
# True when row r is blank from column c1 to column c2 (default 80).
blank_from() {
    local line
    line=$(row "$1")
    line=${line:0:${3:-80}}
    [[ "${line:$(($2 - 1))}" =~ ^\ *$ ]]
}
show() {
    echo "---- screen ----"
    local r
    for r in $(seq 1 25); do printf '%2d|%s|\n' "$r" "$(row "$r")"; done
}
# Polls until the command succeeds on a fresh capture, at most 10 s; the
# session cannot go on without it.
wait_until() {
    local what=$1
    shift
    local k
    for k in $(seq 1 100); do
        if capture && "$@"; then return 0; fi
        sleep 0.1
    done
    fail "timed out waiting for $what"
    show
    echo "$failures check(s) failed"
    exit 1
}
expect() {
    local what=$1
    shift
    "$@" || fail "$what"
}

tm -f "$work/tmux.conf" new-session -d -s zef -x 80 -y 25 bash "$work/start.sh" || {
    echo "tmux could not start a session"
    exit 1
}
size=$(tm display-message -p -t zef '#{pane_width}x#{pane_height}' 2>/dev/null)
[ "$size" = 80x25 ] || fail "pane is $size, not 80x25"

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
gone=no
for k in $(seq 1 100); do
    if ! tm has-session -t zef >/dev/null 2>&1; then
        gone=yes
        break
    fi
    sleep 0.1
done
[ "$gone" = yes ] || { fail "zef1 did not end after RETURN"; capture && show; }
for k in $(seq 1 50); do
    [ -s "$work/status" ] && break
    sleep 0.1
done
status=$(cat "$work/status" 2>/dev/null || echo none)
[ "$status" = 0 ] || fail "exit status $status, not 0"
leftover=$(ls -A "$work/run")
[ -z "$leftover" ] || fail "files left in the run folder: $leftover"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "menu session in tmux: all checks passed"
