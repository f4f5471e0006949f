#!/bin/sh
# img2vexa side by side with ImageMagick's best route to the same result
#     convert IN -resize 48x48 -colorspace Gray -dither FloydSteinberg -remap four-greys.png OUT.png
# on generated pictures: wall time (median of BENCH_RUNS runs, default 9,
# the two programs taking turns) and peak memory (the maximum resident set)
# for a 4000 x 3000 PNG photo and JPEG photos (baseline and
# progressive); the quality measure of bench/img_bench.cpp on gradients, a
# photo-like field and line art; and the light of flat greys; and, for what
# bounds the PNG's time, zlib inflating the PNG's image data alone.  Prints
# Markdown tables; exits 1 when a target is missed.  Installs ImageMagick and
# GNU time with apt-get (through sudo when not root).  IMG2VEXA_BEFORE names
# another img2vexa (an earlier build, say) to time on the PNG as well, the
# three taking turns.
set -eu
cd "$(dirname "$0")/.."
runs=${BENCH_RUNS:-9}
. bench/setup.sh
bench_install imagemagick time python3 libjpeg62-turbo-dev libpng-dev libbenchmark-dev
# ImageMagick's own program, whatever else is called convert on the PATH.
im=$(ls /usr/bin/convert-im6.q16 /usr/bin/convert-im7.q16 /usr/bin/magick 2>/dev/null | head -n 1)
[ -n "$im" ] || { echo "ImageMagick's convert not found" >&2; exit 1; }
bench_build bench img2vexa img_bench
bin=$PWD/build/bench/bin/img2vexa
tool=$PWD/build/bench/bench/img_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$im" -size 1x1 xc:'#ffffff' xc:'#aaaaaa' xc:'#555555' xc:'#000000' +append four-greys.png
imagemagick() { "$im" "$1" -resize 48x48 -colorspace Gray -dither FloydSteinberg -remap four-greys.png "$2"; }

"$tool" make photo 4000 3000 photo.png
"$tool" make photo 4000 3000 photo.jpg
PROGRESSIVE=1 "$tool" make photo 4000 3000 photo-progressive.jpg
missed=0

# Wall: the clock around each run, the two taking turns (Python's
# posix_spawn and wait4).  Peak memory: /usr/bin/time -v's maximum resident
# set of one run each (wait4's own would count the Python that started it).
cat > race.py <<'PY'
import os, statistics, sys, time
runs, argvs = int(sys.argv[1]), [a.split("\x1f") for a in sys.argv[2:]]
def once(argv):
    t = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        sys.exit("%s failed" % argv[0])
    return time.perf_counter() - t, usage.ru_maxrss
times = [[] for _ in argvs]
for _ in range(runs):
    for t, argv in zip(times, argvs):
        t.append(once(argv))
print(" ".join("%.4f" % statistics.median(w for w, _ in t) for t in times))
PY
peak_v() { /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'; }

echo "| picture | img2vexa wall | ImageMagick wall | ratio | img2vexa peak | ImageMagick peak | ratio |"
echo "|---|---|---|---|---|---|---|"
us=$(printf '\037')
before=""
for pic in photo.png photo.jpg photo-progressive.jpg; do
    [ "$pic" = photo.png ] && [ -n "${IMG2VEXA_BEFORE:-}" ] && before="$IMG2VEXA_BEFORE${us}$pic${us}before.vxa" || before=""
    set -- $(python3 race.py "$runs" "$bin${us}$pic${us}out.vxa" \
        "$im${us}$pic${us}-resize${us}48x48${us}-colorspace${us}Gray${us}-dither${us}FloydSteinberg${us}-remap${us}four-greys.png${us}out.png" \
        ${before:+"$before"})
    mw=$1 tw=$2
    [ -n "$before" ] && before_row=$(awk -v a="$3" -v b="$tw" 'BEGIN { printf "| photo.png, IMG2VEXA_BEFORE | %s s | %s s | %.3f |", a, b, a / b }')
    mm=$(peak_v "$bin" "$pic" out.vxa)
    tm=$(peak_v "$im" "$pic" -resize 48x48 -colorspace Gray -dither FloydSteinberg -remap four-greys.png out.png)
    wr=$(awk -v a="$mw" -v b="$tw" 'BEGIN { printf "%.3f", a / b }')
    mr=$(awk -v a="$mm" -v b="$tm" 'BEGIN { printf "%.3f", a / b }')
    echo "| $pic 4000 x 3000 | $mw s | $tw s | $wr | $mm KB | $tm KB | $mr |"
    [ -n "$before" ] && echo "$before_row"
    # The targets: PNG wall 0.5 and memory 0.1 of ImageMagick's; JPEG wall
    # 0.1 (the progressive one is shown for its memory, with no target).
    case $pic in
    photo.png) bound=0.5 ;;
    photo.jpg) bound=0.1 ;;
    *) continue ;;
    esac
    awk -v r="$wr" -v b="$bound" 'BEGIN { exit !(r > b) }' && { echo "  missed: wall $wr > $bound" >&2; missed=1; }
    [ "$pic" = photo.png ] && awk -v r="$mr" 'BEGIN { exit !(r > 0.1) }' && { echo "  missed: memory $mr > 0.1" >&2; missed=1; }
done

# The floor of any PNG reader that uses zlib: inflating the image data.
python3 - photo.png <<'PY'
import struct, sys, time, zlib
data = open(sys.argv[1], "rb").read()
at, idat = 8, b""
while at < len(data):
    n, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        idat += data[at + 8:at + 8 + n]
    at += 12 + n
times = []
for _ in range(5):
    t = time.perf_counter()
    zlib.decompress(idat)
    times.append(time.perf_counter() - t)
print("\nzlib inflating photo.png's image data alone (%d bytes to 36003000): %.3f s (best of 5)" % (len(idat), min(times)))
PY

echo
echo "Quality: mean difference from the area mean, both blurred 3 x 3 (0..1 of white)"
echo
echo "| picture 960 x 960 | img2vexa linear light | ImageMagick linear light | img2vexa grey values | ImageMagick grey values |"
echo "|---|---|---|---|---|"
for kind in gradient radial photo lineart; do
    "$tool" make "$kind" 960 960 "q-$kind.png"
    "$bin" "q-$kind.png" mine.vxa
    imagemagick "q-$kind.png" theirs.png
    set -- $("$tool" quality "q-$kind.png" mine.vxa)
    ml=$2 mg=$4
    set -- $("$tool" quality "q-$kind.png" theirs.png)
    tl=$2 tg=$4
    echo "| $kind | $ml | $tl | $mg | $tg |"
    awk -v a="$ml" -v b="$tl" 'BEGIN { exit !(a > b) }' && { echo "  missed: $kind worse in linear light" >&2; missed=1; }
done

echo
echo "Flat greys 0, 5, ..., 255 (48 x 48 pictures): the worst difference between a grey's light and the mean light of the result (0..1 of white), and in grey values"
echo
echo "| dither | worst in linear light | at grey | worst in grey values | at grey |"
echo "|---|---|---|---|---|"
for way in fs atkinson ordered imagemagick; do
    : > flat.txt
    g=0
    while [ $g -le 255 ]; do
        "$tool" make "flat:$g" 48 48 flat.png
        if [ $way = imagemagick ]; then imagemagick flat.png r.png; r=r.png; else "$bin" -dither:$way flat.png r.vxa; r=r.vxa; fi
        set -- $("$tool" quality flat.png "$r")
        echo "$g $6 $8 ${10} ${12}" >> flat.txt
        g=$((g + 5))
    done
    # grey light result-light grey-of-light result-grey
    awk -v way="$way" '{ dl = $3 - $2; if (dl < 0) dl = -dl; dg = $5 - $4; if (dg < 0) dg = -dg;
        if (dl > wl) { wl = dl; gl = $1 } if (dg > wg) { wg = dg; gg = $1 } }
        END { printf "| %s | %.4f | %d | %.4f | %d |\n", way, wl, gl, wg, gg }' flat.txt
    if [ $way = fs ]; then
        awk '{ d = $3 - $2; if (d < 0) d = -d; if (d > w) w = d } END { exit !(w > 0.02) }' flat.txt &&
            { echo "  missed: a flat grey off its light by more than 2 %" >&2; missed=1; }
    fi
done
exit $missed
