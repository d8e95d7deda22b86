#!/usr/bin/env bash
# Builds Mirvane.vst3 and the Standalone app in Release and installs them for the current user:
# the plug-in into ~/.vst3, the app into ~/.local/bin.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-packages.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMIRVANE_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target Mirvane_VST3 Mirvane_Standalone

artefacts="$build/Mirvane_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.local/bin"
rm -rf "$HOME/.vst3/Mirvane.vst3"
cp -R "$artefacts/VST3/Mirvane.vst3" "$HOME/.vst3/"
cp "$artefacts/Standalone/Mirvane" "$HOME/.local/bin/Mirvane"

echo "Installed $HOME/.vst3/Mirvane.vst3 and $HOME/.local/bin/Mirvane"
