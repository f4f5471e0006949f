#!/bin/bash
# The Windows programs (under Wine) with names longer than 300 characters
# where the comparison with the Linux programs cannot go:
# - a full disk, faked by a limit on the size of the files that the
#   program's process writes (ulimit -f, with SIGXFSZ ignored, so that a
#   write past it fails as on a full disk): txt2vexa writing a new file and
#   replacing an old one, and vexashow making a missing screen with its
#   folders, each first without the limit; with it, each says so, ends
#   with status 2, leaves the old file whole and no other file behind;
# - the programs installed in such a folder: vexascreen finds the font
#   beside itself and draws the same text as from the build's folder.
# The limit holds the program's process only: the Wine server, which the
# test run keeps (wine_server.sh) or which a run started shortly before,
# writes nothing for it.
#
# Usage: long_paths.sh WINDOWS_BIN WINE_RUN SAMPLES
set -u
win=$1
wine_run=$2
samples=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-long-paths-XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT

winpath() {   # the Windows name Wine gives a Linux path
    local p=${1//\//\\}
    echo "Z:$p"
}
piece() {   # piece CHAR N: CHAR N times
    printf "%${2}s" "" | tr ' ' "$1"
}

# Five folders of 60 characters: 304 in all, relative to $work.
long="$(piece a 60)/$(piece b 60)/$(piece c 60)/$(piece d 60)/$(piece e 60)"
mkdir -p "$work/$long"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run BLOCKS PROGRAM ARGS...: the Windows program in $work, the files that
# it writes held to BLOCKS KiB ("unlimited": not held); sets status and err
# (standard error, CRs dropped).
run() {
    local blocks=$1 prog=$2
    shift 2
    err=$(cd "$work" && trap '' XFSZ && ulimit -f "$blocks" &&
        "$wine_run" "$(winpath "$win")\\$prog.exe" "$@" 2>&1 >/dev/null </dev/null)
    status=$?
    err=${err//$'\r'/}
}

# files FOLDER: the names of the files under FOLDER (in $work), one a line.
files() {
    (cd "$work/$1" && find . -type f | sort)
}

house_txt=$(winpath "$samples/house32.txt")
house=$(winpath "$samples/house32.vxa")

# txt2vexa: a new file and an old one replaced, then the same on a full disk.
run unlimited txt2vexa "$house_txt" "$long/new.vxa"
[ "$status" = 0 ] && [ -z "$err" ] && cmp -s "$work/$long/new.vxa" "$samples/house32.vxa" ||
    fail "txt2vexa to a new file: status $status, $err"
rm -f "$work/$long/new.vxa"
cp "$samples/face48.vxa" "$work/$long/old.vxa"
run unlimited txt2vexa "$house_txt" "$long/old.vxa"
[ "$status" = 0 ] && [ -z "$err" ] && cmp -s "$work/$long/old.vxa" "$samples/house32.vxa" ||
    fail "txt2vexa over an old file: status $status, $err"

cp "$samples/face48.vxa" "$work/$long/old.vxa"
run 0 txt2vexa "$house_txt" "$long/old.vxa"
[ "$status" = 2 ] && [ "$err" = "write error $long/old.vxa" ] ||
    fail "txt2vexa over an old file on a full disk: status $status, $err"
cmp -s "$work/$long/old.vxa" "$samples/face48.vxa" || fail "the old file was changed on a full disk"
run 0 txt2vexa "$house_txt" "$long/new.vxa"
[ "$status" = 2 ] && [ "$err" = "write error $long/new.vxa" ] ||
    fail "txt2vexa to a new file on a full disk: status $status, $err"
[ "$(files "$long")" = "./old.vxa" ] || fail "files left beside the target on a full disk: $(files "$long")"
echo "txt2vexa: a new file and an old one replaced; on a full disk the old one whole and nothing else left"

# vexashow: a missing screen made with its folders, then the same on a full
# disk (16 KiB of its 64 KiB written).
screen="$long/made/state/screen"
export VEXA_SCREEN=$screen
run unlimited vexashow "$house" 0 0
[ "$status" = 0 ] && [ -z "$err" ] && [ "$(wc -c <"$work/$screen")" = 65536 ] ||
    fail "vexashow on a missing screen: status $status, $err"
[ "$(files "$long/made")" = "./state/screen" ] || fail "files left beside the screen: $(files "$long/made")"
rm -rf "${work:?}/$long/made"
run 16 vexashow "$house" 0 0
[ "$status" = 2 ] && [ "${err#"cannot create screen $screen: "}" != "$err" ] ||
    fail "vexashow on a missing screen on a full disk: status $status, $err"
[ -z "$(files "$long/made" 2>/dev/null)" ] || fail "files left on a full disk: $(files "$long/made")"
echo "vexashow: a missing screen made; on a full disk nothing left"

# vexascreen installed in a long folder finds its font.
folder="$work/$long/vexa tools"
mkdir -p "$folder"
cp "$win/vexascreen.exe" "$win/unifont_jp.hex" "$folder/" || exit 2
head -c 65536 /dev/zero >"$work/zeros"
for side in build long; do
    cp "$work/zeros" "$work/screen-$side"
    exe="$(winpath "$win")\\vexascreen.exe"
    [ "$side" = long ] && exe="$(winpath "$folder")\\vexascreen.exe"
    err=$(cd "$work" && VEXA_SCREEN=screen-$side "$wine_run" "$exe" text 5 7 Hello 2>&1 >/dev/null </dev/null)
    status=$?
    [ "$status" = 0 ] && [ -z "$err" ] || fail "vexascreen text from the $side folder: status $status, $err"
done
! cmp -s "$work/screen-build" "$work/zeros" || fail "vexascreen text drew nothing"
cmp -s "$work/screen-build" "$work/screen-long" || fail "vexascreen text from a long folder drew another screen"
echo "vexascreen in a folder of ${#folder} characters draws text with the font beside it"

[ "$failures" -eq 0 ]
