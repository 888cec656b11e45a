#!/usr/bin/env bash
# The engine installed into a prefix, and a project of its own configured
# against that prefix with find_package(zef1), built (by the compiler and
# with the flags of the build installed) and run on a deck.
#   consumer.sh BUILD_DIR SOURCE_DIR [COMPILER [FLAGS]]
set -euo pipefail
build=$(realpath "$1")
src=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/zef-consumer-XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/include/zef1/engine.h"
cmake -S "$src/tests/engine/consumer" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DCMAKE_BUILD_TYPE=Release ${3:+-DCMAKE_CXX_COMPILER="$3"} -DCMAKE_CXX_FLAGS="${4:-}" \
      -DCMAKE_EXE_LINKER_FLAGS="${4:-}" >/dev/null
cmake --build "$work/build" -j 4 >/dev/null
out=$("$work/build/consumer" "$src/tests/fixtures/SSLIN.INP")
echo "$out"
[[ $out == "node 10 at "* ]]
