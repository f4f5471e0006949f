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

# vexa-studio (Architecture: all): the page the wasm preset builds, with its
# launcher, made with dpkg-deb from what that build installs (building the
# wasm preset first if its page is not there).
studio_html=build/wasm/web/studio/vexa-studio.html
if [ ! -f "$studio_html" ]; then
    echo "package: $studio_html is not there: building the wasm preset"
    cmake --preset wasm >/dev/null
    cmake --build --preset wasm -j "$(nproc)" >/dev/null
fi
root="$work/vexa-studio"
DESTDIR="$root" cmake --install build/wasm --component studio --prefix /usr >/dev/null
[ -f "$root/usr/share/vexa-tools/studio/vexa-studio.html" ] || fail "the wasm build installs no studio page"
doc="$root/usr/share/doc/vexa-studio"
mkdir -p "$doc" "$root/DEBIAN"
cp debian/copyright "$doc/copyright"
gzip -9n <debian/changelog >"$doc/changelog.gz"
size=$(du -k -s "$root/usr" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: vexa-studio
Version: $version
Architecture: all
Maintainer: $(sed -n 's/^Maintainer: //p' debian/control)
Installed-Size: $size
Depends: xdg-utils
Recommends: chromium | firefox-esr | www-browser
Suggests: vexa-tools, vexa-screen
Section: graphics
Priority: optional
Description: pixel editor for vexa images, in the web browser
 The vexa studio is one HTML page that opens from disk in a current web
 browser, with no server and no network: it draws vexa images (48x48,
 32x32 and 64x24 pixels in four levels) pixel by pixel, brings PNG and
 JPEG pictures in with every option of img2vexa and a live preview, and
 lays pictures out on the machine's 640x240 screen.  It saves what the
 command-line tools make, byte for byte, and a DOS batch file that draws
 the same screen on the machine.
 .
 The page runs the vexa tools' own code, compiled to WebAssembly.  The
 desktop menu entry opens it in the default browser.
EOF
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/libexec/vexa/vexa-studio"
(cd "$root" && find usr -type f -exec md5sum {} + | LC_ALL=C sort -k2) >"$root/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$root" "build/deb/vexa-studio_${version}_all.deb" >/dev/null
lintian --fail-on error,warning --display-info "build/deb/vexa-studio_${version}_all.deb" ||
    fail "lintian reports errors or warnings on vexa-studio"
echo "package: vexa-studio_${version}_all.deb: lintian: no error, no warning"

$sudo dpkg -i build/deb/*.deb >/dev/null
out=$(mktemp)
/usr/bin/vexadump samples/face48.vxa >"$out"
cmp "$out" samples/face48.txt || fail "/usr/bin/vexadump printed another picture"
rm -f "$out"
echo "package: installed $(ls build/deb/*.deb | wc -l) packages; /usr/bin/vexadump prints samples/face48.vxa"
cmp /usr/share/vexa-tools/studio/vexa-studio.html "$studio_html" || fail "the installed studio page is not the one built"
grep -qx "Exec=/usr/libexec/vexa/vexa-studio" /usr/share/applications/vexa-studio.desktop ||
    fail "vexa-studio.desktop does not start the installed launcher"
grep -q '"/usr/share/vexa-tools/studio/vexa-studio.html"' /usr/libexec/vexa/vexa-studio ||
    fail "the launcher does not open the installed page"
echo "package: vexa-studio installs the page and its launcher"
