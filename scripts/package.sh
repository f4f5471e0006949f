#!/bin/sh
# Builds the Debian packages from a copy of the tree (so that the tree stays
# clean), checks them with lintian (no error, no warning), installs them with
# dpkg -i and runs the installed vexadump on a sample.
# The .debs land in build/deb/.  Needs root (or sudo) to install packages.
# With VEXA_WERROR=ON in the environment (as CI runs it) the package is
# built with warnings as errors, under the package's own compiler flags
# (dpkg-buildflags: -O2 -D_FORTIFY_SOURCE=2 -fstack-protector-strong ...).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh packages-deb.txt
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
# The build-depends of debian/control, whatever is missing of them.
if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -qq ./ >/dev/null
fi

version=$(dpkg-parsechangelog -S Version)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src="$work/vexa-tools-$version"
mkdir "$src"
tar --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$src"
echo "package: dpkg-buildpackage -b -us -uc${VEXA_WERROR:+, VEXA_WERROR=$VEXA_WERROR} (log in build/deb/build.log)"
mkdir -p build/deb
rm -f build/deb/*.deb build/deb/*.buildinfo build/deb/*.changes
if ! (cd "$src" && dpkg-buildpackage -b -us -uc -j"$(nproc)") >build/deb/build.log 2>&1; then
    tail -40 build/deb/build.log
    # (A parallel build's compiler message is often far above the end.)
    grep -E ': (error|warning): ' build/deb/build.log | head -20 || true
    echo "package: dpkg-buildpackage failed" >&2
    exit 1
fi
# What the package's build was configured with.
cache=$(ls "$src"/obj-*/CMakeCache.txt)
echo "package: $(grep '^CMAKE_CXX_FLAGS:' "$cache")"
if [ "${VEXA_WERROR-}" = ON ] && ! grep -q '^VEXA_WERROR:BOOL=ON$' "$cache"; then
    echo "package: VEXA_WERROR=ON did not reach the package's configure step" >&2
    exit 1
fi
mv "$work"/*.deb "$work"/*.buildinfo "$work"/*.changes build/deb/
ls build/deb/*.deb

fail() { echo "package: $*" >&2; exit 1; }
lintian --fail-on error,warning --display-info build/deb/*.deb || fail "lintian reports errors or warnings"
echo "package: lintian: no error, no warning"

tools=$(ls build/deb/vexa-tools_*.deb)
depends=$(dpkg-deb -f "$tools" Depends)
case "$depends" in
    *sdl* | *SDL* | *x11* | *png*) fail "vexa-tools depends on more than the C library: $depends" ;;
esac
dpkg-deb -c "$tools" | grep >/dev/null '/usr/bin/vexadump$' || fail "vexadump is not in $tools"
echo "package: vexa-tools depends on: $depends"

$sudo dpkg -i build/deb/*.deb >/dev/null
out=$(mktemp)
/usr/bin/vexadump samples/face48.vxa >"$out"
cmp "$out" samples/face48.txt || fail "/usr/bin/vexadump printed another picture"
rm -f "$out"
echo "package: installed $(ls build/deb/*.deb | wc -l) packages; /usr/bin/vexadump prints samples/face48.vxa"
