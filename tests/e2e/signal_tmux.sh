#!/usr/bin/env bash
# Signals at a question, in a real terminal of 25 rows by 80 columns: the
# program stops with status 128 + the signal, the display attribute is
# reset and the cursor stands below the screen's rows, so the shell's next
# line is plain text; an earlier deck that the abandoned board
# questionnaire would have replaced is exactly as it was, and no temporary
# file is left.  Exit 77 means tmux is missing.
#
# usage: signal_tmux.sh path/to/zef1
set -u

zef=${1:?usage: signal_tmux.sh path/to/zef1}
command -v tmux >/dev/null 2>&1 || { echo "tmux not found; skipped"; exit 77; }
[ -x "$zef" ] || { echo "not an executable: $zef"; exit 1; }
zef=$(cd "$(dirname "$zef")" && pwd)/$(basename "$zef")

# shellcheck source=tmux_lib.sh
. "$(dirname "$0")/tmux_lib.sh"

# The pane stays after zef1 ends: the shell writes a marker line and waits.
cat >"$work/start.sh" <<EOS
#!/usr/bin/env bash
cd $(printf %q "$work/run") || exit 99
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset ZEF_CHARSET
echo \$\$ >$(printf %q "$work/shell.pid")
$(printf %q "$zef")
echo \$? >$(printf %q "$work/status")
echo AFTER-ZEF1
sleep 30
EOS

answer() {
    [ -z "$1" ] || tm send-keys -t zef -l "$1"
    tm send-keys -t zef Enter
}
ask() {
    wait_until "$1" at "$2" "$3" "$4"
    answer "$5"
}
wait_status() {
    local k
    for k in $(seq 1 100); do
        [ -s "$work/status" ] && break
        sleep 0.1
    done
    status=$(cat "$work/status" 2>/dev/null || echo none)
}
has_marker() { printf '%s\n' "${screen[@]}" | grep -q AFTER-ZEF1; }
# The marker line is on the screen with no attribute and the cursor below it.
check_clean() {
    local what=$1 text line
    wait_until "$what: the shell's line" has_marker
    text=$(tm capture-pane -e -p -t zef)
    line=$(printf '%s\n' "$text" | grep AFTER-ZEF1)
    expect "$what: the shell's line is plain text (got $(printf %q "$line"))" [ "$line" = AFTER-ZEF1 ]
    local row
    row=$(printf '%s\n' "$text" | grep -n AFTER-ZEF1 | cut -d: -f1)
    expect "$what: the shell's line is the last row of the pane ($row)" [ "$row" -ge 24 ]
}
restart() {
    tm kill-server >/dev/null 2>&1
    rm -f "$work/status"
    start_session
}

# Ctrl-C at the deck name of entry 1, while the menu's bold is on.
start_session
ask "the title screen" 23 5 "Press RETURN to continue:" ""
ask "the menu" 24 18 "Enter 1 - 8 :" 1
wait_until "the deck name" at 5 5 "Enter root-name of the INPUT file:"
tm send-keys -t zef C-c
wait_status
expect "Ctrl-C at the deck name ends with 130 (got $status)" [ "$status" = 130 ]
check_clean "Ctrl-C at the deck name"

# The board questionnaire abandoned by Ctrl-C, and by SIGTERM, halfway:
# the deck it would have replaced stays as it was.
printf 'EARLIER DECK\n' >"$work/run/tmx.INP"
for sig in INT TERM; do
    restart
    ask "the title screen" 23 5 "Press RETURN to continue:" ""
    ask "the menu" 24 18 "Enter 1 - 8 :" 3
    ask "the introduction" 23 3 "Press ENTER to continue" ""
    ask "the deck name" 22 5 "What will be the name of this file?" tmx
    ask "the board name" 22 5 " What is the NAME of this board ?" "HALF BOARD"
    wait_until "the width" at 21 5 " What is the HORIZONAL DIMENSION"
    if [ "$sig" = INT ]; then
        tm send-keys -t zef C-c
        want=130
    else
        pkill -TERM -P "$(cat "$work/shell.pid")" -x zef1 || fail "no zef1 to send SIGTERM to"
        want=143
    fi
    wait_status
    expect "SIG$sig in the questionnaire ends with $want (got $status)" [ "$status" = "$want" ]
    check_clean "SIG$sig in the questionnaire"
    expect "SIG$sig: the earlier deck is as it was" [ "$(cat "$work/run/tmx.INP")" = "EARLIER DECK" ]
    left=$(find "$work/run" -name '*.zef1-part' | wc -l)
    expect "SIG$sig: no temporary file is left ($left)" [ "$left" = 0 ]
done

finish "signals"
