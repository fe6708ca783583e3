#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs each; every benchmark prints its ratios against a
# reference run side by side ("ratio ...: X.XX", with the median, the worst round and the spread
# where it takes rounds). First comes the CPU: whether it has SHA extensions and OpenSSL's own
# SHA-256 speed on it.
# Usage: scripts/bench.sh [--size BYTES] [--only versioncheck|services|package|plugin|startup]
#                        [ARGS...]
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
# Without SHA extensions the package digest is the slowest part of a download: every ratio is
# read beside this line.
echo "== cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); SHA extensions: $(
    grep -qwE 'sha_ni|sha2' /proc/cpuinfo && echo yes || echo no); $(
    openssl speed -evp sha256 -bytes 16384 -seconds 1 2>/dev/null |
        awk '$1 == "sha256" { printf "openssl sha256 (16 KiB blocks): %.0f MB/s", $2 / 1000 }') =="
status=0
for bench in build-bench/bench/${only:-*}/orv_bench_*; do
    [[ -x $bench && -f $bench ]] || continue
    echo "== $(basename "$bench") (load average $(cut -d' ' -f1-3 /proc/loadavg)) =="
    # The updater listens at a fixed path under /tmp: the start-up bench gets a /tmp of its own.
    wrap=()
    [[ $(basename "$bench") == orv_bench_startup ]] && wrap=(bash tests/support/private_tmp.sh)
    "${wrap[@]}" "$bench" "$@" || status=1
done
exit $status
