#!/usr/bin/env bash
# Byte for byte, an old build against a new one: every deck of tests/fixtures
# and examples and a set of generated networks (25 to 150 nodes, banded and
# scattered, with and without plot blocks) through menu entry 1 (steady
# state) and menu entry 2 (transient), each run by both programs in a folder
# of its own, and every file each run leaves there, the screen bytes, the
# error stream and the exit status compared.
#
#   bench/compare_builds.sh OLD_ZEF1 NEW_ZEF1 [SOURCE_DIR] [DECKGEN]
#
# DECKGEN defaults to the new build's bench/deckgen.  ZEF_SIMD (avx512, avx2,
# sse4, portable) chooses the vector target both programs run on.  Prints one line per
# difference and a summary; exits 1 when any file differs.
set -uo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
src=$(realpath "${3:-.}")
deckgen=${4:-$(dirname "$new")/../bench/deckgen}
# shellcheck source=../tests/guard/run_entry.sh
. "$(dirname "$0")/../tests/guard/run_entry.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/zef-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/decks"

# The generated networks: nodes, then linear and radiation conductors, six
# of each per node; transient runs of 100 time units with output every 10
# and, for half of them, a plot block every 5.
generated=()
for nodes in 25 50 75 100 125 150; do
    for shape in banded scattered; do
        for plot in 0 5; do
            name=G${nodes}${shape:0:1}${plot}
            "$deckgen" "$shape" 100 10 "$plot" 0 "$nodes" $((6 * nodes)) $((6 * nodes)) >"$work/decks/$name.INP"
            generated+=("$work/decks/$name.INP")
        done
    done
done

runs=0
files=0
differ=0
for deck in "$src"/tests/fixtures/*.INP "$src"/examples/*.INP "${generated[@]}"; do
    root=$(basename "$deck" .INP)
    for entry in 1 2; do
        for side in old new; do
            run=$work/$side/$root.$entry
            mkdir -p "$run"
            cp "$src"/tests/fixtures/* "$src"/examples/* "$run"/ 2>/dev/null
            cp "$deck" "$run/"
            zef=$old
            [ "$side" = new ] && zef=$new
            run_entry "$zef" "$deck" "$entry" "$run" . 120
        done
        runs=$((runs + 1))
        a=$work/old/$root.$entry
        b=$work/new/$root.$entry
        # Every file either run left, hidden ones (screen, errors, status) too.
        while IFS= read -r f; do
            files=$((files + 1))
            if [ ! -e "$a/$f" ] || [ ! -e "$b/$f" ]; then
                echo "DIFFERS $root entry $entry: $f written by one build only"
                differ=$((differ + 1))
            elif ! cmp -s "$a/$f" "$b/$f"; then
                echo "DIFFERS $root entry $entry: $f"
                differ=$((differ + 1))
            fi
        done < <( (cd "$a" && find . -type f; cd "$b" && find . -type f) | sort -u)
    done
done
echo "compared $runs runs of $((runs / 2)) decks, $files files: $differ differ"
[ "$differ" -eq 0 ]
