#!/usr/bin/env bash
# The demo: the updater, started as the browser would start it, against the bundled update-service
# stand-in, which offers a newer version and serves its package. With a display the window opens
# for you to use; without one the update is walked through headless and printed. Then the
# login-check plug-in is loaded beside the messaging-client stand-in, in its test host and in
# QtWebKit, a real browser.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

port=${ORV_DEMO_PORT:-47810}
build=build-demo
# The demo walks the signed path: the signer makes two key pairs for the demo (kept in the build
# folder, so later runs rebuild nothing for them), an offline one for offers and an online one for
# reply proofs; the updater is built with their public keys and the update-service stand-in signs
# its offers and proves its replies with the private keys.
key_file=$build/demo-signing.pem
reply_key_file=$build/demo-reply.pem
signer=$build/tools/package_signer/orv_package_signer
configure() {
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORV_UPDATE_SERVICE_URL="http://127.0.0.1:$port" -DORV_UPDATE_REQUEST_UIN=12345678 \
        -DORV_ALLOWED_ORIGINS="https://orvbrowser.example" "$@" >/dev/null
}
if [[ ! -f $key_file || ! -f $reply_key_file ]]; then
    [[ -x $signer ]] || configure -DORV_UPDATE_SIGNING_KEY= -DORV_UPDATE_REPLY_KEY= \
        -DORV_ALLOW_UNSIGNED_UPDATES=ON
    cmake --build "$build" -j"$(nproc)" --target orv_package_signer
    [[ -f $key_file ]] || "$signer" generate-key "$key_file"
    [[ -f $reply_key_file ]] || "$signer" generate-key "$reply_key_file"
fi
configure -DORV_UPDATE_SIGNING_KEY="$("$signer" public-key "$key_file")" \
    -DORV_UPDATE_REPLY_KEY="$("$signer" public-key "$reply_key_file")" \
    -DORV_ALLOW_UNSIGNED_UPDATES=OFF
cmake --build "$build" -j"$(nproc)" --target OrvUpdater orv_updater_demo \
    orv_update_service_simulator OrvBrowser OrvLoginCheckPlugin orv_messaging_client_simulator \
    orv_npapi_test_host

work=$(mktemp -d /tmp/orv-demo.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Keep the demo's settings and downloads out of the user's home.
mkdir -p "$work/config" "$work/Downloads" "$work/runtime"
chmod 700 "$work/runtime"
echo "XDG_DOWNLOAD_DIR=\"$work/Downloads\"" >"$work/config/user-dirs.dirs"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"

package="$work/OrvBrowser-2.2.1700.400.pkg"
head -c $((24 * 1024 * 1024)) /dev/urandom >"$package"

"$build/tools/update_service_simulator/orv_update_service_simulator" --port "$port" \
    --package "$package" --new-version 2.2.1700.400 \
    --download-url "http://127.0.0.1:$port/packages/$(basename "$package")?stall=$((12 * 1024 * 1024))&stallms=1500" \
    --desp "http://127.0.0.1:$port/packages/notes.html" --signing-key "$key_file" \
    --reply-key "$reply_key_file" \
    --record "$work/requests.jsonl" >"$work/simulator.out" &
pids+=($!)
for _ in $(seq 50); do grep -q '^port' "$work/simulator.out" 2>/dev/null && break; sleep 0.1; done
echo "update-service stand-in on http://127.0.0.1:$port, offering 2.2.1700.400 (24 MiB),"
echo "its offer signed with the demo's signing key and each reply proved with its reply key;"
echo "the updater is built with both public keys (the check prints both verdicts)"

# The browser stand-in runs under the process name the updater looks for.
"$build/tools/browser_standin/OrvBrowser" --stay &
pids+=($!)
echo "browser stand-in OrvBrowser running"

echo
echo "== OrvUpdater 2.1.1620.400 =="
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    echo "The update window is open; close it or press Cancel to go on."
    "$build/updater/shell/OrvUpdater" 2.1.1620.400
else
    QT_QPA_PLATFORM=offscreen "$build/tools/updater_demo/orv_updater_demo" 2.1.1620.400
fi
echo
echo "The request the updater sent (the nonce for the reply proof is in its address):"
head -n 1 "$work/requests.jsonl" | python3 -c 'import json,sys; r=json.loads(sys.stdin.read()); print(r["target"]); print(r["body"])'

echo
echo "== Login-check plug-in in the NPAPI test host =="
"$build/tools/messaging_client_simulator/orv_messaging_client_simulator" \
    --value 103=20480512 --value 106=Orvette --value 105=7 --value 107=1 --value 102=3 \
    --value 108=gtk-5f3a --value 109=st-91c2 >"$work/messaging.out" &
pids+=($!)
for _ in $(seq 50); do grep -q ready "$work/messaging.out" 2>/dev/null && break; sleep 0.1; done
pages=(https://orvbrowser.example/login https://elsewhere.example/)
for page in "${pages[@]}"; do
    echo "-- page $page"
    "$build/tools/npapi_test_host/orv_npapi_test_host" \
        --plugin "$build/plugin/OrvLoginCheckPlugin.so" --page "$page"
done

echo
echo "== Login-check plug-in in QtWebKit =="
# Pages from a loopback server of the demo's own; without a display, on a virtual one.
headless=()
[[ -z ${DISPLAY:-} ]] && headless=(--xvfb)
/usr/bin/python3 tools/qtwebkit_host/orv_qtwebkit_host.py --plugin-dir "$build/plugin" \
    "${headless[@]}" "${pages[@]}"
echo "(QtWebKit keeps the methods it found on the allowed page; on the refused one they give nothing.)"
