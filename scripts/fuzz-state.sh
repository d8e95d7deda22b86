#!/usr/bin/env bash
# Builds the state-loader fuzzer with clang (its own cached build tree) and runs it for a
# bounded time from the committed seed states. Any crash, leak, sanitizer report or broken
# invariant fails the run and leaves the input in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${MIRVANE_FUZZ_SECONDS:-60}"
build=build/fuzz

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVANE_FUZZ=ON -DMIRVANE_CHECKED=ON
cmake --build "$build" --parallel "$(nproc)" --target mirvane-state-fuzzer

corpus="$build/corpus"
findings="$build/findings"
mkdir -p "$corpus" "$findings"
cp tests/fuzz/corpus/* "$corpus/"

UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/tests/fuzz/mirvane-state-fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus"
