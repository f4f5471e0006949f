#!/bin/sh
# The libraries of the cross builds, the same ones the Linux build uses,
# built as static libraries from Debian's own source packages, of the
# versions of the installed -dev packages (dpkg-query), with their Debian
# patches applied (apt-get source unpacks them through dpkg-source, which
# applies the quilt series).  Two targets:
#   mingw   the Windows build: libpng, libjpeg-turbo, SDL2, giflib,
#           libwebp (with libwebpdemux), libexif, and libheif with its
#           HEVC decoder libde265, for MinGW-w64; zlib as Debian's
#           MinGW-w64 package (libz-mingw-w64-dev) has it;
#   wasm    the WebAssembly build (emcc): zlib, libpng, libjpeg-turbo,
#           giflib, libwebp, libexif and SDL2 (its video surfaces only),
#           zlib from Debian's source too (Emscripten's own ports are
#           fetched from the network, and are not used).  libheif is left
#           out: built by emcc, its libde265 decoder turns deblocking and
#           SAO off (for speed in browsers), so a HEIC picture would not
#           decode to the Linux build's pixels, and heif.cc brings its
#           embind bindings, which every program would have to link.
# No AV1 decoder (dav1d, libaom) is built for either: AVIF is not read in
# the cross builds.
# Each library is built the way its source is meant to be: CMake where it
# has a CMakeLists.txt, else its configure script (zlib, libexif, the
# latter after autoreconf, as Debian builds it) or its Makefile (giflib).
# Every .pc file installed says, in Libs and Requires, what a static link
# needs (its Libs.private and Requires.private), as the prefix has nothing
# but static libraries and CMake's pkg_check_modules links with Libs.
#
# Usage:
#   scripts/mingw-deps.sh sources
#       As root, once per machine: adds deb-src to every stanza of
#       /etc/apt/sources.list.d/*.sources that names one of this release's
#       suites (bookworm, bookworm-updates, bookworm-security, ...), then
#       updates the package lists.  scripts/test.sh mingw runs it.
#   scripts/mingw-deps.sh build DIR TOOLCHAIN_FILE [mingw|wasm]
#       Fetches, builds and installs the target's libraries (mingw unless
#       told) into DIR/prefix (sources
#       in DIR/src, build trees in DIR/build, logs in DIR/log).  A library
#       already built there from the same Debian version, with the same
#       toolchain file and options, is kept as it is.  DIR/VERSIONS
#       lists each library, its Debian version and the patches applied.
#       The mingw and wasm presets' configure runs it
#       (cmake/VexaMingwDeps.cmake).
#
# Nothing is fetched from anywhere but the package archive apt is set up
# with.  When the archive does not give the source of the installed version
# (an update replaced it, or the suite lists a source it does not serve),
# the newest source it gives of the same upstream release is built instead,
# and both versions are named in VERSIONS and on standard error.
set -eu

# The libraries each target builds from source, in order: the -dev package
# whose version the Linux build uses, and the name of the library.
# libde265 comes before libheif, which is built with it.
LIBS_mingw="libpng-dev:libpng libjpeg62-turbo-dev:libjpeg-turbo libsdl2-dev:SDL2 libgif-dev:giflib
    libwebp-dev:libwebp libexif-dev:libexif libde265-dev:libde265 libheif-dev:libheif"
LIBS_wasm="zlib1g-dev:zlib libpng-dev:libpng libjpeg62-turbo-dev:libjpeg-turbo libgif-dev:giflib
    libwebp-dev:libwebp libexif-dev:libexif libsdl2-dev:SDL2"
# The Windows build's zlib comes built.
ZLIB_PACKAGE=libz-mingw-w64-dev

die() {
    echo "mingw-deps: $*" >&2
    exit 1
}

# --- sources ---------------------------------------------------------------

# add_deb_src FOLDER CODENAME: adds deb-src to the Types of each deb822
# stanza of FOLDER/*.sources whose suites all belong to the release CODENAME
# (the codename, or codename-something) and that is not disabled.  Prints
# the files it changed.
add_deb_src() {
    folder=$1
    codename=$2
    for file in "$folder"/*.sources; do
        [ -f "$file" ] || continue
        new="$file.vexa-new"
        awk -v codename="$codename" '
            function flush(   i, ours, n, s, suites) {
                if (count == 0) return
                ours = types_line > 0 && has_deb && !has_src && !disabled
                if (ours) {
                    n = split(suites_value, suites, /[ \t]+/)
                    if (n == 0) ours = 0
                    for (i = 1; i <= n; i++) {
                        s = suites[i]
                        if (s != codename && index(s, codename "-") != 1) ours = 0
                    }
                }
                for (i = 1; i <= count; i++) {
                    if (ours && i == types_line) { print lines[i] " deb-src"; changed = 1 }
                    else print lines[i]
                }
                count = 0; types_line = 0; has_deb = 0; has_src = 0; disabled = 0; suites_value = ""
            }
            /^[ \t]*$/ { flush(); print; next }
            {
                lines[++count] = $0
                if (tolower($1) == "types:") {
                    types_line = count
                    for (i = 2; i <= NF; i++) {
                        if ($i == "deb") has_deb = 1
                        if ($i == "deb-src") has_src = 1
                    }
                }
                if (tolower($1) == "suites:") { suites_value = $0; sub(/^[^:]*:[ \t]*/, "", suites_value) }
                if (tolower($1) == "enabled:" && tolower($2) == "no") disabled = 1
            }
            END { flush(); exit changed ? 0 : 3 }
        ' "$file" >"$new" && rc=0 || rc=$?
        if [ "$rc" -eq 0 ]; then
            cat "$new" >"$file"
            echo "$file"
        elif [ "$rc" -ne 3 ]; then
            rm -f "$new"
            die "cannot read $file"
        fi
        rm -f "$new"
    done
}

sources() {
    [ "$(id -u)" -eq 0 ] || die "sources: run as root (it changes /etc/apt/sources.list.d)"
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || die "no VERSION_CODENAME in /etc/os-release"
    changed=$(add_deb_src /etc/apt/sources.list.d "$codename")
    if [ -n "$changed" ]; then
        echo "mingw-deps: deb-src added in" $changed
    fi
    # Source lists are there when apt knows a source package of each.
    missing=""
    for entry in $LIBS_mingw $LIBS_wasm; do
        pkg=${entry%%:*}
        src=$(dpkg-query -W -f='${source:Package}' "$pkg" 2>/dev/null) || src=""
        [ -n "$src" ] || src=$pkg
        apt-cache showsrc --only-source "$src" 2>/dev/null | grep -q '^Version:' || missing="$missing $src"
    done
    if [ -n "$changed" ] || [ -n "$missing" ]; then
        apt-get update -qq -o DPkg::Lock::Timeout=600
    fi
}

# --- build -----------------------------------------------------------------

# debian_version PACKAGE: the source package and version an installed
# package was built from, "SOURCE VERSION".
debian_version() {
    dpkg-query -W -f='${Status}|${source:Package} ${source:Version}' "$1" 2>/dev/null | grep '^install ok installed|' |
        cut -d'|' -f2
}

# source_versions SOURCE: the versions of SOURCE the archive has, newest
# first.
source_versions() {
    apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u | sort_versions
}

sort_versions() {
    # Debian's own ordering, newest first (a plain insertion sort: a few
    # versions at most).
    set --
    while read -r v; do set -- "$@" "$v"; done
    sorted=""
    for v in "$@"; do
        out=""
        placed=0
        for w in $sorted; do
            if [ "$placed" -eq 0 ] && dpkg --compare-versions "$v" gt "$w"; then
                out="$out $v"
                placed=1
            fi
            out="$out $w"
        done
        [ "$placed" -eq 1 ] || out="$out $v"
        sorted=$out
    done
    for v in $sorted; do echo "$v"; done
}

# upstream VERSION: the version less its epoch and Debian revision.
upstream() {
    v=${1#*:}
    echo "${v%-*}"
}

# candidates SOURCE WANTED: the versions to try, in order: WANTED when the
# archive lists it, then the others of the same upstream release, newest
# first.
candidates() {
    listed=$(source_versions "$1")
    for v in $listed; do
        if [ "$v" = "$2" ]; then echo "$v"; fi
    done
    for v in $listed; do
        if [ "$v" != "$2" ] && [ "$(upstream "$v")" = "$(upstream "$2")" ]; then echo "$v"; fi
    done
}

# The CMake options of each library: static libraries only, without
# libpng's programs and tests, SDL2's test library and the TurboJPEG API
# (libjpeg-turbo's own few programs and documents still go into the prefix,
# unused).  For Windows libjpeg-turbo keeps its SIMD code (nasm), as Debian
# builds it for amd64: with it the decoded pixels are the Linux library's in
# every DCT method, where the plain C code gives other pixels for the float
# IDCT.  WebAssembly has no SIMD code of libjpeg-turbo's; the slow integer
# IDCT that img2vexa asks for gives the same pixels in C.  The sizes of its
# types are given, as CMake's size checks cannot run a WebAssembly program.
# zlib's Debian source lacks the Windows files its CMakeLists.txt names on
# every host but MinGW (win32/), so it is built with its own configure
# script, as Debian builds it, by emcc.
options_zlib() {
    echo --static
}
options_libpng() {
    case $target in
        mingw) zlib_root=/usr/x86_64-w64-mingw32 ;;
        wasm) zlib_root=$dir/prefix ;;
    esac
    echo -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
        -DZLIB_LIBRARY="$zlib_root/lib/libz.a" -DZLIB_INCLUDE_DIR="$zlib_root/include"
}
options_libjpeg_turbo() {
    case $target in
        mingw)
            echo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DWITH_SIMD=ON \
                -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm ;;
        wasm)
            echo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DWITH_SIMD=OFF \
                -DSIZE_T=4 -DHAVE_SIZE_T=TRUE -DUNSIGNED_LONG=4 -DHAVE_UNSIGNED_LONG=TRUE ;;
    esac
}
options_SDL2() {
    case $target in
        mingw) echo -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF ;;
        wasm)
            # Its surfaces and SDL_LoadBMP_RW, in a program without threads:
            # no audio, input devices, threads or the sub-systems that want them.
            echo -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF \
                -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
                -DSDL_POWER=OFF -DSDL_TIMERS=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF ;;
    esac
}
# libwebp: the decoding and encoding library and libwebpdemux (the Linux
# build's libwebp-dev has both), without its programs, libwebpmux and the
# extras; no threads and no SIMD code in WebAssembly.
options_libwebp() {
    set -- -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
        -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF \
        -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DBUILD_SHARED_LIBS=OFF
    case $target in
        mingw) echo "$@" ;;
        wasm) echo "$@" -DWEBP_USE_THREAD=OFF -DWEBP_ENABLE_SIMD=OFF ;;
    esac
}
# libde265: the decoding library only (its programs want SDL and Qt).
options_libde265() {
    echo -DBUILD_SHARED_LIBS=OFF -DENABLE_SDL=OFF -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF
}
# libheif: with libde265 built in (no plugins: a static library loads
# none), without encoders, programs, the gdk-pixbuf loader and tests.
options_libheif() {
    echo -DLIBDE265_INCLUDE_DIR="$dir/prefix/include" -DLIBDE265_LIBRARY="$dir/prefix/lib/libde265.a" \
        -DBUILD_SHARED_LIBS=OFF -DENABLE_PLUGIN_LOADING=OFF -DWITH_LIBDE265=ON -DWITH_LIBDE265_PLUGIN=OFF \
        -DWITH_X265=OFF -DWITH_DAV1D=OFF -DWITH_AOM_ENCODER=OFF -DWITH_AOM_DECODER=OFF -DWITH_SvtEnc=OFF \
        -DWITH_RAV1E=OFF -DWITH_EXAMPLES=OFF -DWITH_GDK_PIXBUF=OFF -DBUILD_TESTING=OFF
}
# libexif's configure options: the library alone, without its
# translations and documents.
options_libexif() {
    echo --disable-shared --enable-static --disable-nls --disable-docs
}
# giflib's Makefile builds the static library alone (its target libgif.a),
# optimised as it optimises it.
options_giflib() {
    echo libgif.a OFLAGS=-O2
}

# What each must have installed.
files_zlib="lib/libz.a include/zlib.h"
files_libpng="lib/libpng16.a include/png.h"
files_libjpeg_turbo="lib/libjpeg.a include/jpeglib.h include/jconfig.h"
files_SDL2="lib/libSDL2.a include/SDL2/SDL.h lib/cmake/SDL2/SDL2Config.cmake"
files_giflib="lib/libgif.a include/gif_lib.h"
files_libwebp="lib/libwebp.a lib/libwebpdemux.a include/webp/decode.h include/webp/demux.h lib/pkgconfig/libwebp.pc
    lib/pkgconfig/libwebpdemux.pc"
files_libexif="lib/libexif.a include/libexif/exif-data.h lib/pkgconfig/libexif.pc"
files_libde265="lib/libde265.a include/libde265/de265.h lib/pkgconfig/libde265.pc"
files_libheif="lib/libheif.a include/libheif/heif.h lib/pkgconfig/libheif.pc"

# How each is built: cmake, configure (its configure script, run in a copy
# of the tree), autoreconf (the same after autoreconf, as Debian's dh runs
# it where the source has no configure script) or make (its Makefile, in a
# copy of the tree).
way_zlib="configure"
way_libexif="autoreconf"
way_giflib="make"

# build_tree: builds and installs the unpacked $tree of $lib the way $how
# says, with $options, into $dir/prefix.
build_tree() {
    # The libraries built before this one are found in the prefix alone.
    PKG_CONFIG_LIBDIR=$pc_libdir
    PKG_CONFIG_PATH=
    export PKG_CONFIG_LIBDIR PKG_CONFIG_PATH
    # shellcheck disable=SC2086  # the options are words
    case $how in
        cmake)
            cmake -S "$tree" -B "$dir/build/$lib" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
                -DCMAKE_INSTALL_PREFIX="$dir/prefix" $options &&
                cmake --build "$dir/build/$lib" -j "$jobs" &&
                cmake --install "$dir/build/$lib" ;;
        configure | autoreconf)
            # In a copy of the tree, which the configure script writes into.
            cp -a "$tree/." "$dir/build/$lib" && cd "$dir/build/$lib" || return 1
            if [ "$how" = autoreconf ]; then autoreconf -fi || return 1; fi
            if [ "$lib" = zlib ]; then
                # zlib's own script, not autoconf's: no --host.
                CC=$cross_cc AR=$cross_ar RANLIB=$cross_ranlib CFLAGS=-O2 ./configure --prefix="$dir/prefix" $options
            else
                ./configure --host="$cross_host" CC="$cross_cc" AR="$cross_ar" RANLIB="$cross_ranlib" CFLAGS=-O2 \
                    --prefix="$dir/prefix" $options
            fi || return 1
            if [ "$lib" = zlib ]; then make -j "$jobs" libz.a; else make -j "$jobs"; fi && make install ;;
        make)
            # giflib's Makefile installs its programs and manual pages too:
            # the library and its header are copied.
            cp -a "$tree/." "$dir/build/$lib" && cd "$dir/build/$lib" &&
                make -j "$jobs" CC="$cross_cc" AR="$cross_ar" $options &&
                mkdir -p "$dir/prefix/lib" "$dir/prefix/include" &&
                cp libgif.a "$dir/prefix/lib/" && cp gif_lib.h "$dir/prefix/include/" ;;
    esac || return 1
    static_pc_files
}

# static_pc_files: moves what each installed .pc file keeps for a static
# link (Libs.private, Requires.private) into Libs and Requires, which is
# what pkg-config without --static, and CMake's imported targets, give: the
# prefix holds static libraries only.
static_pc_files() {
    for pc in "$dir"/prefix/lib/pkgconfig/*.pc; do
        [ -f "$pc" ] || continue
        awk '
            /^Libs:/ { libs = $0; next }
            /^Libs\.private:/ { sub(/^Libs\.private:[ \t]*/, ""); libs_private = $0; next }
            /^Requires:/ { requires = $0; next }
            /^Requires\.private:/ { sub(/^Requires\.private:[ \t]*/, ""); requires_private = $0; next }
            { print }
            END {
                if (requires != "" || requires_private != "") {
                    if (requires == "") requires = "Requires:"
                    print requires (requires_private != "" ? " " requires_private : "")
                }
                if (libs != "") print libs (libs_private != "" ? " " libs_private : "")
            }
        ' "$pc" >"$pc.new" && mv "$pc.new" "$pc" || return 1
    done
}

build_one() {   # build_one LIBRARY DEV_PACKAGE
    lib=$1
    dev=$2
    installed=$(debian_version "$dev")
    [ -n "$installed" ] || die "$dev is not installed: the $target build takes the version of $lib the Linux build uses" \
        "(scripts/setup.sh packages.txt installs it)"
    src=${installed%% *}
    wanted=${installed#* }
    name=$(echo "$lib" | tr - _)
    eval "how=\${way_$name:-cmake}"
    case $how in
        cmake)
            options="-DCMAKE_BUILD_TYPE=Release $(options_$name)"
            way="CMake options" ;;
        configure | autoreconf)
            options="$(options_$name)"
            way="configure options" ;;
        make)
            options="$(options_$name)"
            way="make arguments" ;;
    esac
    eval "files=\$files_$name"
    key="$src $wanted|$toolchain_sum|$options|$files"
    stamp="$dir/stamps/$lib"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ] && [ -f "$dir/stamps/$lib.record" ]; then
        return 0
    fi
    rm -f "$stamp" "$dir/stamps/$lib.record"
    rm -rf "$dir/src/$lib" "$dir/build/$lib"
    mkdir -p "$dir/log" "$dir/stamps"
    log="$dir/log/$lib.log"
    : >"$log"
    start=$(date +%s)
    versions=$(candidates "$src" "$wanted")
    [ -n "$versions" ] || die "apt knows no source of $src $(upstream "$wanted"): the package lists need deb-src" \
        "entries (scripts/mingw-deps.sh sources, as root, adds them; scripts/test.sh mingw runs it)"
    # The first of the candidates the archive serves.
    chosen=""
    for v in $versions; do
        rm -rf "$dir/src/$lib"
        mkdir -p "$dir/src/$lib"
        if (cd "$dir/src/$lib" && apt-get source -q --only-source "$src=$v") >>"$log" 2>&1; then
            chosen=$v
            break
        fi
        echo "mingw-deps: the archive lists $src $v but does not serve it" >&2
    done
    [ -n "$chosen" ] || die "the package archive gives none of the sources of $src $(upstream "$wanted") it lists" \
        "($(echo $versions); whole output: $log)"
    if [ "$chosen" != "$wanted" ]; then
        echo "mingw-deps: $dev is $wanted, whose source the archive does not give; $lib is built from $chosen," \
            "of the same upstream release" >&2
    fi
    echo "mingw-deps: building $lib ($src $chosen) for $target" >&2
    mkdir -p "$dir/build/$lib"
    tree=$(find "$dir/src/$lib" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    case $how in
        cmake) build_file=CMakeLists.txt ;;
        configure) build_file=configure ;;
        autoreconf) build_file=configure.ac ;;
        make) build_file=Makefile ;;
    esac
    [ -n "$tree" ] && [ -f "$tree/$build_file" ] || die "no unpacked source tree of $src in $dir/src/$lib"
    if [ -f "$tree/.pc/applied-patches" ]; then
        patches=$(cat "$tree/.pc/applied-patches")
    elif [ -s "$tree/debian/patches/series" ]; then
        die "$src: the Debian patches were not applied (no $tree/.pc/applied-patches)"
    else
        patches=""
    fi
    if ! (build_tree) >>"$log" 2>&1; then
        tail -n 30 "$log" >&2
        die "building $lib failed (whole output: $log)"
    fi
    for f in $files; do
        [ -f "$dir/prefix/$f" ] || die "building $lib installed no $dir/prefix/$f (whole output: $log)"
    done
    end=$(date +%s)
    {
        echo "$lib"
        echo "  Debian source package: $src $chosen"
        if [ "$chosen" != "$wanted" ]; then
            echo "  Linux build uses: $dev $wanted (the archive does not give its source)"
        else
            echo "  Linux build uses: $dev $wanted"
        fi
        echo "  $way: $options"
        if [ -n "$patches" ]; then
            echo "  Debian patches applied:"
            echo "$patches" | sed 's/^/    /'
        else
            echo "  Debian patches applied: none"
        fi
        echo "  built in $((end - start)) s"
    } >"$dir/stamps/$lib.record"
    echo "$key" >"$stamp"
}

build() {
    [ $# -eq 2 ] || [ $# -eq 3 ] || die "usage: mingw-deps.sh build DIR TOOLCHAIN_FILE [mingw|wasm]"
    target=${3:-mingw}
    case $target in
        mingw) libs=$LIBS_mingw ;;
        wasm) libs=$LIBS_wasm ;;
        *) die "no target $target (mingw or wasm)" ;;
    esac
    mkdir -p "$1"
    dir=$(cd "$1" && pwd)
    toolchain=$2
    [ -f "$toolchain" ] || die "no toolchain file $toolchain"
    command -v apt-get >/dev/null && command -v dpkg-source >/dev/null ||
        die "apt-get source needs apt and dpkg-dev"
    jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
    toolchain_sum=$(sha256sum <"$toolchain" | cut -d' ' -f1)

    # The compilers of the libraries that CMake does not build: those of the
    # toolchain file.
    case $target in
        mingw)
            cross_host=x86_64-w64-mingw32
            cross_cc=$cross_host-gcc-posix
            cross_ar=$cross_host-ar
            cross_ranlib=$cross_host-ranlib
            # The .pc files of the prefix, and zlib's of MinGW-w64's own root.
            pc_libdir=$dir/prefix/lib/pkgconfig:/usr/$cross_host/lib/pkgconfig ;;
        wasm)
            cross_host=wasm32-unknown-emscripten
            cross_cc=emcc
            cross_ar=emar
            cross_ranlib=emranlib
            pc_libdir=$dir/prefix/lib/pkgconfig ;;
    esac
    if [ "$target" = mingw ]; then
        zlib=$(debian_version "$ZLIB_PACKAGE")
        [ -n "$zlib" ] || die "$ZLIB_PACKAGE is not installed (scripts/packages-mingw.txt)"
    else
        # emcc's linker (a node program) finds its modules, acorn among
        # them, in Debian's folder of them.
        for folder in /usr/share/nodejs /usr/lib/nodejs; do
            if [ -d "$folder/acorn" ]; then
                NODE_PATH=$folder${NODE_PATH:+:$NODE_PATH}
                export NODE_PATH
                break
            fi
        done
    fi

    for entry in $libs; do
        build_one "${entry#*:}" "${entry%%:*}"
    done

    {
        if [ "$target" = mingw ]; then
            echo "# The libraries of this Windows build: what each was built from."
            echo "zlib"
            echo "  Debian binary package: $ZLIB_PACKAGE $(dpkg-query -W -f='${Version}' "$ZLIB_PACKAGE")" \
                "(source ${zlib%% *} ${zlib#* })"
            echo "  Linux build uses: $(dpkg-query -W -f='${Package} ${Version}' zlib1g-dev 2>/dev/null || echo "no zlib1g-dev")"
        else
            echo "# The libraries of this WebAssembly build: what each was built from."
        fi
        for entry in $libs; do
            cat "$dir/stamps/${entry#*:}.record"
        done
    } >"$dir/VERSIONS.new"
    mv "$dir/VERSIONS.new" "$dir/VERSIONS"
}

case "${1-}" in
    sources) shift; sources "$@" ;;
    deb-src) shift; add_deb_src "$@" ;;  # what sources does to a folder (for the tests)
    candidates) shift; candidates "$@" ;;  # the source versions build tries (for the tests)
    build) shift; build "$@" ;;
    *) die "usage: mingw-deps.sh sources | build DIR TOOLCHAIN_FILE [mingw|wasm]" ;;
esac
