#!/usr/bin/env bash
# Builds Mirvane.vst3, Mirvane.lv2, the Standalone app and the renderer in Release and installs
# them for the current user: the plug-ins into ~/.vst3 and ~/.lv2, the app and mirvane-render
# into ~/.local/bin.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-packages.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMIRVANE_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target Mirvane_VST3 Mirvane_LV2 Mirvane_Standalone mirvane-render

artefacts="$build/Mirvane_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"
rm -rf "$HOME/.vst3/Mirvane.vst3" "$HOME/.lv2/Mirvane.lv2"
cp -R "$artefacts/VST3/Mirvane.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Mirvane.lv2" "$HOME/.lv2/"
cp "$artefacts/Standalone/Mirvane" "$HOME/.local/bin/Mirvane"
cp "$build/tools/mirvane-render" "$HOME/.local/bin/mirvane-render"

echo "Installed $HOME/.vst3/Mirvane.vst3, $HOME/.lv2/Mirvane.lv2, $HOME/.local/bin/Mirvane and $HOME/.local/bin/mirvane-render"
