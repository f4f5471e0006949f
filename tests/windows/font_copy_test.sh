#!/bin/sh
# The font file beside the Windows programs (VEXA_FONT_FILE): a configure
# without it says so; with it, the build copies it as unifont_jp.hex (the
# name the programs look for, whatever the file's own name is), and copies
# it again when it changes or the copy is deleted.  A tree of its own,
# configured without tests; it borrows the build's Wine prefix, which the
# configure would otherwise make, and builds none of the libraries (the
# font's copy needs none of them).
# Usage: font_copy_test.sh SOURCE TOOLCHAIN WINEPREFIX WORK
set -eu
source=$1 toolchain=$2 prefix=$3 work=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/tree"
ln -s "$prefix" "$work/tree/wineprefix"
configure() {
    cmake -S "$source" -B "$work/tree" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DVEXA_TESTS=OFF -DVEXA_MINGW_DEPS=OFF -DVEXA_FONT_FILE="$1" >"$work/configure.log" 2>&1 ||
        { cat "$work/configure.log"; fail "configure with VEXA_FONT_FILE=$1"; }
}
copy=$work/tree/bin/unifont_jp.hex

configure "$work/missing.hex"
# (cmake wraps a warning's lines)
tr -s ' \n' '  ' <"$work/configure.log" | grep -q "font file $work/missing.hex not found" ||
    { cat "$work/configure.log"; fail "a missing font file is not reported at configure time"; }
echo "a missing font file is reported"

printf '0041:0000000018242442427E424242420000\n' >"$work/my font.hex"
configure "$work/my font.hex"
! grep -q "font file" "$work/configure.log" || fail "a font file that is there is reported missing"
[ ! -e "$copy" ] || fail "the font is copied at configure time"
cmake --build "$work/tree" --target vexa_font >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build"; }
cmp "$work/my font.hex" "$copy" || fail "the build did not copy the font as unifont_jp.hex"
echo "the build copies the font"

sleep 1  # a later time stamp than the copy's
printf '0042:0000007C4242427C424242427C0000\n' >>"$work/my font.hex"
cmake --build "$work/tree" --target vexa_font >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build"; }
cmp "$work/my font.hex" "$copy" || fail "a changed font is not copied again"
rm "$copy"
cmake --build "$work/tree" --target vexa_font >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build"; }
cmp "$work/my font.hex" "$copy" || fail "a deleted copy is not made again"
echo "a changed or deleted copy is made again"
