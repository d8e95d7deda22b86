#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer + UndefinedBehaviorSanitizer and with
# ThreadSanitizer (each in its own cached build tree) and runs them; any report fails the run.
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

run_with asan address,undefined
run_with tsan thread
