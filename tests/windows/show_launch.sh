#!/bin/bash
# vexascreen show starts vexascreen-show.exe beside it with its own words:
# run from a folder whose name holds blanks (as a user's folder may), with
# arguments that hold blanks, quotes and backslashes, the window program
# must get each word as it was given (it names an unknown option in its
# message) and vexascreen must end with its status.
#
# Usage: show_launch.sh WINDOWS_BIN WINE_RUN
set -u
win=$1
wine_run=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-show-launch-XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
folder="$work/Program Files/vexa tools"
mkdir -p "$folder"
cp "$win/vexascreen.exe" "$win/vexascreen-show.exe" "$folder/" || exit 2
exe="Z:${folder//\//\\}\\vexascreen.exe"

failures=0
check() {   # check ARG FIRST_LINE: vexascreen show ARG
    local arg=$1 want=$2 got status
    "$wine_run" "$exe" show "$arg" </dev/null >/dev/null 2>"$work/err"
    status=$?
    got=$(tr -d '\r' <"$work/err")
    local first=${got%%$'\n'*} rest=${got#*$'\n'}
    local usage=${rest%%$'\n'*}
    if [ "$first" != "$want" ] || [ "$usage" != "usage: vexascreen.exe MODE ..." ] || [ "$status" != 1 ]; then
        echo "vexascreen show [$arg]:"
        echo "  want: $want / usage: vexascreen.exe MODE ... / status 1"
        echo "  got:  $first / $usage / status $status"
        failures=$((failures + 1))
    fi
}

check '-zoom:9' 'show: -zoom takes a whole number from 1 to 4, as in -zoom:1'
check '-q"a b\' 'show: unknown option -q"a b\'
check '-qa\\\"b c' 'show: unknown option -qa\\\"b c'
check '-q	tab\\' 'show: unknown option -q	tab\\'
check '-q\\' 'show: unknown option -q\\'
[ "$failures" -eq 0 ] && echo "5 launches, each word passed as it was"
[ "$failures" -eq 0 ]
