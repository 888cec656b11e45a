#!/usr/bin/env bash
# The classic contract: every deck of tests/fixtures and examples through
# menu entry 1 and menu entry 2, answered from a script, and every file the
# run leaves (listing, final temperatures, plot file), the screen bytes and
# the exit status compared with the records kept in tests/guard/expected.
#
#   guard.sh ZEF1 SOURCE_DIR            compare
#   guard.sh ZEF1 SOURCE_DIR --update   write the records anew (review the
#                                       diff: only an issue may move a byte)
set -uo pipefail
zef=$(realpath "$1")
src=$(realpath "$2")
mode=${3:-compare}
expected=$src/tests/guard/expected
# shellcheck source=run_entry.sh
. "$(dirname "$0")/run_entry.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/zef-guard-XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
checked=0
[ "$mode" = --update ] && rm -rf "$expected" && mkdir -p "$expected"
for deck in "$src"/tests/fixtures/*.INP "$src"/examples/*.INP; do
    root=$(basename "$deck" .INP)
    for entry in 1 2; do
        run=$work/$root.$entry
        mkdir -p "$run"
        cp "$src"/tests/fixtures/* "$run"/
        cp "$src"/examples/* "$run"/
        run_entry "$zef" "$deck" "$entry" "$run" "" 60
        case_dir=$expected/$root.$entry
        if [ "$mode" = --update ]; then
            mkdir -p "$case_dir"
            for f in "$root.OUT" "$root.FIN" "$root.PLT" screen stderr status; do
                [ -e "$run/$f" ] && cp "$run/$f" "$case_dir/$f"
            done
            continue
        fi
        for f in "$root.OUT" "$root.FIN" "$root.PLT" screen stderr status; do
            checked=$((checked + 1))
            if [ -e "$case_dir/$f" ] && [ ! -e "$run/$f" ]; then
                echo "FAIL $root entry $entry: $f not written"; failures=$((failures + 1))
            elif [ ! -e "$case_dir/$f" ] && [ -e "$run/$f" ]; then
                echo "FAIL $root entry $entry: $f written, not expected"; failures=$((failures + 1))
            elif [ -e "$run/$f" ] && ! cmp -s "$case_dir/$f" "$run/$f"; then
                echo "FAIL $root entry $entry: $f differs"; failures=$((failures + 1))
            fi
        done
    done
done
if [ "$mode" = --update ]; then
    echo "guard records written to $expected"
    exit 0
fi
if [ "$failures" -ne 0 ]; then
    echo "$failures of $checked files differ from the guard records"
    exit 1
fi
echo "guard: $checked files as recorded"
