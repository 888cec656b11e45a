#!/usr/bin/env bash
# Two programs on the same deck in the same folder: while the first run's
# files are open, a second run of the same deck is told which file is in use
# and asked for another deck; the first run's listing and final temperatures
# come out as a run alone gives them.
#
# usage: concurrent.sh path/to/zef1 examples-folder
set -u
zef=$(realpath "${1:?usage: concurrent.sh zef1 examples}")
examples=$(realpath "${2:?usage: concurrent.sh zef1 examples}")
work=$(mktemp -d "${TMPDIR:-/tmp}/zef-concurrent-XXXXXX")
first=
cleanup() {
    [ -n "$first" ] && kill "$first" 2>/dev/null
    exec 3>&- 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export SOURCE_DATE_EPOCH=615546330
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

mkdir "$work/alone" "$work/both"
cp "$examples/BOX.INP" "$work/alone/"
cp "$examples/BOX.INP" "$work/both/"
(cd "$work/alone" && printf '\n1\nBOX\n' | "$zef" >/dev/null 2>&1)

# The first program waits at its temperature pages, its files still open.
mkfifo "$work/answers"
(cd "$work/both" && exec "$zef" <"$work/answers" >"$work/first.screen" 2>"$work/first.err") &
first=$!
exec 3>"$work/answers"
printf '\n1\nBOX\n' >&3
for _ in $(seq 1 100); do
    grep -q "Final Steady State Temperatures" "$work/first.screen" 2>/dev/null && break
    sleep 0.1
done
grep -q "Final Steady State Temperatures" "$work/first.screen" || fail "the first run did not reach its pages"

# The second program, entry 2 on the same deck: the message, the question
# again, then the end of its input.
(cd "$work/both" && printf '\n2\nBOX\n' | "$zef" >"$work/second.screen" 2>"$work/second.err")
status=$?
[ "$status" = 3 ] || fail "the second program ended with $status, not 3"
grep -q "BOX.FIN is in use by another program (entry 2)" "$work/second.screen" ||
    fail "the second program did not name the file in use"

exec 3>&-
wait "$first"
status=$?
first=
[ "$status" = 0 ] || fail "the first program ended with $status"
for f in BOX.OUT BOX.FIN; do
    cmp -s "$work/alone/$f" "$work/both/$f" || fail "$f differs from a run alone"
done
left=$(find "$work/both" -name '*.zef1-part' | wc -l)
[ "$left" = 0 ] || fail "$left temporary files left"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "two programs on one deck: all checks passed"
