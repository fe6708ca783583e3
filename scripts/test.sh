#!/usr/bin/env bash
# Installs what is missing, builds everything three times (plain, optimised, ASan + UBSan) and runs
# the tests of each build; between them, builds the Debian packages, installs, checks and removes them.
# Then runs each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DORV_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
build build-release -DCMAKE_BUILD_TYPE=Release
build build-asan -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON

export QT_QPA_PLATFORM=offscreen
echo "== tests =="
ctest --test-dir build --output-on-failure -j2 --timeout 300
echo "== tests of the optimised (Release) build =="
ctest --test-dir build-release --output-on-failure -j2 --timeout 300
echo "== Debian packages: built, installed on this machine, checked and removed =="
bash tests/package/install_test.sh build
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j2 --timeout 600
echo "== fuzzing =="
bash scripts/fuzz.sh
