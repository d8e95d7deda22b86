#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs and, with --tests, those the tests and
# benchmarks need too (GoogleTest, Rubber Band as the shifter's reference, the programs that make
# the real-material bench's recordings, a virtual display,
# clang for the fuzzer, lilv, Ardour and jalv on JACK as outside LV2 hosts, LV2's own vocabulary
# data to validate the metadata against). Safe to run again: when
# everything is present it returns without touching apt.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source ladspa-sdk libfftw3-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
    libx11-dev libxtst-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    fonts-dejavu-core
)
if [ "${1:-}" = "--tests" ]; then
    packages+=(
        libgtest-dev libgmock-dev libbenchmark-dev librubberband-dev lilv-utils ardour
        fluidsynth fluid-soundfont-gm espeak-ng sox
        lv2-dev sordi liblilv-dev jalv jackd2
        xvfb xauth xdotool x11-utils
        clang-14 libclang-rt-14-dev
    )
fi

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
