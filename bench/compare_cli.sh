#!/usr/bin/env bash
# Byte for byte, the command line of an old build against a new one: every
# deck of tests/fixtures and examples through zef1 steady and zef1
# transient (classic and extended, quiet and not, with --init where the
# deck asks for it), each run by both programs in a folder of its own, and
# every file left there, the standard output, the error stream and the
# exit status compared.
#   bench/compare_cli.sh OLD_ZEF1 NEW_ZEF1 [SOURCE_DIR]
set -uo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
src=$(realpath "${3:-.}")
export SOURCE_DATE_EPOCH=615546330 LC_ALL=C LANG=C
work=$(mktemp -d "${TMPDIR:-/tmp}/zef-compare-cli-XXXXXX")
trap 'rm -rf "$work"' EXIT
ways=("steady" "transient" "steady --solver newton" "transient --method implicit" "-q steady"
      "-q transient")
runs=0
failures=0
for deck in "$src"/tests/fixtures/*.INP "$src"/examples/*.INP; do
    root=$(basename "$deck" .INP)
    for way in "${ways[@]}"; do
        for build in old new; do
            dir=$work/$build
            rm -rf "$dir" && mkdir -p "$dir"
            cp "$src"/tests/fixtures/* "$src"/examples/* "$dir"/
            zef=$old
            [ "$build" = new ] && zef=$new
            # shellcheck disable=SC2086
            (cd "$dir" && "$zef" $way "$root" >stdout 2>stderr </dev/null
             status=$?
             if [ "$status" = 64 ] && grep -q -- --init stderr; then
                 "$zef" $way "$root" --init START.TMP >stdout 2>stderr </dev/null
                 status=$?
             fi
             echo "$status" >status)
        done
        runs=$((runs + 1))
        if ! diff -r "$work/old" "$work/new" >/dev/null; then
            echo "DIFFERS: $root, zef1 $way"
            diff -r "$work/old" "$work/new" | head -5
            failures=$((failures + 1))
        fi
    done
done
if [ "$failures" -ne 0 ]; then
    echo "$failures of $runs runs differ"
    exit 1
fi
echo "compare_cli: $runs runs alike (files, standard output, error stream, exit status)"
