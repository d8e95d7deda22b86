#!/usr/bin/env bash
# Installs the Debian 12 packages the build, tests and benchmarks need. Safe to run again:
# when everything is present it returns without touching apt.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source ladspa-sdk libfftw3-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
    libx11-dev libxtst-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev librubberband-dev lilv-utils
    xvfb xauth fonts-dejavu-core ardour
    clang-14 libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
