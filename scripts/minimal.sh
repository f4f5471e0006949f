#!/bin/sh
# The build a packager or a new user makes on a bare machine: no SDL2, libpng,
# X11 or GoogleTest, no build type given.  Configures and builds, installs
# into a DESTDIR with --prefix /usr, checks what is there and runs each
# installed program once.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
b=build/minimal
stage=$(pwd)/build/minimal-stage
rm -rf "$b" "$stage"
# (X11 is looked for only by the tests, which GoogleTest's absence leaves out.)
cmake --no-warn-unused-cli -S . -B "$b" -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DVEXA_PIXBUF_LOADER=OFF >"$b.log" 2>&1 ||
    { cat "$b.log"; exit 1; }
grep -E "not found|build type" "$b.log"
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$b/CMakeCache.txt" || { echo "minimal: not a Release build" >&2; exit 1; }
cmake --build "$b" -j "$(nproc)" >/dev/null
DESTDIR="$stage" cmake --install "$b" --prefix /usr >/dev/null

fail() { echo "minimal: $*" >&2; exit 1; }
u="$stage/usr"
for f in bin/vexadump bin/txt2vexa bin/vexashow bin/vexascreen \
    share/man/man1/vexadump.1 share/man/man1/txt2vexa.1 share/man/man1/vexashow.1 share/man/man1/vexascreen.1 \
    share/man/man5/vexa.5 share/doc/vexa-tools/LICENSE share/doc/vexa-tools/README.md \
    include/vexa/vexa.h include/vexa/args.h include/vexa/gr.h \
    lib/libvexa.a lib/cmake/vexa/vexaConfig.cmake lib/pkgconfig/vexa.pc; do
    [ -f "$u/$f" ] || fail "not installed: usr/$f"
done
grep -q '^prefix=/usr$' "$u/lib/pkgconfig/vexa.pc" || fail "vexa.pc does not name /usr"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VEXA_SCREEN="$work/screen"
export VEXA_SCREEN
"$u/bin/vexadump" samples/face48.vxa >"$work/face.txt"
cmp "$work/face.txt" samples/face48.txt || fail "vexadump printed another picture"
"$u/bin/txt2vexa" samples/house32.txt "$work/house.vxa"
cmp "$work/house.vxa" samples/house32.vxa || fail "txt2vexa wrote other bytes"
"$u/bin/vexashow" samples/face48.vxa 10 10
"$u/bin/vexascreen" term -width:40 >"$work/term.txt"
[ -s "$work/term.txt" ] || fail "vexascreen term printed nothing"
for mode in show "png $work/out.png"; do
    status=0
    # shellcheck disable=SC2086
    "$u/bin/vexascreen" $mode 2>"$work/err" || status=$?
    want="${mode%% *} is not available in this build"
    [ "$status" -eq 2 ] && [ "$(tr -d '\r' <"$work/err")" = "$want" ] ||
        fail "vexascreen $mode: status $status, \"$(cat "$work/err")\", want 2 and \"$want\""
done
[ "$("$u/bin/vexascreen" --version | tr -d '\r')" = "vexascreen 1.0.0" ] || fail "vexascreen --version"
echo "minimal: built without SDL2, libpng, X11 and GoogleTest (Release); installed into $stage; each program ran"
