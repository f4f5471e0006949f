#!/bin/sh
# Builds the programs and runs the main job on the bundled samples: prints
# the 48 x 48 sample face as a text picture, converts the picture back and
# checks that the round trip gave the same bytes, does the same through PNG,
# then draws the samples on a fresh screen of its own and previews that
# screen in the terminal.  Installs only a compiler, CMake and libpng (for
# the PNG converters): no SDL2, X11 or GoogleTest, and the preview is
# vexascreen's text mode.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh packages-demo.txt
cmake -S . -B build/demo -DVEXA_TESTS=OFF >/dev/null
cmake --build build/demo -j "$(nproc)" >/dev/null
bin=build/demo/bin
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$bin/vexadump" samples/face48.vxa | tee "$out/face.txt" | tr -d '\r'
"$bin/txt2vexa" "$out/face.txt" "$out/face.vxa"
cmp samples/face48.vxa "$out/face.vxa" && echo "round trip: samples/face48.vxa -> text -> same 576 bytes"
"$bin/vexa2png" -scale:4 samples/face48.vxa "$out/face.png"
"$bin/png2vexa" -scale:4 "$out/face.png" "$out/back.vxa"
cmp samples/face48.vxa "$out/back.vxa" && echo "round trip: samples/face48.vxa -> 192 x 192 grey PNG -> same 576 bytes"

# A screen of the demo's own, so that the user's screen is left alone.
VEXA_SCREEN="$out/screen"
export VEXA_SCREEN
"$bin/vexashow" samples/face48.vxa 40 40
"$bin/vexashow" samples/house32.vxa 120 48
"$bin/vexashow" -r samples/vexa64x24.vxa 200 52
echo "drawn with vexashow; the screen as text (vexascreen term):"
"$bin/vexascreen" term | tr -d '\r' | head -6
