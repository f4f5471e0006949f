#!/bin/sh
# Runs every benchmark: builds the release programs and the micro-benchmarks
# (preset "bench"), then bench/compare.py.  BENCH_RUNS sets the runs per
# whole-process comparison (default 1000).  Exits 1 when a target is missed.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
for pkg in hyperfine time linux-perf valgrind libbenchmark-dev python3; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing="${missing:-} $pkg"
done
if [ -n "${missing:-}" ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
fi
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" >/dev/null
exec python3 bench/compare.py
