#!/bin/sh
# The zip for Windows users, made by cpack as the package target makes it:
# named vexa-tools-VERSION-win64.zip, one folder of that name holding every
# program the build made (the same bytes), the font file, README.txt,
# LICENSE.txt and doc\ with the man page of each program and of the format
# as Windows text, the studio page in studio\ when the build packages it
# (STUDIO, its file as the wasm build made it), and nothing else; no program
# needs a DLL that is neither Windows' own nor in the zip.
# Usage: package_zip_test.sh BUILD BIN SOURCE FONT VERSION OBJDUMP WINEPREFIX WORK [STUDIO]
set -eu
build=$1 bin=$2 source=$3 font=$4 version=$5 objdump=$6 prefix=$7 work=$8 studio=${9-}
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G ZIP"; }
top=vexa-tools-$version-win64
zip=$work/out/$top.zip
[ -f "$zip" ] || fail "no $top.zip: $(ls "$work/out")"
echo "made $top.zip"

# What it must hold.
{
    for exe in "$bin"/*.exe; do
        name=$(basename "$exe" .exe)
        echo "$top/$name.exe"
        [ -f "$source/man/$name.1" ] && echo "$top/doc/$name.1.txt"
    done
    for page in "$source"/man/*.5; do
        echo "$top/doc/$(basename "$page").txt"
    done
    echo "$top/doc/"
    echo "$top/unifont_jp.hex"
    echo "$top/README.txt"
    echo "$top/LICENSE.txt"
    if [ -n "$studio" ]; then
        echo "$top/studio/"
        echo "$top/studio/vexa-studio.html"
    fi
} | LC_ALL=C sort >"$work/want"
unzip -Z1 "$zip" | LC_ALL=C sort >"$work/got"
if ! cmp -s "$work/want" "$work/got"; then
    diff "$work/want" "$work/got" >&2 || true
    fail "the zip's contents (< wanted, > found)"
fi
echo "contents:"
sed 's/^/  /' "$work/got"

mkdir "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$zip")
dir=$work/unpacked/$top
for exe in "$bin"/*.exe; do
    cmp "$exe" "$dir/$(basename "$exe")" || fail "$(basename "$exe") is not the one built"
done
cmp "$font" "$dir/unifont_jp.hex" || fail "unifont_jp.hex is not $font"
if [ -n "$studio" ]; then
    cmp "$studio" "$dir/studio/vexa-studio.html" || fail "studio/vexa-studio.html is not $studio"
fi

# Windows text: every line ends in CR LF.
crlf() {
    lines=$(wc -l <"$1")
    [ "$lines" -gt 0 ] || fail "$1 is empty"
    [ "$(grep -c "$(printf '\r')\$" "$1")" -eq "$lines" ] || fail "$1: a line does not end in CR LF"
}
for doc in README LICENSE; do
    crlf "$dir/$doc.txt"
    src=$source/$doc
    [ -f "$src" ] || src=$source/$doc.md
    tr -d '\r' <"$dir/$doc.txt" | cmp -s - "$src" || fail "$doc.txt is not $(basename "$src")"
done
for page in "$dir"/doc/*.txt; do
    crlf "$page"
    name=$(basename "$page" .txt)          # vexadump.1
    head=$(echo "${name%.*}" | tr a-z A-Z)"(${name##*.})"
    head -n 1 "$page" | grep -q "^$head " || fail "$page does not begin with the page's heading $head"
    # Plain text: no overstrike, no escape sequence, no hyphenation mark.
    if LC_ALL=C grep -q "$(printf '[\010\033]')" "$page" || grep -q '‐' "$page"; then
        fail "$page is not plain text"
    fi
done

# The DLLs each program needs: Windows' own (in the Wine prefix's system32)
# or one in the zip.
system32=$prefix/drive_c/windows/system32
for exe in "$dir"/*.exe; do
    for dll in $("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
        lower=$(echo "$dll" | tr A-Z a-z)
        [ -e "$system32/$lower" ] || [ -e "$dir/$dll" ] ||
            fail "$(basename "$exe") needs $dll, which is not part of Windows or of the zip"
    done
done
echo "every program needs only Windows' own DLLs"
