#!/usr/bin/env bash
# `cmake --install` lays out exactly what a package ships: the deliverables, none of the tools,
# tests or static libraries, and nothing that points back into the build tree.
set -euo pipefail
build_dir=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

cmake --install "$build_dir" --prefix "$stage" >/dev/null

expected=$(printf '%s\n' \
    bin/OrvUpdater \
    share/applications/OrvUpdater.desktop \
    share/icons/hicolor/{32x32,64x64,128x128,256x256}/apps/OrvUpdater.png \
    lib/orv-updater/OrvUpdaterNetwork.so \
    lib/mozilla/plugins/OrvLoginCheckPlugin.so | sort)
actual=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort)
failures=0
if [[ $actual != "$expected" ]]; then
    echo "FAIL: installed files differ from the expected layout"
    diff <(echo "$expected") <(echo "$actual") || true
    failures=$((failures + 1))
fi

for file in bin/OrvUpdater lib/orv-updater/OrvUpdaterNetwork.so lib/mozilla/plugins/OrvLoginCheckPlugin.so; do
    [[ -e $stage/$file ]] || continue
    if readelf -d "$stage/$file" | grep -Eq 'R(UN)?PATH'; then
        echo "FAIL: $file keeps a run path: $(readelf -d "$stage/$file" | grep -E 'R(UN)?PATH')"
        failures=$((failures + 1))
    fi
done
# The window comes up without the network stack: only the module that makes checks and downloads
# links it, and the updater loads that module when the first of them runs.
needed() { readelf -d "$stage/$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
network='^lib(curl|ssl|crypto)\.'
if needed bin/OrvUpdater | grep -Eq "$network"; then
    echo "FAIL: bin/OrvUpdater links the network stack: $(needed bin/OrvUpdater | grep -E "$network" | tr '\n' ' ')"
    failures=$((failures + 1))
fi
if ! needed lib/orv-updater/OrvUpdaterNetwork.so | grep -q '^libcurl\.'; then
    echo "FAIL: lib/orv-updater/OrvUpdaterNetwork.so does not link libcurl"
    failures=$((failures + 1))
fi
exit $((failures > 0))
