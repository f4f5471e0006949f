#!/bin/sh
# Builds the programs and runs the main job on a bundled sample: prints the
# 48 x 48 sample face as a text picture, then converts the picture back and
# checks that the round trip gave the same bytes.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
bin=build/default/tools
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$bin/vexadump" samples/face48.vxa | tee "$out/face.txt" | tr -d '\r'
"$bin/txt2vexa" "$out/face.txt" "$out/face.vxa"
cmp samples/face48.vxa "$out/face.vxa" && echo "round trip: samples/face48.vxa -> text -> same 576 bytes"
