#!/usr/bin/env bash
# Runs a test program with a /tmp of its own: a fresh tmpfs in a private mount namespace. Updaters
# the program starts then meet neither an updater of the machine's user nor a FIFO left at the
# fixed update pipe path, and leave nothing there. Needs root and mount namespaces, and a program
# that does not itself live under /tmp; otherwise the program runs as it is, with
# ORV_TEST_SHARED_TMP=1 telling its tests that /tmp is the machine's.
#   tests/support/private_tmp.sh PROGRAM [ARGUMENT...]
set -euo pipefail
under_tmp() { [[ $(realpath -m "$1") == /tmp/* ]]; }
if [[ $(id -u) == 0 ]] && ! under_tmp "$1" && ! under_tmp "$PWD" &&
    unshare --mount true 2>/dev/null; then
    exec unshare --mount --propagation private bash -c \
        'mount -t tmpfs -o mode=1777,size=256m orv-test-tmp /tmp && exec "$@"' bash "$@"
fi
export ORV_TEST_SHARED_TMP=1
exec "$@"
