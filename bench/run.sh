#!/bin/sh
# Runs every benchmark: builds the release programs, the micro-benchmarks,
# the window test and the key test whose times it reads (preset "bench"),
# the statically linked programs (preset "bench-static"), then
# bench/compare.py.  BENCH_RUNS sets the runs per
# whole-process comparison (default 1000).  Exits 1 when a target is missed.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
for pkg in hyperfine time linux-perf valgrind libbenchmark-dev python3 netpbm xvfb; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing="${missing:-} $pkg"
done
if [ -n "${missing:-}" ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
fi
cmake --preset bench >/dev/null
targets="vexadump txt2vexa vexashow vexascreen vexa_micro_bench key_pty_test vexa_key_driver"
# The window program and its test exist where SDL2 was found.
if cmake --build --preset bench --target help | grep 'vexascreen-show' >/dev/null; then
    targets="$targets vexascreen-show vexascreen_window_test"
fi
cmake --build --preset bench -j "$(nproc)" --target $targets >/dev/null
cmake --preset bench-static >/dev/null
cmake --build --preset bench-static -j "$(nproc)" --target vexadump txt2vexa vexashow >/dev/null
exec python3 bench/compare.py
