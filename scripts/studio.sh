#!/bin/sh
# Builds the studio, one HTML page to open from disk in a web browser, and
# prints where it is.  Installs what the WebAssembly build needs (Debian's
# emscripten, node and npm) when it is missing.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh packages.txt packages-wasm.txt
if ! command -v npm >/dev/null; then scripts/setup.sh packages-npm.txt; fi
if [ "$(id -u)" -eq 0 ]; then scripts/mingw-deps.sh sources; else sudo scripts/mingw-deps.sh sources; fi
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$(nproc)" --target vexa_studio >build/wasm/studio-build.log 2>&1 ||
    { tail -30 build/wasm/studio-build.log; echo "studio: the build failed (build/wasm/studio-build.log)" >&2; exit 1; }
echo "$(pwd)/build/wasm/web/studio/vexa-studio.html"
