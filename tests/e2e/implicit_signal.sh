#!/usr/bin/env bash
# A signal stops an implicit transient run inside the integrator: with a
# largest step that would keep it busy for hours, SIGINT, SIGTERM and
# SIGHUP each end it within a second with status 128 + the signal's
# number; the final temperatures and plot file of the earlier run stay as
# they were, no partial file is left, and the listing says where it stopped.
#
# usage: implicit_signal.sh path/to/zef1 examples-folder
set -u
zef=$(realpath "${1:?usage: implicit_signal.sh zef1 examples}")
examples=$(realpath "${2:?usage: implicit_signal.sh zef1 examples}")
work=$(mktemp -d "${TMPDIR:-/tmp}/zef-implicit-signal-XXXXXX")
run=
cleanup() {
    [ -n "$run" ] && kill -KILL "$run" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for sig in INT TERM HUP; do
    dir="$work/$sig"
    mkdir "$dir"
    cp "$examples/BOX.INP" "$dir/"
    (cd "$dir" && "$zef" -q transient --method implicit BOX >/dev/null 2>&1) || fail "$sig: the first run failed"
    before=$(cd "$dir" && md5sum BOX.FIN BOX.PLT)
    # The signal is not ignored in the background job (bash would have it
    # ignore SIGINT): the program's own handler is what is tested.
    (cd "$dir" && trap - INT && exec "$zef" -q transient --method implicit --max-step 0.0000001 BOX \
        >"$dir/screen" 2>"$dir/err" </dev/null) &
    run=$!
    sleep 0.5
    kill -"$sig" "$run"
    sent=$(date +%s%N)
    for _ in $(seq 1 30); do
        kill -0 "$run" 2>/dev/null || break
        sleep 0.05
    done
    waited=$((($(date +%s%N) - sent) / 1000000))
    if kill -0 "$run" 2>/dev/null; then
        fail "$sig: still running ${waited} ms after the signal"
        kill -KILL "$run"
    fi
    wait "$run"
    status=$?
    run=
    want=$((128 + $(kill -l "$sig")))
    [ "$status" = "$want" ] || fail "$sig: status $status, not $want"
    [ "$waited" -le 1000 ] || fail "$sig: stopped only after ${waited} ms"
    after=$(cd "$dir" && md5sum BOX.FIN BOX.PLT)
    [ "$before" = "$after" ] || fail "$sig: the earlier final temperatures or plot file changed"
    ls -A "$dir" | grep -q 'zef1-part' && fail "$sig: a partial file was left"
    [ -s "$dir/BOX.OUT" ] || fail "$sig: the listing is empty"
    grep -q "stopped by" "$dir/err" || fail "$sig: nothing said on standard error"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "signals in the implicit run: all checks passed"
