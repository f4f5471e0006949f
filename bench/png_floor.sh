#!/bin/sh
# img2vexa held against the floor of a PNG decode, on this machine, in one
# run: on photo-like 8-bit RGB PNGs (bench/png_floor.cpp's, deflated at
# zlib level 6 with every filter tried) at 1000 x 750, 2000 x 1500,
# 4000 x 3000, 8000 x 6000 and 16000 x 12000, each plain and interlaced
# (Adam7), it times and weighs
#   img2vexa PICTURE out.vxa                  (to 48 x 48)
#   png_floor decode PICTURE                  libpng reading row by row, no
#                                             transformation
#   png_floor inflate PICTURE                 zlib inflating the image data
#                                             alone
#   vipsthumbnail PICTURE -s 48 -o out.png    libvips, threaded
# each free and pinned to core 0, and prints per size each one's wall (the
# median of BENCH_RUNS runs, default 5, taking turns) and peak memory (GNU
# time's maximum resident set), and img2vexa's ratios to the floors with
# their targets, marked met or missed: wall at most 1.1 of the decode's,
# 1.25 of the inflate's, 0.9 of vipsthumbnail's, and an Adam7 peak at most
# 1 MB above the plain one (bench/png_floor.py says how).
#
# Exits 0 whatever targets are missed: it measures.  It exits 1 when a
# runner fails or a floor runner's output is wrong (img2vexa refusing a
# picture past its bounds is a missed target, not a failure).
#
# IMG2VEXA names the img2vexa to measure (default build/bench/bin/img2vexa,
# built here with the bench preset).  PNG_FLOOR_SIZES gives other sizes
# (WxH ...).  The pictures are made once into build/png-floor (about 770 MB
# for all the sizes; remove the folder to make them again).
# PNG_FLOOR_CALLGRIND=1 then counts the instructions of img2vexa and of the
# row decode on the 4000 x 3000 plain picture with callgrind and prints, for
# each, the 15 functions that run the most.  Installs libvips-tools and GNU
# time (valgrind for the count) with apt-get, through sudo when not root.
# Builds with at most 8 jobs.
set -eu
cd "$(dirname "$0")/.."
sizes=${PNG_FLOOR_SIZES:-"1000x750 2000x1500 4000x3000 8000x6000 16000x12000"}
pkgs="libvips-tools time python3 libpng-dev zlib1g-dev"
[ "${PNG_FLOOR_CALLGRIND:-0}" = 1 ] && pkgs="$pkgs valgrind"
. bench/setup.sh
# shellcheck disable=SC2086  # the names, one word each
bench_install $pkgs
if [ -z "${IMG2VEXA:-}" ]; then
    bench_build bench img2vexa png_floor
    IMG2VEXA=$PWD/build/bench/bin/img2vexa
else
    bench_build bench png_floor
    IMG2VEXA=$(cd "$(dirname "$IMG2VEXA")" && pwd)/$(basename "$IMG2VEXA")
fi
tool=$PWD/build/bench/bench/png_floor
cache=$PWD/build/png-floor
mkdir -p "$cache"

# The pictures, each size's two made together and moved into place only
# when whole.
make_sizes=$sizes
[ "${PNG_FLOOR_CALLGRIND:-0}" = 1 ] && make_sizes="$make_sizes 4000x3000"
for size in $make_sizes; do
    [ -s "$cache/$size.sums" ] && [ -f "$cache/$size.png" ] && [ -f "$cache/$size-adam7.png" ] && continue
    echo "making the $size pictures in $cache" >&2
    "$tool" make "${size%x*}" "${size#*x}" "$cache/$size.part.png" "$cache/$size-adam7.part.png" > "$cache/$size.sums.part"
    mv "$cache/$size.part.png" "$cache/$size.png"
    mv "$cache/$size-adam7.part.png" "$cache/$size-adam7.png"
    mv "$cache/$size.sums.part" "$cache/$size.sums"
done

echo "$(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(uname -sr), $(date -u '+%Y-%m-%d %H:%M UTC')"
status=0
python3 bench/png_floor.py "$IMG2VEXA" "$tool" "$cache" $sizes || status=$?

# Where the instructions go: img2vexa's, and the row decode's beside them.
if [ "${PNG_FLOOR_CALLGRIND:-0}" = 1 ] && [ $status -eq 0 ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    for who in img2vexa decode; do
        if [ $who = img2vexa ]; then
            set -- "$IMG2VEXA" "$cache/4000x3000.png" "$work/out.vxa"
        else
            set -- "$tool" decode "$cache/4000x3000.png"
        fi
        valgrind --tool=callgrind --callgrind-out-file="$work/$who.out" "$@" >/dev/null 2>"$work/valgrind.log" ||
            { cat "$work/valgrind.log" >&2; exit 1; }
        echo
        echo "$* under callgrind: the 15 functions that run the most instructions"
        echo "(their own, not those of what they call; ??? where the library has no symbol for it)"
        echo
        callgrind_annotate --inclusive=no --threshold=100 "$work/$who.out" >"$work/annotate.txt"
        grep 'PROGRAM TOTALS' "$work/annotate.txt"
        # The functions follow the heading "Ir file:function" and its rule.
        awk 'listing && NF { print; if (++n == 15) exit } /^Ir +file:function/ { getline; listing = 1 }' \
            "$work/annotate.txt"
    done
fi
exit $status
