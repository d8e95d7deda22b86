#!/usr/bin/env bash
# Builds everything with JUCE's assertions and leak checks live, then runs every test
# (unit tests and the checks of the real VST3 bundle) under a virtual display, then fuzzes the
# state loader for a minute and runs the unit tests again under ASan+UBSan and under TSan.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-packages.sh --tests

build=build/test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVANE_CHECKED=ON
cmake --build "$build" --parallel "$(nproc)"

(cd "$build" && xvfb-run -a ctest --output-on-failure --timeout 900 "$@")

./scripts/fuzz-state.sh
./scripts/sanitize.sh
