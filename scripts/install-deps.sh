#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, or the packages named as
# arguments (only the missing ones). What the build and the tests need is also listed in
# debian/control (Build-Depends, the tests' marked <!nocheck>).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-format
    clang-14 libclang-rt-14-dev
    qt6-base-dev qt6-l10n-tools qt6-tools-dev qt6-tools-dev-tools libgl1-mesa-dev
    libjson-c-dev libcurl4-openssl-dev libssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
    xvfb xauth fonts-liberation fonts-droid-fallback fonts-noto-cjk fonts-noto-core curl openssl procps python3
    libxcb1-dev openbox
    libqt5webkit5 python3-pyqt5.qtwebkit
    qt6-qpa-plugins dbus at-spi2-core python3-pyatspi
    xdotool x11-utils xdg-utils orca speech-dispatcher
)
(($#)) && packages=("$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
