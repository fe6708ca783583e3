#!/usr/bin/env bash
# Runs a test program in a mount namespace of its own, with ORV_TEST_SMALL_DISK naming a 256 KiB
# tmpfs and ORV_TEST_READ_ONLY_DIR a read-only tmpfs that holds "pkg.bin" ("earlier package").
# Needs root; exits 77 (skipped) without it.
set -euo pipefail
if [[ $(id -u) != 0 ]] || ! unshare --mount true 2>/dev/null; then
    echo "skipped: needs root and mount namespaces"
    exit 77
fi
exec unshare --mount --propagation private bash -c '
    set -euo pipefail
    root=$(mktemp -d)
    mkdir "$root/small" "$root/read-only"
    mount -t tmpfs -o size=256k,mode=0700 tmpfs "$root/small"
    mount -t tmpfs -o size=64k,mode=0700 tmpfs "$root/read-only"
    printf "earlier package" >"$root/read-only/pkg.bin"
    mount -o remount,ro "$root/read-only"
    status=0
    ORV_TEST_SMALL_DISK=$root/small ORV_TEST_READ_ONLY_DIR=$root/read-only "$@" || status=$?
    umount "$root/small" "$root/read-only"
    rm -rf "$root"
    exit "$status"
' bash "$@"
