#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer + UndefinedBehaviorSanitizer and with
# ThreadSanitizer (each in its own cached build tree) and runs them, and the LV2's patch:Get
# check against the LV2 built with the first two; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

run_with () {
    local name="$1" sanitizers="$2"
    local build="build/$name"
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVANE_CHECKED=ON -DMIRVANE_SANITIZE="$sanitizers"
    cmake --build "$build" --parallel "$(nproc)" --target mirvane_tests
    xvfb-run -a "$build/tests/mirvane_tests" --gtest_brief=1
}

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/sanitizers/tsan.supp"

# The LV2 built with the same sanitizers, answering the lilv check's good and malformed
# messages: the host is not instrumented, so the sanitizers' runtime is preloaded (JUCE's
# helper loads the library at build time to write its metadata, so there too).
lv2_under_asan () {
    local build="build/asan" runtime
    runtime=$(gcc -print-file-name=libasan.so)
    LD_PRELOAD="$runtime" ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" --parallel "$(nproc)" --target Mirvane_LV2 mirvane-lv2-patch-get
    HOME=$(mktemp -d) LV2_PATH="$PWD/$build/Mirvane_artefacts/RelWithDebInfo/LV2" LD_PRELOAD="$runtime" ASAN_OPTIONS=detect_leaks=0:halt_on_error=1 \
        "$build/tools/mirvane-lv2-patch-get"
}

run_with asan address,undefined
lv2_under_asan
run_with tsan thread
