#!/bin/sh
# Builds everything and runs every test.  Usage: scripts/test.sh [preset]
# (presets: default, ci, clang, asan; see CMakePresets.json).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
preset=${1:-default}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
