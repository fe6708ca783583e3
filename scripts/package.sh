#!/usr/bin/env bash
# Builds the two Debian packages, orv-updater and orv-login-check-plugin, from this tree, checks
# them with lintian and leaves them in dist/ (or the folder given as argument). Installs what the
# build needs.
#
# Build settings come from the environment, each only when it is set: ORV_UPDATE_SERVICE_URL,
# ORV_UPDATE_REQUEST_UIN, ORV_ALLOWED_ORIGINS, ORV_UPDATE_SIGNING_KEY. The package build builds
# and runs the tests unless DEB_BUILD_OPTIONS contains nocheck.
#
# A release package verifies the update offers it is given: the build stops unless either
#   ORV_UPDATE_SIGNING_KEY=<base64 public key>[,<next key>...]   (tools/package_signer makes them)
# or, to build an updater that trusts the update service with everything, on purpose,
#   ORV_ALLOW_UNSIGNED_UPDATES=1
# is set, e.g. ORV_UPDATE_SIGNING_KEY=$(orv_package_signer public-key vendor.pem) bash scripts/package.sh
set -euo pipefail
dist=$(realpath -m "${1:-dist}")
cd "$(dirname "$0")/.."

sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)

# Debug-symbol packages are left out: dist/ holds the two packages to ship.
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }noautodbgsym"
profiles=()
[[ " $DEB_BUILD_OPTIONS " == *" nocheck "* ]] && profiles=(-Pnocheck)

bash scripts/install-deps.sh dpkg-dev debhelper lintian
if ! dpkg-checkbuilddeps "${profiles[@]}" 2>/dev/null; then
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get build-dep -y -qq "${profiles[@]}" ./
fi

# The package is built from a copy of the tree, so that neither debhelper's files nor the packages
# (which dpkg-buildpackage writes beside the source folder) land in the work tree or above it.
stage=build-deb
rm -rf "$stage" && mkdir -p "$stage/orv"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        tar --null --ignore-failed-read -T - -cf - | tar -xf - -C "$stage/orv"
else
    tar --exclude=./dist --exclude='./build*' -cf - . | tar -xf - -C "$stage/orv"
fi
(cd "$stage/orv" && dpkg-buildpackage -us -uc -b -J"$(nproc)" "${profiles[@]}")

mkdir -p "$dist"
rm -f "$dist"/orv-updater_*.deb "$dist"/orv-login-check-plugin_*.deb
debs=()
for deb in "$stage"/*.deb; do
    mv "$deb" "$dist"/
    debs+=("$dist/$(basename "$deb")")
done
echo "== lintian =="
lintian --fail-on error "${debs[@]}"
ls -l "${debs[@]}"
