#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (ASan + UBSan) and runs each for a bounded time
# (ORV_FUZZ_SECONDS, default 60) from its checked-in seed corpus. Any crash fails; its input is
# kept under build-fuzz/artifacts/<target>/ and belongs in fuzz/corpus/<target>/ once fixed, where
# the replay tests of the normal builds run it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${ORV_FUZZ_SECONDS:-60}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DORV_FUZZ=ON -DORV_WERROR=ON >/dev/null
cmake --build build-fuzz --target orv_fuzzers -j"$(nproc)"

failed=()
for corpus in fuzz/corpus/*/; do
    target=$(basename "$corpus")
    scratch=$(mktemp -d)
    artifacts=build-fuzz/artifacts/$target
    mkdir -p "$artifacts"
    echo "== fuzzing $target for ${seconds}s"
    if ! build-fuzz/fuzz/orv_fuzz_"$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$scratch" "$corpus" >"$artifacts/log" 2>&1; then
        failed+=("$target")
        tail -n 40 "$artifacts/log"
    fi
    grep -E '^(stat::number_of_executed_units|Done )' "$artifacts/log" || true
    rm -rf "$scratch"
done
if ((${#failed[@]})); then
    echo "fuzzing found faults in: ${failed[*]} (inputs in build-fuzz/artifacts/)"
    exit 1
fi
