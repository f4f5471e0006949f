#!/bin/sh
# Builds the fuzz targets and runs each one for a while.
# Usage: scripts/fuzz.sh [seconds per target, default 10] [target...]
# Each run starts from the seed corpus in fuzz/corpus/<name>/ (copied, so the
# committed corpus stays as it is); findings are written to build/fuzz/findings/.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
seconds=${1:-10}
[ $# -gt 0 ] && shift
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null
targets=${*:-$(ls fuzz/corpus)}
mkdir -p build/fuzz/findings
status=0
for t in $targets; do
    if [ ! -x build/fuzz/fuzz/"$t"_fuzz ]; then
        echo "fuzz $t: not built here (a library it needs is missing)"
        continue
    fi
    work=$(mktemp -d)
    cp fuzz/corpus/"$t"/* "$work"/
    echo "fuzz $t: ${seconds}s"
    if ! build/fuzz/fuzz/"$t"_fuzz "$work" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix=build/fuzz/findings/"$t"- 2>build/fuzz/"$t".log; then
        echo "fuzz $t: FAILED (see build/fuzz/$t.log)"
        tail -30 build/fuzz/"$t".log
        status=1
    else
        grep -E "stat::number_of_executed_units" build/fuzz/"$t".log | sed "s/^/fuzz $t: /"
    fi
    rm -rf "$work"
done
exit $status
