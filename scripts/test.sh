#!/bin/sh
# Builds everything and runs every test.  Usage: scripts/test.sh [preset]
# (presets: default, ci, clang, asan, mingw, wasm; see CMakePresets.json).
# wasm builds the ci preset first: its parity test holds the WebAssembly
# module to the native programs of build/ci/bin.
set -eu
cd "$(dirname "$0")/.."
preset=${1:-default}
if [ "$preset" = mingw ]; then
    scripts/setup.sh packages.txt packages-mingw.txt
    # Source entries, so that the configure can fetch the libraries' Debian
    # sources (scripts/mingw-deps.sh).
    if [ "$(id -u)" -eq 0 ]; then scripts/mingw-deps.sh sources; else sudo scripts/mingw-deps.sh sources; fi
elif [ "$preset" = wasm ]; then
    scripts/setup.sh packages.txt packages-wasm.txt
    if ! command -v npm >/dev/null; then scripts/setup.sh packages-npm.txt; fi
    if [ "$(id -u)" -eq 0 ]; then scripts/mingw-deps.sh sources; else sudo scripts/mingw-deps.sh sources; fi
    cmake --preset ci >/dev/null
    cmake --build --preset ci -j "$(nproc)"
else
    scripts/setup.sh
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
if [ "$preset" = mingw ]; then
    # Under Wine, now and then a program does not start at all (status 1,
    # not a word) when many start at once: a test that fails is run once
    # more, and the output says so ("Test Passed" after a failed try).
    ctest --preset "$preset" -j "$(nproc)" --repeat until-pass:2
else
    ctest --preset "$preset" -j "$(nproc)"
fi
