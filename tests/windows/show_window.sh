#!/bin/bash
# vexascreen.exe show under Wine, on an X server of the test's own (Xvfb):
# the window comes up showing the screen file at zoom 1 and 2 and with
# -tall (a capture of it by xwd, compared pixel by pixel with the screen by
# XWD_CHECK, vexa_xwd_check.exe); it follows what vexashow.exe draws while
# it is open; the title names the pixel under the mouse (moved by XTest);
# s saves a snapshot, the same PNG as vexascreen png; q and Escape end it
# with status 0.  How soon each draw is seen goes to standard output, where
# the benchmarks read it.
#
# Usage: show_window.sh WINDOWS_BIN WINE XWD_CHECK WINEPREFIX
# The test runs its own Wine server, started with the display set (a server
# started without one takes the desktop as 1024 x 768 and shifts windows),
# in a prefix of its own that links to WINEPREFIX's files: the server of the
# rest of the test run, started without a display, is neither used nor
# stopped.  Without Xvfb, xwd or xdotool the test is skipped (status 77).
set -u
win=$1
wine=$2
check=$3
prefix_source=$4
for tool in Xvfb xwd xdotool wineserver; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool (scripts/packages-mingw.txt)"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-show-window-XXXXXX") || exit 2
xvfb_pid=""
show_pid=""
failures=0
cleanup() {
    [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null
    [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    if [ "$failures" -eq 0 ]; then rm -rf "$work"; else echo "captures and outcomes kept in $work"; fi
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

winpath() {   # the Windows name Wine gives a Linux path
    local p=${1//\//\\}
    echo "Z:$p"
}

# The X server: a screen large enough for zoom 2 with -tall.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { failures=1; echo "Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# The prefix: its own registry, the rest linked.
mkdir "$work/prefix"
cp -a "$prefix_source"/*.reg "$prefix_source/dosdevices" "$work/prefix/" || exit 2
cp -a "$prefix_source/.update-timestamp" "$work/prefix/" 2>/dev/null
cp -rs "$prefix_source/drive_c" "$work/prefix/drive_c" || exit 2
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' LC_ALL=C.UTF-8
unset LANGUAGE
wineserver -p

screen="$work/screen"
export VEXA_SCREEN
VEXA_SCREEN=$(winpath "$screen")
mkdir "$work/run"
cd "$work/run" || exit 2

# Vexa images of every size, from a seeded generator.
RANDOM=21
make_image() {   # make_image NAME BYTES
    local i hex=""
    for ((i = 0; i < $2; i++)); do hex+=$(printf '\\x%02x' $((RANDOM & 255))); done
    printf "$hex" >"$work/$1"
}
make_image a.vxa 576
make_image b.vxa 256
make_image c.vxa 384
make_image d.vxa 576

run_win() {   # run_win PROGRAM ARGS...: a Windows program of WINDOWS_BIN
    local prog=$1
    shift
    "$wine" "$(winpath "$win")\\$prog.exe" "$@" </dev/null
}

run_win vexascreen clear 1 || { failures=1; echo "vexascreen.exe clear failed"; exit 1; }
run_win vexashow "$(winpath "$work/a.vxa")" 100 50 || fail "vexashow.exe a.vxa"
run_win vexashow "$(winpath "$work/b.vxa")" 300 100 -r || fail "vexashow.exe b.vxa"
run_win vexashow "$(winpath "$work/c.vxa")" 600 220 || fail "vexashow.exe c.vxa at the edge"

window=""
capture() {   # capture FILE: the window as xwd has it
    xwd -id "$window" -silent -out "$1" 2>/dev/null
}

# Starts vexascreen show with the options and waits for its window.
start() {
    "$wine" "$(winpath "$win")\\vexascreen.exe" show "$@" </dev/null >"$work/show.out" 2>"$work/show.err" &
    show_pid=$!
    window=""
    local _
    for _ in $(seq 300); do
        window=$(xdotool search --name '^vexa screen - ' 2>/dev/null | head -n 1)
        [ -n "$window" ] && return 0
        kill -0 "$show_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "no window came up for show $* ($(head -c 300 "$work/show.err"))"
    return 1
}

# Waits until the window shows the screen at the zoom (and -tall).
shows() {   # shows ZOOM TALL WHAT
    local _ said
    for _ in $(seq 100); do
        if capture "$work/window.xwd"; then
            said=$("$wine" "$(winpath "$check")" "$(winpath "$work/window.xwd")" "$(winpath "$screen")" "$1" "$2" </dev/null)
            [ $? -eq 0 ] && return 0
        fi
        sleep 0.1
    done
    fail "$3: the window does not show the screen: $said"
    cp "$work/window.xwd" "$work/$(echo "$3" | tr -c 'a-z0-9\n' _).xwd" 2>/dev/null
    return 1
}

key() {   # key NAME: pressed in the window (XTest), focused first
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key "$1"
}

# Presses the key and waits for the program to end; its status must be 0.
ends_with() {   # ends_with KEY WHAT
    key "$1"
    local _
    for _ in $(seq 150); do
        kill -0 "$show_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$show_pid" 2>/dev/null; then
        fail "$2: $1 does not end the window"
        kill "$show_pid"
    fi
    wait "$show_pid"
    local status=$?
    show_pid=""
    [ "$status" -eq 0 ] || fail "$2: ended by $1 with status $status ($(head -c 300 "$work/show.err"))"
}

# s: a snapshot in the current folder, its name on standard output, the
# same bytes as vexascreen png of the screen.
snapshot() {   # snapshot TALL_OPTION WHAT
    rm -f vexa-*.png
    key s
    local _ name=""
    for _ in $(seq 100); do
        name=$(tr -d '\r' <"$work/show.out" | tail -n 1)
        [ -n "$name" ] && [ -s "$name" ] && break
        sleep 0.1
    done
    : >"$work/show.out"
    if [ -z "$name" ] || [ ! -s "$name" ]; then
        fail "$2: s saved no snapshot (said '$name')"
        return
    fi
    case $name in vexa-[0-9]*.png) ;; *) fail "$2: the snapshot is named $name" ;; esac
    # shellcheck disable=SC2086  # no option, or -tall
    run_win vexascreen png "$work/expected.png" $1 || fail "vexascreen png"
    cmp -s "$name" "$work/expected.png" || fail "$2: the snapshot $name is not what vexascreen png $1 writes"
}

# zoom 1: the screen, then draws followed one after another, timed from the
# end of the drawing program to the first capture that differs.
start -zoom:1 && {
    shows 1 0 "zoom 1"
    seen_ms=""
    for round in 1 2 3 4 5; do
        capture "$work/before.xwd"
        image=$(printf 'a.vxa\nb.vxa\nc.vxa\nd.vxa\n' | sed -n "$(((round - 1) % 4 + 1))p")
        run_win vexashow "$(winpath "$work/$image")" $((round * 97 % 560)) $((round * 41 % 190)) || fail "vexashow.exe round $round"
        drawn=$(date +%s%N)
        changed=""
        for _ in $(seq 400); do
            capture "$work/after.xwd" && ! cmp -s "$work/before.xwd" "$work/after.xwd" && { changed=$(date +%s%N); break; }
            sleep 0.005
        done
        if [ -z "$changed" ]; then
            fail "round $round: the draw did not appear in the window"
        else
            seen_ms="$seen_ms$(((changed - drawn) / 1000000)) "
        fi
        shows 1 0 "zoom 1, after draw $round"
    done
    echo "Windows: change seen in the window after (ms): $seen_ms"
    snapshot "" "zoom 1"
    ends_with q "zoom 1"
}

# zoom 2: the title's readout follows the mouse; Escape ends it.
start -zoom:2 && {
    shows 2 0 "zoom 2"
    byte=$(od -A n -t u1 -j $((45 * 256 + 123 / 4)) -N 1 "$screen" | tr -d ' ')
    level=$(((byte >> (2 * (123 % 4))) & 3))
    xdotool mousemove --window "$window" 247 91
    want="vexa screen - x 123 y 45 level $level - $VEXA_SCREEN"
    title=""
    for _ in $(seq 100); do
        title=$(xdotool getwindowname "$window")
        [ "$title" = "$want" ] && break
        sleep 0.1
    done
    [ "$title" = "$want" ] || fail "zoom 2: the title is '$title', not '$want'"
    ends_with Escape "zoom 2"
}

# -tall: every row twice, at zoom 1 and 2; the snapshot tall as well.
start -zoom:1 -tall && {
    shows 1 1 "zoom 1 -tall"
    snapshot -tall "zoom 1 -tall"
    ends_with Escape "zoom 1 -tall"
}
start -tall && {
    shows 2 1 "zoom 2 (the default) -tall"
    run_win vexashow "$(winpath "$work/d.vxa")" 0 0 || fail "vexashow.exe d.vxa"
    shows 2 1 "zoom 2 -tall, after a draw"
    ends_with q "zoom 2 -tall"
}

[ "$failures" -eq 0 ] && echo "the window under Wine: zoom 1 and 2, -tall, 5 draws followed, title, snapshot, q and Escape"
[ "$failures" -eq 0 ]
