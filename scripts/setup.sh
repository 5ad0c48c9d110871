#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run command need,
# skipping those already present. Uses sudo when not run as root.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang-14 libclang-rt-14-dev clang-format pkg-config
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libfreetype-dev libfontconfig-dev fonts-liberation2
    libx11-dev libxrandr-dev libxext-dev libxss-dev libpixman-1-dev
    libsensors-dev libcurl4-openssl-dev locales
    xvfb openbox xdotool x11-utils x11-xserver-utils x11-apps imagemagick
    weston xwayland sway desktop-file-utils libglib2.0-bin systemd
    dpkg-dev fakeroot file lintian man-db groff-base bsdextrautils
    prometheus-node-exporter prometheus curl openssl
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
