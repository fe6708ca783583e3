#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the tree twice (optimised, ASan + UBSan)
# and runs the tests of each build; between them, builds the Debian packages as Debian does (an
# -O2 build that runs the whole suite again), installs, checks and removes them. Then runs each
# fuzz target for a bounded time. Each stage prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."

# Runs one stage and says how long it took.
stage() {
    local name=$1 started=$SECONDS
    shift
    echo "== $name =="
    "$@"
    echo "== $name: $((SECONDS - started)) s =="
}

stage "dependencies" bash scripts/install-deps.sh
# Formatting follows the checked-in .clang-format.
stage "formatting" bash -c "git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror"

build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DORV_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}
stage "optimised (Release) build" build build-release -DCMAKE_BUILD_TYPE=Release
stage "ASan + UBSan build" build build-asan -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON

export QT_QPA_PLATFORM=offscreen
# The optimised build's tests run with OpenSSL's SHA extensions switched off (bit 29 of the
# second capability word), so both digest paths are tested whatever the CPU has.
stage "tests of the optimised (Release) build, digest without SHA extensions" \
    env OPENSSL_ia32cap=":~0x20000000" \
    ctest --test-dir build-release --output-on-failure -j2 --timeout 300
stage "Debian packages: built, installed on this machine, checked and removed" \
    bash tests/package/install_test.sh build-release
stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer" \
    env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j2 --timeout 600
stage "fuzzing" bash scripts/fuzz.sh
