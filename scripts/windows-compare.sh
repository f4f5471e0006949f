#!/bin/bash
# Runs the Linux programs and the Windows ones (under Wine) on the same
# inputs and compares what they give: standard output, standard error, exit
# status, the files they write and the screen after they draw.
#
# Usage: scripts/windows-compare.sh [linux_bin [windows_bin]]
# (defaults build/ci/bin and build/mingw/bin; the Wine prefix is the one of
# the mingw build, through its wine-run).
set -eu
cd "$(dirname "$0")/.."
lin=$(cd "${1:-build/ci/bin}" && pwd)
win=$(cd "${2:-build/mingw/bin}" && pwd)
wine_run=$(cd "$win/.." && pwd)/wine-run
for p in vexadump txt2vexa vexashow vexascreen; do
    [ -x "$lin/$p" ] || { echo "missing $lin/$p" >&2; exit 2; }
    [ -f "$win/$p.exe" ] || { echo "missing $win/$p.exe" >&2; exit 2; }
done
[ -x "$wine_run" ] || { echo "missing $wine_run" >&2; exit 2; }

checks=0
failures=0
work=$(mktemp -d /tmp/vexa-compare-XXXXXX)
# One Wine server for the whole run: a program started while the server of
# the one before is shutting down can fail without a word (status 1).
"$wine_run" --keep-server
# The inputs are random: after a difference the folder stays, to look at.
trap '"$wine_run" --stop-server; [ "$failures" -eq 0 ] && rm -rf "$work" || echo "inputs and outcomes kept in $work"' EXIT
mkdir -p "$work/lin" "$work/win"

fail() {
    echo "DIFFERENT: $*"
    failures=$((failures + 1))
}

# compare NAME SETUP PROGRAM ARGS...: runs the program in a folder of its
# own on each side, after SETUP (a shell function run in that folder), and
# compares the outcome, the folder's files included.  Both sides are started
# by a Windows path, Z:\...\PROGRAM.exe, so that the name in a usage line is
# the same.
compare() {
    local name=$1 setup=$2 prog=$3
    shift 3
    local side
    for side in lin win; do
        rm -rf "$work/$side/run"
        mkdir "$work/$side/run"
        (cd "$work/$side/run" && "$setup")
    done
    (
        cd "$work/lin/run"
        set +e
        (exec -a "Z:\\tools\\$prog.exe" "$lin/$prog" "$@") >../out 2>../err
        echo $? >../status
    )
    (
        cd "$work/win/run"
        set +e
        # Wine starts the program by the Windows path it is given, which
        # becomes its argv[0].
        "$wine_run" "Z:${win//\//\\}\\$prog.exe" "$@" >../out 2>../err
        echo $? >../status
    )
    checks=$((checks + 1))
    local what
    for what in status out err; do
        cmp -s "$work/lin/$what" "$work/win/$what" || {
            fail "$name: $what"
            diff <(od -c "$work/lin/$what" | head -20) <(od -c "$work/win/$what" | head -20) | head -12 || true
        }
    done
    if ! diff -r "$work/lin/run" "$work/win/run" >/dev/null; then
        fail "$name: files"
        diff -rq "$work/lin/run" "$work/win/run" | head -5 || true
    fi
}

# Inputs, the same bytes on both sides.
random_file() {   # random_file NAME BYTES
    head -c "$2" /dev/urandom >"$work/$1"
}
for n in 576 256 384; do
    for k in 1 2 3; do
        random_file "img$n-$k.vxa" "$n"
    done
done
random_file odd.vxa 300
# Text pictures: CR CR LF line ends, a Ctrl-Z before the end, a Ctrl-Z at the
# start of a line, LF only.
"$lin/vexadump" "$work/img256-1.vxa" >"$work/pic256.txt"
"$lin/vexadump" "$work/img576-1.vxa" | sed 's/\r$/\r\r/' >"$work/crcrlf.txt"
{ head -c 300 "$work/pic256.txt"; printf '\032'; tail -c +301 "$work/pic256.txt"; } >"$work/ctrlz.txt"
{ head -n 10 "$work/pic256.txt"; printf '\032garbage\r\n'; } >"$work/ctrlz-line.txt"
"$lin/vexadump" "$work/img384-2.vxa" | tr -d '\r' >"$work/lf.txt"

inputs() { cp "$work"/*.vxa "$work"/*.txt .; }
inputs_and_screen() {
    inputs
    head -c 65536 /dev/zero >screen
}
inputs_and_drawn_screen() {
    inputs
    cp "$work/drawn-screen" screen
}
wrong_screen() {
    inputs
    head -c 65535 /dev/zero >screen
}
folder_screen() {
    inputs
    mkdir screen
}
nothing() { :; }

# vexadump: every size, -r before and after, usage by the Windows name.
for f in "$work"/img*.vxa; do
    b=$(basename "$f")
    compare "vexadump $b" inputs vexadump "$b"
    compare "vexadump -r $b" inputs vexadump -r "$b"
    compare "vexadump $b /r" inputs vexadump "$b" /r
done
compare "vexadump odd length" inputs vexadump odd.vxa
compare "vexadump missing" inputs vexadump missing.vxa
compare "vexadump of a folder" folder_screen vexadump screen
japanese_name() {
    inputs
    cp img576-2.vxa 顔.vxa
}
compare "vexadump of a file with a Japanese name" japanese_name vexadump -r 顔.vxa
compare "txt2vexa to a Japanese name" inputs txt2vexa pic256.txt 家.vxa
compare "vexadump usage" nothing vexadump
compare "txt2vexa usage" nothing txt2vexa one.txt
compare "vexashow usage" nothing vexashow face.vxa
compare "vexascreen usage" nothing vexascreen

# txt2vexa: round trips, CR CR LF, Ctrl-Z, LF only, over an existing file.
for t in pic256 crcrlf ctrlz ctrlz-line lf; do
    compare "txt2vexa $t.txt" inputs txt2vexa "$t.txt" out.vxa
done
compare "txt2vexa over its own input" inputs txt2vexa pic256.txt img256-1.vxa
compare "txt2vexa missing" inputs txt2vexa missing.txt out.vxa
compare "txt2vexa into a folder that is not there" inputs txt2vexa pic256.txt no/such/out.vxa

# vexashow at wrapped and far coordinates, -r, on a fresh and a drawn screen.
export VEXA_SCREEN=screen
for xy in "0 0" "100 50" "630 230" "65535 65535" "65536 65791" "32767 32767" "600 200" "+16 16px"; do
    for f in img576-1.vxa img256-2.vxa img384-3.vxa; do
        # shellcheck disable=SC2086
        compare "vexashow $f $xy" inputs_and_screen vexashow $f $xy
        # shellcheck disable=SC2086
        compare "vexashow -r $f $xy" inputs_and_screen vexashow -r $f $xy
    done
done
compare "vexashow creates the screen" inputs vexashow img576-2.vxa 10 10
compare "vexashow on a 65535-byte screen" wrong_screen vexashow img576-2.vxa 10 10
compare "vexashow on a folder" folder_screen vexashow img576-2.vxa 10 10

# vexascreen: the terminal preview of a screen that vexashow drew, clear and
# text.
VEXA_SCREEN=$work/drawn-screen "$lin/vexashow" "$work/img576-3.vxa" 65530 20
VEXA_SCREEN=$work/drawn-screen "$lin/vexashow" -r "$work/img384-1.vxa" 300 100
VEXA_SCREEN=$work/drawn-screen "$lin/vexascreen" text 20 200 "vexa" "テスト"
for opts in "" "-width:8" "-width:640" "-tall" "-width:33 -tall"; do
    # shellcheck disable=SC2086
    compare "vexascreen term $opts" inputs_and_drawn_screen vexascreen term $opts
done
compare "vexascreen term, no screen" inputs vexascreen term
compare "vexascreen term, 65535 bytes" wrong_screen vexascreen term
compare "vexascreen term, a folder" folder_screen vexascreen term
for level in 0 1 2 3 4; do
    compare "vexascreen clear $level" inputs_and_drawn_screen vexascreen clear $level
done
compare "vexascreen text" inputs_and_drawn_screen vexascreen text 5 7 "Hello," "ワールド"
compare "vexascreen text, Shift JIS of ASCII" inputs_and_drawn_screen vexascreen text 600 230 "AB" -sjis
compare "vexascreen text without words" inputs_and_drawn_screen vexascreen text 0 0
compare "vexascreen text, no glyph" inputs_and_drawn_screen vexascreen text 0 0 "😀"
unset VEXA_SCREEN

# Many programs drawing at once lose no pixel: 36 pictures of 32 x 32 at
# odd columns, whose edge columns share screen bytes, drawn by the .exe's
# all at once (into an existing screen, then into one that none has created
# yet) give the screen of the Linux program drawing them one after another.
for i in $(seq 0 35); do
    random_file "many$i.vxa" 256
done
for i in $(seq 0 35); do
    VEXA_SCREEN=$work/many-lin "$lin/vexashow" "$work/many$i.vxa" $((3 + 32 * (i % 18))) $((5 + 40 * (i / 18)))
done
for start in zeros none; do
    checks=$((checks + 1))
    rm -f "$work/many-win"
    [ $start = zeros ] && head -c 65536 /dev/zero >"$work/many-win"
    pids=""
    for i in $(seq 0 35); do
        VEXA_SCREEN=$work/many-win "$wine_run" "$win/vexashow.exe" "$work/many$i.vxa" \
            $((3 + 32 * (i % 18))) $((5 + 40 * (i / 18))) &
        pids="$pids $!"
    done
    bad=0
    for p in $pids; do
        wait "$p" || bad=1
    done
    [ $bad -eq 0 ] && cmp -s "$work/many-lin" "$work/many-win" || fail "36 vexashow.exe at once, screen $start"
done

# What the Windows build does not have yet says so.
for mode in show png; do
    checks=$((checks + 1))
    set +e
    err=$(cd "$work" && VEXA_SCREEN=screen "$wine_run" "$win/vexascreen.exe" $mode out.png 2>&1 >/dev/null)
    status=$?
    set -e
    [ "$status" -eq 2 ] && [ "$err" = "$(printf '%s is not available in this build\r' $mode)" ] ||
        fail "vexascreen.exe $mode: status $status, $err"
done

echo "$checks comparisons, $failures different"
[ "$failures" -eq 0 ]
