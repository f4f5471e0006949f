#!/bin/sh
# Runs the tests of the built programs with every program under valgrind's
# memcheck: any memory error or leak makes the program exit with status 99,
# which fails the test.  Usage: scripts/memcheck.sh [preset, default "default"]
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
command -v valgrind >/dev/null || { echo "valgrind is missing" >&2; exit 1; }
preset=${1:-default}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" >/dev/null
VEXA_RUN_WRAPPER="$(command -v valgrind) -q --error-exitcode=99 --suppressions=$(pwd)/tests/valgrind.supp --leak-check=full --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect"
export VEXA_RUN_WRAPPER
ctest --preset "$preset" -j "$(nproc)" -L cli
