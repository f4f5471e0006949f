#!/bin/sh
# img2vexa on hostile pictures: what each costs it in memory and time, under
# a cap on both so that no run can take the machine.
#
# Usage: bench/hostile.sh [IMG2VEXA]
#   IMG2VEXA         the program to measure (default build/bench/bin/img2vexa,
#                    or build/ci/bin/img2vexa where there is no bench build)
#   IMG2VEXA_BEFORE  an earlier img2vexa, run on every picture beside it
#   HOSTILE_MEM_KB   the address-space cap of each run (ulimit -v), in KiB
#                    (default 4194304: 4 GiB)
#   HOSTILE_SECONDS  the time limit of each run (timeout; default 120)
#
# The pictures, made in a scratch folder by bench/hostile_gen.py (and, for
# scale, a photo-like 4000 x 3000 PNG and progressive JPEG by img_bench):
#   interlaced-cut.png  62 bytes: interlaced, declaring 16384 x 16384 16-bit
#                       RGBA, cut short after its first IDAT chunk
#   wide-short.png      74 bytes: 268,435,456 x 1 grey, 1 KiB of image data
#   many-scans.jpg      progressive 16384 x 16384 grey, 883 legal scans
#                       (spectral selection and successive approximation)
#   cmyk-dc.jpg         progressive CMYK 16384 x 16384, one DC scan
#   tall.png            1 x 268,435,456 grey, valid and complete
#   stdin FF D8 FF 00.. standard input of FF D8 FF and then zero bytes
#                       without end (img2vexa - out.vxa)
#   photo.png, photo-progressive.jpg
# Each is converted once with img2vexa's defaults.  Prints a Markdown table:
# the picture, the program, its exit status (timeout: the time limit ended
# it), the first line it wrote to standard error, its peak resident set
# (GNU time's %M) and its wall time.  The status of a run is a result, not
# the script's: it exits 0 whatever the runs did.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
mem_kb=${HOSTILE_MEM_KB:-4194304}
seconds=${HOSTILE_SECONDS:-120}

. bench/setup.sh
bench_install time python3 coreutils libjpeg62-turbo-dev libpng-dev libbenchmark-dev

if [ $# -gt 0 ]; then
    bin=$1
elif [ -x build/bench/bin/img2vexa ]; then
    bin=build/bench/bin/img2vexa
else
    bin=build/ci/bin/img2vexa
fi
case $bin in /*) ;; *) bin=$root/$bin ;; esac
[ -x "$bin" ] || { echo "no img2vexa at $bin" >&2; exit 1; }
before=${IMG2VEXA_BEFORE:-}
if [ -n "$before" ]; then
    case $before in /*) ;; *) before=$root/$before ;; esac
    [ -x "$before" ] || { echo "no img2vexa at $before" >&2; exit 1; }
fi

bench_build bench img_bench
tool=$root/build/bench/bench/img_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
gen() { python3 "$root/bench/hostile_gen.py" "$@"; }
gen png-interlaced-cut interlaced-cut.png
gen png-wide-short wide-short.png
gen jpeg-many-scans many-scans.jpg
gen jpeg-cmyk-dc cmyk-dc.jpg
gen png-tall tall.png
"$tool" make photo 4000 3000 photo.png
PROGRESSIVE=1 "$tool" make photo 4000 3000 photo-progressive.jpg

# One run of PROGRAM on INPUT (a file, or - for standard input), capped: the
# table's row.
measure() {
    label=$1 name=$2 prog=$3 input=$4
    rm -f out.vxa err.txt time.txt
    status=0
    (
        ulimit -v "$mem_kb"
        exec /usr/bin/time -o time.txt -f '%M %e' timeout -k 5 "$seconds" "$prog" "$input" out.vxa 2>err.txt
    ) || status=$?
    set -- $(tail -n 1 time.txt)
    peak_kb=$1 wall=$2
    case $status in
    0) shown=0 ;;
    124 | 137) shown="timeout (${seconds} s)" ;;
    *) if [ "$status" -gt 128 ]; then shown="signal $((status - 128))"; else shown=$status; fi ;;
    esac
    first=$(head -n 1 err.txt | sed 's/|/\\|/g')
    size=$([ "$input" = - ] && echo "endless" || wc -c < "$input" | tr -d ' ')
    printf '| %s | %s | %s | %s | %s | %s | %.1f | %s |\n' "$label" "$size" "$name" "$shown" \
        "${first:-}" "$([ -s out.vxa ] && echo yes || echo no)" "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')" "$wall"
}

# Standard input: FF D8 FF, then zero bytes until img2vexa stops reading.
endless() { printf '\377\330\377'; exec cat /dev/zero; }

echo "| picture | bytes | img2vexa | status | first line of stderr | output | peak MiB | wall s |"
echo "|---|---|---|---|---|---|---|---|"
for pic in interlaced-cut.png wide-short.png many-scans.jpg cmyk-dc.jpg tall.png stdin photo.png photo-progressive.jpg; do
    for which in now before; do
        if [ $which = now ]; then prog=$bin; else prog=$before; fi
        [ -n "$prog" ] || continue
        if [ $pic = stdin ]; then
            endless | measure "stdin FF D8 FF 00..." $which "$prog" -
        else
            measure $pic $which "$prog" $pic
        fi
    done
done
