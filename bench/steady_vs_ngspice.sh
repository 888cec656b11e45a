#!/usr/bin/env bash
# A whole steady-state run of a generated 140-node network (400 linear and
# 400 radiation conductors, every third node without mass, banded) by
# zef1 steady, side by side with ngspice's operating point of the same
# network: whole processes in turn, medians of RUNS pairs (default 41).
# The files are written in a new folder under PARENT (default TMPDIR or
# /tmp); under /dev/shm the disk's share of zef1's time is left out.
#   bench/steady_vs_ngspice.sh BUILD [RUNS [PARENT]]
# ZEF_SIMD=avx512|avx2|sse4|portable runs zef1 on that vector target.
set -euo pipefail
build=${1:-build}
runs=${2:-41}
command -v ngspice >/dev/null || { echo "ngspice not found"; exit 1; }
zef=$(realpath "$build/src/zef1")
dir=$(mktemp -d "${3:-${TMPDIR:-/tmp}}/zef-vs-spice-XXXXXX")
trap 'rm -rf "$dir"' EXIT
"$build/bench/deckgen" banded 100 10 0 0 140 400 400 >"$dir/NET.INP"
"$build/bench/deckgen" --spice banded 100 10 0 0 140 400 400 >"$dir/net.cir"
echo "A: zef1 steady NET.INP     B: ngspice -b net.cir (.op)"
"$build/bench/paired" "$runs" "$dir" -- "$zef" -q steady NET.INP -- ngspice -b net.cir
grep "AFTER" "$dir/NET.OUT"
