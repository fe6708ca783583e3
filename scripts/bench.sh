#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs each; every benchmark prints its ratios against a
# reference run side by side ("ratio ...: X.XX").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_WERROR=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target orv_benchmarks
for bench in build-bench/bench/*/orv_bench_*; do
    [[ -x $bench && -f $bench ]] || continue
    echo "== $(basename "$bench") =="
    "$bench" "$@"
done
