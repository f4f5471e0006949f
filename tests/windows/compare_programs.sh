#!/bin/bash
# Runs the Windows programs (under Wine) and the Linux ones on the same
# inputs and compares what they give: exit status, standard output,
# standard error, the files they write and the screen after they draw.
#
# Usage: compare_programs.sh WINDOWS_BIN WINE_RUN LINUX_BIN INPUTS_EXE SEED GROUP
# WINDOWS_BIN holds the .exe programs; INPUTS_EXE (vexa_compare_inputs.exe,
# compare_inputs.cpp) makes the inputs from SEED and the list of runs;
# GROUP picks the runs of one group of that list.  The group
# vexashow_at_once is drawn by the Linux program one run after another and
# by the Windows one all at once, and the screens compared.  Without
# LINUX_BIN (empty, or without the programs) the comparison is skipped:
# exit status 77.
set -u
win=$1
wine_run=$2
lin=$3
inputs_exe=$4
seed=$5
group=$6

if [ -z "$lin" ]; then
    echo "skipped: no Linux programs to compare with (configure with -DVEXA_LINUX_BIN=FOLDER)"
    exit 77
fi
for p in vexadump txt2vexa vexashow vexa2png png2vexa img2vexa vexascreen; do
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

seed_note() {
    echo "inputs made with seed $seed (vexa_compare_inputs.exe DIR $seed makes them again); inputs and outcomes kept in $work"
}

"$wine_run" "$(winpath "$inputs_exe")" "$(winpath "$work/in")" "$seed" </dev/null || {
    echo "cannot make the inputs"
    failures=1
    exit 1
}

# prepare SIDE SETUP: the run's folder of one side, emptied, then given what
# SETUP says (compare_inputs.cpp); sets VEXA_SCREEN.
prepare() {
    local side=$1 item name as
    rm -rf "${work:?}/$side"
    mkdir "$work/$side"
    export VEXA_SCREEN=../in/screen
    [ "$2" = - ] && return 0
    local IFS=,
    for item in $2; do
        case $item in
            screen:none) VEXA_SCREEN=screen ;;
            screen:folder) VEXA_SCREEN=screen; mkdir "$work/$side/screen" ;;
            screen-path:*) VEXA_SCREEN=${item#screen-path:} ;;
            screen:*) VEXA_SCREEN=screen; cp "$work/in/${item#screen:}" "$work/$side/screen" ;;
            copy:*)
                name=${item#copy:}
                as=${name#*:}
                name=${name%%:*}
                mkdir -p "$(dirname "$work/$side/$as")"
                cp "$work/in/$name" "$work/$side/$as"
                ;;
            dir:*) mkdir -p "$work/$side/${item#dir:}" ;;
            *) echo "unknown setup $item"; exit 2 ;;
        esac
    done
}

# The files of a folder with their checksums, to see whether a run changed it.
listing() {
    (cd "$1" && find . -type f -exec cksum {} + | sort)
}

if [ "$group" = vexashow_at_once ]; then
    # 36 pictures whose edge columns share screen bytes, drawn by the .exe's
    # all at once (into an existing screen, then into one that none has
    # created yet), lose no pixel: the screen is the one of the Linux
    # program drawing them one after another.
    mapfile -t runs < <(awk -v g="$group" '$1 == g { $1 = $2 = $3 = $4 = ""; print substr($0, 5) }' "$work/in/cases")
    if [ "${#runs[@]}" -eq 0 ]; then
        echo "no runs in group $group"
        exit 2
    fi
    for args in "${runs[@]}"; do
        # shellcheck disable=SC2086  # the arguments are words
        (cd "$work/in" && VEXA_SCREEN=../many-lin "$lin/vexashow" $args </dev/null) ||
            { failures=1; echo "Linux vexashow $args failed"; }
    done
    for start in zeros none; do
        rm -f "$work/many-win"
        [ $start = zeros ] && cp "$work/in/zeros" "$work/many-win"
        pids=()
        for args in "${runs[@]}"; do
            # shellcheck disable=SC2086
            (cd "$work/in" && VEXA_SCREEN=../many-win exec "$wine_run" "$(winpath "$win")\\vexashow.exe" $args </dev/null) &
            pids+=($!)
        done
        bad=0
        for p in "${pids[@]}"; do
            wait "$p" || bad=1
        done
        if [ $bad -ne 0 ] || ! cmp -s "$work/many-lin" "$work/many-win"; then
            failures=$((failures + 1))
            echo "DIFFERENT: ${#runs[@]} vexashow.exe at once, screen $start (a run failed: $bad)"
            cp "$work/many-win" "$work/many-win-$start"
        fi
    done
    echo "$group: ${#runs[@]} pictures drawn at once on two screens, $failures different"
    [ "$failures" -eq 0 ] || { seed_note; exit 1; }
    exit 0
fi

checks=0
succeeded=0
while read -r case_group expect setup prog args; do
    [ "$case_group" = "$group" ] || continue
    checks=$((checks + 1))
    # shellcheck disable=SC2086  # the arguments are words
    set -- $args
    prepare lin "$setup"
    before=$(listing "$work/lin")
    # Both started by a Windows path, so that the program name in a usage
    # line is the same.
    (
        cd "$work/lin" || exit 2
        (exec -a "Z:\\tools\\$prog.exe" "$lin/$prog" "$@") </dev/null >../lin.out/out 2>../lin.out/err
        echo $? >../lin.out/status
    )
    after=$(listing "$work/lin")
    # A program that Wine could not start ends with status 1 and says
    # nothing (seen now and then with many Wine processes at once); none of
    # the programs ends so of its own (a usage error prints the usage), so
    # such a run is made again, twice at most.
    for attempt in 1 2 3; do
        prepare win "$setup"
        (
            cd "$work/win" || exit 2
            "$wine_run" "$(winpath "$win")\\$prog.exe" "$@" </dev/null >../win.out/out 2>../win.out/err
            echo $? >../win.out/status
        )
        [ "$(cat "$work/win.out/status")" = 1 ] && [ ! -s "$work/win.out/out" ] && [ ! -s "$work/win.out/err" ] &&
            [ "$attempt" -lt 3 ] || break
        echo "note: $prog.exe ended with status 1 and no word (Wine could not start it): run again"
    done
    what="$prog $args (set-up $setup)"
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
        # It must have given something: standard output, or a file it wrote
        # or changed (the screen among them).
        # A picture it wrote is not empty.
        if [ "$(cat "$work/lin.out/status")" != 0 ] || { [ ! -s "$work/lin.out/out" ] && [ "$before" = "$after" ]; } ||
            [ -n "$(find "$work/lin" -name 'out.*' -size 0)" ]; then
            failures=$((failures + 1))
            echo "FAILED on both sides alike, where it must succeed and give something: $what"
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
echo "$group: $checks runs compared ($succeeded of them succeeding with an outcome), $failures different"
[ "$failures" -eq 0 ] || { seed_note; exit 1; }
