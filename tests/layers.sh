#!/usr/bin/env bash
# The layering of the source: a file of a layer may include headers of its
# own layer and of the layers it is built on, never of a layer above.  The
# program's entry point (src/main/main.cpp) stands above every layer.
#
# usage: layers.sh SOURCE_DIR
set -u
src=${1:?usage: layers.sh SOURCE_DIR}/src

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
    [main]="post board input solver output model console fortio"
    [cli]="main extended export post board input solver output model console fortio"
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
if [ "$failures" -ne 0 ]; then
    echo "$failures include(s) across the layers"
    exit 1
fi
echo "layers: every include goes downward"
