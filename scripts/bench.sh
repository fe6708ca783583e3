#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs each; every benchmark prints its ratios against a
# reference run side by side ("ratio ...: X.XX", with median and spread where it takes rounds).
# Usage: scripts/bench.sh [--size BYTES] [--only versioncheck|services|package|plugin] [ARGS...]
#   --size: the package size for the package and services benches (default 1 GiB);
#   --only: runs one bench; ARGS go to it (e.g. --only package --rounds 7 --server inprocess).
# Figures are worth something only on a quiet machine: each bench prints the load average.
set -euo pipefail
cd "$(dirname "$0")/.."
only=""
while (($#)); do
    case $1 in
    --size) export ORV_BENCH_PACKAGE_SIZE=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) break ;;
    esac
done
if [[ -z $only && $# -gt 0 ]]; then
    echo "arguments for a bench need --only NAME" >&2
    exit 2
fi
if [[ -n $only && ! -f bench/$only/CMakeLists.txt ]]; then
    echo "no bench named '$only'" >&2
    exit 2
fi
bash scripts/install-deps.sh
# What only the benches need: the download server and GNU time for the tools' peak memory.
bash scripts/install-deps.sh nginx-light time
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_WERROR=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target orv_benchmarks
status=0
for bench in build-bench/bench/${only:-*}/orv_bench_*; do
    [[ -x $bench && -f $bench ]] || continue
    echo "== $(basename "$bench") (load average $(cut -d' ' -f1-3 /proc/loadavg)) =="
    "$bench" "$@" || status=1
done
exit $status
