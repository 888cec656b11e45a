#!/usr/bin/env bash
# The layering of the source: a file of a layer may include headers of its
# own layer and of the layers it is built on, never of a layer above.  The
# program's entry point (src/main/main.cpp) stands above every layer.
#
# With the list of test sources that the build writes (test_layers.txt: a
# source under tests/ and the libraries its test links, a line each), a
# test file may include headers of the layers of those libraries and of the
# layers below them only.  The headers of tests/ it includes count with
# everything they include in turn.
#
# usage: layers.sh SOURCE_DIR [TEST_LAYERS]
set -u
root=${1:?usage: layers.sh SOURCE_DIR [TEST_LAYERS]}
src=$root/src
tests=$root/tests
manifest=${2:-}

declare -A below=(
    [fortio]=""
    [console]="fortio"
    [model]="console fortio"
    [input]="model console fortio"
    [solver]="model console fortio"
    [output]="solver model console fortio"
    [post]="input model console fortio"
    [board]="input model console fortio"
    [export]="model console fortio"
    [extended]="input solver output model console fortio"
    [engine]="extended export post board input solver output model console fortio"
    [fit]="engine extended export post board input solver output model console fortio"
    [main]="engine extended export post board input solver output model console fortio"
    [cli]="fit main engine extended export post board input solver output model console fortio"
)

failures=0
for dir in "$src"/*/; do
    layer=$(basename "$dir")
    if [ -z "${below[$layer]+set}" ]; then
        echo "FAIL: src/$layer is not a known layer (add it to tests/layers.sh)"
        failures=$((failures + 1))
        continue
    fi
    for file in "$dir"*.h "$dir"*.cpp; do
        [ -e "$file" ] || continue
        [ "$file" = "$src/main/main.cpp" ] && continue
        while IFS= read -r used; do
            [ "$used" = "$layer" ] && continue
            case " ${below[$layer]} " in
                *" $used "*) ;;
                *)
                    echo "FAIL: ${file#"$src"/} includes a header of $used, which is not below $layer"
                    failures=$((failures + 1))
                    ;;
            esac
        done < <(sed -n 's|^#include "\([a-z]*\)/.*|\1|p' "$file" | sort -u)
    done
done
# The layers of src/ that a file of tests/ includes, directly or through the
# headers of tests/ it includes; each file is looked at once.
declare -A seen=()
test_layers() {
    local file=$1 used
    [ -n "${seen[$file]+set}" ] && return
    seen[$file]=1
    while IFS= read -r used; do
        if [ -e "$tests/$used" ]; then
            test_layers "$tests/$used"
        elif [ -e "$src/$used" ]; then
            echo "${used%%/*}"
        fi
    done < <(sed -n 's|^#include "\([a-z_]*/[^"]*\)".*|\1|p' "$file")
}

if [ -n "$manifest" ]; then
    if [ ! -s "$manifest" ]; then
        echo "FAIL: no test sources listed in $manifest"
        failures=$((failures + 1))
    fi
    while read -r source libs; do
        [ -n "$source" ] || continue
        allowed=""
        for lib in $libs; do
            layer=${lib#zef_}
            if [ -z "${below[$layer]+set}" ]; then
                echo "FAIL: tests/$source links $lib, which is not a known layer"
                failures=$((failures + 1))
                continue
            fi
            allowed="$allowed $layer ${below[$layer]}"
        done
        seen=()
        while IFS= read -r used; do
            case " $allowed " in
                *" $used "*) ;;
                *)
                    echo "FAIL: tests/$source includes a header of $used, which is not $libs nor below it"
                    failures=$((failures + 1))
                    ;;
            esac
        done < <(test_layers "$tests/$source" | sort -u)
    done < "$manifest"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures include(s) across the layers"
    exit 1
fi
if [ -n "$manifest" ]; then
    echo "layers: every include goes downward, and every test includes only what it links"
else
    echo "layers: every include goes downward"
fi
