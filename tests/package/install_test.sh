#!/usr/bin/env bash
# Builds both Debian packages with settings of its own (running their tests), installs them on this
# machine, checks what was installed and removes the packages again.
#   tests/package/install_test.sh BUILD_DIR
# BUILD_DIR is a build of this tree with its tools (the update-service and messaging-client
# stand-ins). Needs root or sudo.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "$1")
packages=(orv-updater orv-login-check-plugin)
installed_plugin=/usr/lib/mozilla/plugins/OrvLoginCheckPlugin.so
sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Outside CI, packages that someone installed by hand are left alone.
for p in "${packages[@]}"; do
    if installed "$p" && [[ ${CI:-} != true ]]; then
        echo "package install test skipped: $p is installed on this machine and would be removed"
        exit 0
    fi
done

# These packages have no signing key: say so, or the package build stops.
export ORV_ALLOW_UNSIGNED_UPDATES=1

work=$(mktemp -d /tmp/orv-package-test.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null
    for p in "${packages[@]}"; do
        installed "$p" && "${apt_get[@]}" purge "$p" >/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
check() {
    local name=$1
    shift
    if "$@"; then
        echo "ok: $name"
        passed=$((passed + 1))
    else
        echo "FAILED: $name"
        failed=$((failed + 1))
    fi
}
fatal() {
    echo "FAILED: $*"
    echo "package install: $passed passed, $((failed + 1)) failed"
    exit 1
}

# The test build of the updater asks this stand-in; its plug-in allows two origins of its own.
"$build/tools/update_service_simulator/orv_update_service_simulator" --port 0 \
    --record "$work/requests.jsonl" >"$work/service.out" &
pids+=($!)
for _ in $(seq 100); do grep -q '^port ' "$work/service.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^port //p' "$work/service.out")
[[ -n $port ]] || fatal "the update-service stand-in did not start"
uin=13572468
origin=https://install-test.orvbrowser.example
origins="https://other.orvbrowser.example;$origin"

# The signing key reaches the build as well: a malformed one stops it.
malformed_key_stops_build() {
    ! ORV_UPDATE_SIGNING_KEY=not-a-key DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" \
        bash "$root/scripts/package.sh" "$work/refused-dist" >"$work/refused.log" 2>&1 &&
        grep -q 'ORV_UPDATE_SIGNING_KEY must be' "$work/refused.log" &&
        ! compgen -G "$work/refused-dist/*.deb" >/dev/null
}
check "a malformed signing key stops the package build" malformed_key_stops_build

# Without a key the package build stops, unless unsigned updates are asked for explicitly.
missing_key_stops_build() {
    ! env -u ORV_UPDATE_SIGNING_KEY -u ORV_ALLOW_UNSIGNED_UPDATES \
        DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" \
        bash "$root/scripts/package.sh" "$work/unsigned-dist" >"$work/unsigned.log" 2>&1 &&
        grep -q 'ORV_UPDATE_SIGNING_KEY is not set' "$work/unsigned.log" &&
        ! compgen -G "$work/unsigned-dist/*.deb" >/dev/null
}
check "a package build without a signing key stops" missing_key_stops_build

# The packages are built as a Debian build builds them: with their tests. Unsigned on purpose:
# the tests that start the real updater talk to an update-service stand-in without the key.
ORV_UPDATE_SERVICE_URL="http://127.0.0.1:$port" ORV_UPDATE_REQUEST_UIN=$uin \
    ORV_ALLOWED_ORIGINS=$origins bash "$root/scripts/package.sh" "$work/dist" \
    >"$work/package.log" 2>&1 ||
    { grep -E '(Failed|Not Run|Timeout|\*\*\*)' "$work/package.log" | tail -n 40
      tail -n 60 "$work/package.log"; fatal "scripts/package.sh (with its tests)"; }
grep -E '^[0-9]+% tests passed' "$work/package.log" | tail -n 1
"${apt_get[@]}" install "$work"/dist/*.deb >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fatal "apt-get install of both packages"; }

# The desktop entry names the installed program and an installed icon, and stays out of menus.
entry_matches_installation() {
    local entry=/usr/share/applications/OrvUpdater.desktop program icon
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [[ $(command -v "$program") == /usr/bin/OrvUpdater ]] &&
        [[ -f /usr/share/icons/hicolor/256x256/apps/$icon.png ]] &&
        grep -qx 'NoDisplay=true' "$entry"
}
check "desktop entry names the installed program and icon" entry_matches_installation

# A refused launch ends at once with status 0 and stores nothing. Without a display a launch that
# went on to open its window would fail.
refused_launch() {
    local home="$work/refused"
    rm -rf "$home" && mkdir -p "$home"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" XDG_CONFIG_HOME="$home/config" \
        timeout 30 OrvUpdater "$@" && [[ ! -e $home/config ]]
}
check "launch without an argument refused" refused_launch
check "launch with a version without a dot refused" refused_launch 2100
check "launch with two versions refused" refused_launch 2.1.1620.400 2.2.1700.400
check "launch with an empty argument refused" refused_launch ""

# A proper launch asks the service the package was built for, with its account number, and ends
# with status 0 on SIGTERM. It runs in a /tmp of its own where root allows, away from the update
# pipe of any updater on this machine.
accepted_launch() {
    local home="$work/accepted" pid status asked before
    # The package build's own tests asked this stand-in too: only requests after the launch count.
    before=$(wc -l <"$work/requests.jsonl" 2>/dev/null || echo 0)
    asked() { tail -n +"$((before + 1))" "$work/requests.jsonl" 2>/dev/null; }
    mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
        XDG_CACHE_HOME="$home/cache" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="orv.*=true" \
        bash "$root/tests/support/private_tmp.sh" OrvUpdater 2.1.1620.400 >"$home/out" 2>&1 &
    pid=$!
    for _ in $(seq 600); do [[ -n $(asked) ]] && break; sleep 0.1; done
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    ((status == 0)) && asked | grep -q "$uin" && asked | grep -q '2\.1\.1620\.400' ||
        { echo "updater status $status, its output:"; cat "$home/out"; return 1; }
}
check "installed updater asks the configured service with the configured account" accepted_launch

# QtWebKit, with no plug-in path set and an empty home, loads the installed plug-in: page script
# of a configured origin reads the client's values; that of the default origin, which this build
# does not allow, reads nothing.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/tools/messaging_client_simulator/orv_messaging_client_simulator" --value 103=24681357 \
    >"$work/messaging.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q ready "$work/messaging.out" 2>/dev/null && break; sleep 0.1; done
webkit_pages() {
    "$root/tools/qtwebkit_host/orv_qtwebkit_host.py" --xvfb --json "$@" >"$work/webkit.json" ||
        { cat "$work/webkit.json"; return 1; }
    # One line per page: address, plug-in files mapped into the browser, what GetUin() gave.
    /usr/bin/python3 -c '
import json, sys
for line in open(sys.argv[1]):
    report = json.loads(line)
    uin = report["results"].get("GetUin", {}).get("value")
    print(report["page"], ",".join(report["pluginFiles"]),
          "absent" if "GetUin" in report["absent"] else uin)' "$work/webkit.json"
}
refused=https://orvbrowser.example/login.html
webkit_pages "$refused" "$origin/login.html" >"$work/webkit.out"
check "QtWebKit loads the installed plug-in for a configured origin" \
    grep -qx "$origin/login.html $installed_plugin 24681357" "$work/webkit.out"
check "QtWebKit page of an origin not configured reads nothing" \
    grep -qx "$refused $installed_plugin absent" "$work/webkit.out"

# Purging removes both packages and their files.
purge_removes_everything() {
    "${apt_get[@]}" purge "${packages[@]}" >"$work/purge.log" 2>&1 || return 1
    ! installed orv-updater && ! installed orv-login-check-plugin &&
        [[ ! -e /usr/bin/OrvUpdater && ! -e /usr/lib/orv-updater && ! -e $installed_plugin ]] &&
        [[ ! -e /usr/share/applications/OrvUpdater.desktop ]]
}
check "purge removes both packages" purge_removes_everything

echo "package install: $passed passed, $failed failed"
((failed == 0))
