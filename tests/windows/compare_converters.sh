#!/bin/bash
# Runs the Windows converters (under Wine) and the Linux ones on the same
# inputs and compares what they give: exit status, standard output,
# standard error and the files they write.
#
# Usage: compare_converters.sh WINDOWS_BIN WINE_RUN LINUX_BIN INPUTS_EXE GROUP
# WINDOWS_BIN holds the .exe programs; INPUTS_EXE (vexa_compare_inputs.exe,
# compare_inputs.cpp) makes the inputs and the list of runs; GROUP picks the
# runs of one group of that list.  Without LINUX_BIN (empty, or without
# the programs) the comparison is skipped: exit status 77.
set -u
win=$1
wine_run=$2
lin=$3
inputs_exe=$4
group=$5

if [ -z "$lin" ]; then
    echo "skipped: no Linux programs to compare with (configure with -DVEXA_LINUX_BIN=FOLDER)"
    exit 77
fi
for p in vexa2png png2vexa img2vexa vexascreen; do
    if [ ! -x "$lin/$p" ]; then
        echo "skipped: no $lin/$p to compare with (build the Linux programs first, e.g. the ci preset)"
        exit 77
    fi
    [ -f "$win/$p.exe" ] || { echo "missing $win/$p.exe"; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-compare-$group-XXXXXX") || exit 2
failures=0
# After a difference the folder stays, to look at.
trap '[ "$failures" -eq 0 ] && rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/lin" "$work/win" "$work/lin.out" "$work/win.out"

winpath() {   # the Windows name Wine gives a Linux path
    local p=${1//\//\\}
    echo "Z:$p"
}

"$wine_run" "$(winpath "$inputs_exe")" "$(winpath "$work/in")" </dev/null || {
    echo "cannot make the inputs"
    failures=1
    exit 1
}

# Both sides read the one screen file, by the same relative name.
export VEXA_SCREEN=../in/screen

checks=0
succeeded=0
while read -r case_group expect prog args; do
    [ "$case_group" = "$group" ] || continue
    checks=$((checks + 1))
    # shellcheck disable=SC2086  # the arguments are words
    set -- $args
    for side in lin win; do
        rm -rf "${work:?}/$side"
        mkdir "$work/$side"
    done
    # Both started by a Windows path, so that the program name in a usage
    # line is the same.
    (
        cd "$work/lin" || exit 2
        (exec -a "Z:\\tools\\$prog.exe" "$lin/$prog" "$@") </dev/null >../lin.out/out 2>../lin.out/err
        echo $? >../lin.out/status
    )
    (
        cd "$work/win" || exit 2
        "$wine_run" "$(winpath "$win")\\$prog.exe" "$@" </dev/null >../win.out/out 2>../win.out/err
        echo $? >../win.out/status
    )
    what="$prog $args"
    different=""
    for part in status out err; do
        cmp -s "$work/lin.out/$part" "$work/win.out/$part" || different="$different $part"
    done
    diff -r "$work/lin" "$work/win" >/dev/null 2>&1 || different="$different files"
    if [ -n "$different" ]; then
        failures=$((failures + 1))
        echo "DIFFERENT ($different ): $what"
        for part in status err; do
            echo "  Linux $part: $(head -c 300 "$work/lin.out/$part")"
            echo "  Windows $part: $(head -c 300 "$work/win.out/$part")"
        done
        diff -rq "$work/lin" "$work/win" | head -5
        mkdir -p "$work/kept/$checks"
        cp -r "$work/lin" "$work/win" "$work/lin.out" "$work/win.out" "$work/kept/$checks/"
        continue
    fi
    if [ "$expect" = ok ]; then
        out=$(find "$work/lin" -name 'out.*' -size +0 | head -n 1)
        if [ "$(cat "$work/lin.out/status")" != 0 ] || [ -z "$out" ]; then
            failures=$((failures + 1))
            echo "FAILED on both sides alike, where it must succeed: $what"
            echo "  status $(cat "$work/lin.out/status"): $(head -c 300 "$work/lin.out/err")"
            continue
        fi
        succeeded=$((succeeded + 1))
    fi
done <"$work/in/cases"

if [ "$checks" -eq 0 ]; then
    echo "no runs in group $group"
    exit 2
fi
echo "$group: $checks runs compared ($succeeded of them writing a picture), $failures different"
[ "$failures" -eq 0 ] || { echo "inputs and outcomes kept in $work"; exit 1; }
