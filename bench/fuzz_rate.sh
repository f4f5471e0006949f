#!/bin/sh
# How many inputs a second fuzz targets run: each named target alone, pinned
# to one core (taskset), and then every target at once, unpinned, as they
# would share the machine.  Each run starts from a copy of the seed corpus
# in fuzz/corpus/<name>/ and lasts SECONDS; the figure is libFuzzer's
# stat::number_of_executed_units over SECONDS.
#
# Usage: bench/fuzz_rate.sh [SECONDS (default 60)] [target...]
#   the targets measured alone, by corpus name (default: all of them)
#   FUZZ_CPU     the core of the runs alone (default: the last one)
#   FUZZ_BEFORE  a folder of earlier fuzz target builds (NAME_fuzz), measured
#                the same way after this tree's
# Prints each figure, with the load average at the start and end of each
# measurement; exits 1 when a target fails (its log is kept in
# build/fuzz/rate/).
set -eu
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh
seconds=${1:-60}
[ $# -gt 0 ] && shift
all=$(ls fuzz/corpus)
alone=${*:-$all}
cpu=${FUZZ_CPU:-$(($(nproc) - 1))}
. bench/setup.sh
bench_build fuzz
rm -rf build/fuzz/rate
mkdir -p build/fuzz/rate
status=0

load() { cut -d ' ' -f 1 /proc/loadavg; }

# run BIN NAME TAG [taskset args...]: the inputs a second, or "failed".
run() {
    bin=$1 name=$2 tag=$3
    shift 3
    work=$(mktemp -d)
    cp fuzz/corpus/"$name"/* "$work"/
    log=build/fuzz/rate/$name-$tag.log
    if "$@" "$bin" "$work" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$root/build/fuzz/rate/$name-$tag-" >"$log" 2>&1; then
        units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        awk -v u="$units" -v s="$seconds" 'BEGIN { printf "%.0f\n", u / s }'
    else
        echo failed
    fi
    rm -rf "$work"
}

# Every target of a build at once: one line "name rate" each.
at_once() {
    dir=$1 tag=$2
    for t in $all; do
        [ -x "$dir/${t}_fuzz" ] || continue
        (echo "$t $(run "$dir/${t}_fuzz" "$t" "$tag-all")" > build/fuzz/rate/"$t-$tag".all) &
    done
    wait
    cat build/fuzz/rate/*-"$tag".all
    rm -f build/fuzz/rate/*-"$tag".all
}

measure() {
    dir=$1 tag=$2
    echo "$tag, alone on core $cpu, ${seconds} s each:"
    for t in $alone; do
        [ -x "$dir/${t}_fuzz" ] || { echo "  $t: not built"; continue; }
        l0=$(load)
        r=$(run "$dir/${t}_fuzz" "$t" "$tag-alone" taskset -c "$cpu")
        echo "  $t: $r a second (load average $l0 to $(load))"
        [ "$r" != failed ] || status=1
    done
    l0=$(load)
    echo "$tag, every target at once, ${seconds} s:"
    at_once "$dir" "$tag" | while read -r t r; do echo "  $t: $r a second"; done
    echo "  (load average $l0 to $(load))"
}

measure "$root/build/fuzz/fuzz" this
if [ -n "${FUZZ_BEFORE:-}" ]; then
    measure "$FUZZ_BEFORE" before
fi
grep -l "ERROR: libFuzzer\|check failed" build/fuzz/rate/*.log 2>/dev/null && status=1
exit $status
