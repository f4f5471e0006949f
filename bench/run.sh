#!/bin/sh
# Runs every benchmark: builds the release programs, the micro-benchmarks,
# the window test and the key test whose times it reads (preset "bench"),
# the statically linked programs (preset "bench-static"), then
# bench/compare.py.  BENCH_RUNS sets the runs per
# whole-process comparison (default 1000).  Exits 1 when a target is missed.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
. bench/setup.sh
bench_install hyperfine time linux-perf valgrind libbenchmark-dev python3 netpbm xvfb
targets="vexadump txt2vexa vexashow vexascreen vexa_micro_bench key_pty_test vexa_key_driver"
# The window program and its test exist where SDL2 was found.
bench_configure bench
if cmake --build --preset bench --target help | grep 'vexascreen-show' >/dev/null; then
    targets="$targets vexascreen-show vexascreen_window_test"
fi
# shellcheck disable=SC2086  # the targets, one word each
bench_build bench $targets
bench_build bench-static vexadump txt2vexa vexashow
exec python3 bench/compare.py
