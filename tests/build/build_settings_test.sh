#!/usr/bin/env bash
# Configuring with a malformed build setting must fail with a message that names the setting.
set -u
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {
    local expected=$1
    shift
    if output=$(cmake -S "$source_dir" -B "$scratch/b" "$@" 2>&1); then
        echo "FAIL: configuring with $* succeeded"
        failures=$((failures + 1))
    elif ! grep -q "$expected" <<<"$output"; then
        echo "FAIL: configuring with $* did not mention $expected"
        failures=$((failures + 1))
    fi
    rm -rf "$scratch/b"
}
for uin in 1234567 123456789 1234567a "" " 12345678" 12345678x; do
    check ORV_UPDATE_REQUEST_UIN "-DORV_UPDATE_REQUEST_UIN=$uin"
done
for url in ftp://host http://host/path file:///etc/passwd "" "https://"; do
    check ORV_UPDATE_SERVICE_URL "-DORV_UPDATE_SERVICE_URL=$url"
done
# 31 and 33 bytes, a bad alphabet, no padding, a blank, a last character with stray bits.
for key in AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA== AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA== \
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA-=" AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA \
    " AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=" AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB=; do
    check ORV_UPDATE_SIGNING_KEY "-DORV_UPDATE_SIGNING_KEY=$key"
done
echo "$failures failed"
exit $((failures > 0))
