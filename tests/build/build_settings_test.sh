#!/usr/bin/env bash
# Configuring with a malformed build setting must fail with a message that names the setting.
set -u
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
# Whether unsigned builds are allowed is each check's own choice, not the caller's (a package
# build runs this test with ORV_ALLOW_UNSIGNED_UPDATES=1 in its environment).
unset ORV_ALLOW_UNSIGNED_UPDATES ORV_UPDATE_REPLY_KEY
# One build folder for all checks, so the compilers are found once; every check sets all the
# settings, well-formed except its own, so that none left in the cache by the last check counts.
good=(-DORV_UPDATE_REQUEST_UIN=20480512 -DORV_UPDATE_SERVICE_URL=https://update.orvbrowser.example
    -DORV_UPDATE_SIGNING_KEY= -DORV_UPDATE_REPLY_KEY=)
check() {
    local expected=$1
    shift
    if output=$(cmake -S "$source_dir" -B "$scratch/b" "${good[@]}" "$@" 2>&1); then
        echo "FAIL: configuring with $* succeeded"
        failures=$((failures + 1))
    elif ! grep -q "$expected" <<<"$output"; then
        echo "FAIL: configuring with $* did not mention $expected"
        failures=$((failures + 1))
    fi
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
# A list of keys: each entry must be a key, none may be empty.
good_key=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=
# ";" is CMake's list separator, not the keys': two keys written with it must not pass as two.
for keys in "$good_key,AAAA" "$good_key," ",$good_key" "$good_key,,$good_key" "$good_key, $good_key" \
    "$good_key;$good_key" "$good_key;" ";$good_key" "$good_key,$good_key;$good_key"; do
    check ORV_UPDATE_SIGNING_KEY "-DORV_UPDATE_SIGNING_KEY=$keys"
done
# Reply keys follow the same rules; a CMake list (";") is not a list of keys.
for keys in AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA== AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB= \
    "$good_key,AAAA" "$good_key," ",$good_key" "$good_key,,$good_key" "$good_key, $good_key" \
    "$good_key;$good_key" "$good_key;"; do
    check ORV_UPDATE_REPLY_KEY "-DORV_UPDATE_REPLY_KEY=$keys"
done
# Its default comes from the environment variable of that name.
if output=$(ORV_UPDATE_REPLY_KEY="$good_key;$good_key" cmake -S "$source_dir" -B "$scratch/env" \
    -DORV_BUILD_TESTS=OFF -DORV_ALLOW_UNSIGNED_UPDATES=ON 2>&1) ||
    ! grep -q ORV_UPDATE_REPLY_KEY <<<"$output"; then
    echo "FAIL: a malformed ORV_UPDATE_REPLY_KEY in the environment configured"
    failures=$((failures + 1))
fi
# Two keys configure; without any key configuring warns, unless unsigned updates are asked for.
keys_dir=$scratch/keys
warned() { grep -q "ORV_UPDATE_SIGNING_KEY is empty" <<<"$1"; }
if ! output=$(cmake -S "$source_dir" -B "$keys_dir" -DORV_BUILD_TESTS=OFF \
    "-DORV_UPDATE_SIGNING_KEY=$good_key,8J+Yg8OkYWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXo=" \
    "-DORV_UPDATE_REPLY_KEY=8J+Yg8OkYWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXo=,$good_key" 2>&1) ||
    warned "$output"; then
    echo "FAIL: configuring with two keys failed or warned:"
    echo "$output"
    failures=$((failures + 1))
fi
if ! output=$(cmake -S "$source_dir" -B "$keys_dir" -DORV_UPDATE_SIGNING_KEY= 2>&1) ||
    ! warned "$output"; then
    echo "FAIL: configuring without a key did not warn"
    failures=$((failures + 1))
fi
if ! output=$(cmake -S "$source_dir" -B "$keys_dir" -DORV_ALLOW_UNSIGNED_UPDATES=ON 2>&1) ||
    warned "$output"; then
    echo "FAIL: configuring with ORV_ALLOW_UNSIGNED_UPDATES=ON warned or failed"
    failures=$((failures + 1))
fi
# Origins written as pages have them configure; the same build folder then takes a bad list.
origins_dir=$scratch/origins
if ! output=$(cmake -S "$source_dir" -B "$origins_dir" -DORV_BUILD_TESTS=OFF \
    "-DORV_ALLOWED_ORIGINS=https://orvbrowser.example;http://[2001:db8::1:0:0:1]:8080;http://127.0.0.1:47810;;" 2>&1); then
    echo "FAIL: configuring with well-written allowed origins failed:"
    echo "$output"
    failures=$((failures + 1))
fi
# Allowed origins that no page can ever have stop the configuration, which names each of them
# (all in one list, the well-written entry among them not named).
bad_origins=("https://orvbrowser.example:08443" "https://orvbrowser.example:65536"
    "https://orvbrowser.example:4294967296" "http://[0:0:0:0:0:0:0:1]" "http://[2001:DB8::1]"
    "http://[2001:db8:0:0:1:0:0:1]:8080" "http://[::ffff:127.0.0.1]" "https://orvbrowser.example/"
    "HTTPS://orvbrowser.example" "https://user@orvbrowser.example" "orvbrowser.example"
    "https://[::1")
list="https://www.orvbrowser.example$(printf ';%s' "${bad_origins[@]}")"
if output=$(cmake -S "$source_dir" -B "$origins_dir" "-DORV_ALLOWED_ORIGINS=$list" 2>&1); then
    echo "FAIL: configuring with ORV_ALLOWED_ORIGINS=$list succeeded"
    failures=$((failures + 1))
else
    for origin in "${bad_origins[@]}"; do
        if ! grep -qF -- "'$origin'" <<<"$output"; then
            echo "FAIL: the configuration did not name $origin"
            failures=$((failures + 1))
        fi
    done
    if grep -qF -- "'https://www.orvbrowser.example'" <<<"$output"; then
        echo "FAIL: the configuration named a well-written origin"
        failures=$((failures + 1))
    fi
fi

echo "$failures failed"
exit $((failures > 0))
