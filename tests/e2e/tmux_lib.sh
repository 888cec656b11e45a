# Shared by the terminal sessions: zef1 in a detached tmux session of 25
# rows by 80 columns on a private socket, run in a folder of its own, and
# the helpers that read the screen back.  The caller sets zef (the program)
# before sourcing; every wait is bounded.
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
# start_session: starts zef1 in the run folder.
# A tmux server that fails to start on a loaded machine is tried again.
start_session() {
    local try
    for try in 1 2 3; do
        tm -f "$work/tmux.conf" new-session -d -s zef -x 80 -y 25 bash "$work/start.sh" && break
        [ "$try" = 3 ] && { echo "tmux could not start a session"; exit 1; }
        tm kill-server >/dev/null 2>&1
        sleep 0.5
    done
    local size
    size=$(tm display-message -p -t zef '#{pane_width}x#{pane_height}' 2>/dev/null)
    [ "$size" = 80x25 ] || fail "pane is $size, not 80x25"
}
# wait_gone: waits for zef1 to end; its exit status is in $status.
wait_gone() {
    local gone=no k
    for k in $(seq 1 100); do
        if ! tm has-session -t zef >/dev/null 2>&1; then
            gone=yes
            break
        fi
        sleep 0.1
    done
    [ "$gone" = yes ] || { fail "zef1 did not end"; capture && show; }
    for k in $(seq 1 50); do
        [ -s "$work/status" ] && break
        sleep 0.1
    done
    status=$(cat "$work/status" 2>/dev/null || echo none)
}
# finish NAME: the summary line and the exit status of the script.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "$1 in tmux: all checks passed"
}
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

