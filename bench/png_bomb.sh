#!/bin/sh
# Times png2vexa on an inflate bomb: a 48 x 48 grey PNG whose image data,
# about 60 MB, inflates to about 60 GB of zeros.  png2vexa must refuse it
# ("image data beyond its 48 rows") having inflated little more than the
# 2,352 bytes its rows take, so the time is that of reading and walking the
# file's chunks.
# Usage: bench/png_bomb.sh [runs, default 10].  PNG2VEXA names another
# png2vexa to time (an earlier build, say: then 1 run is plenty), BOMB_MB the
# file's size in MB (default 60).  Installs hyperfine with apt-get (through
# sudo when not root).
set -eu
cd "$(dirname "$0")/.."
runs=${1:-10}
. bench/setup.sh
bench_install hyperfine python3
if [ -z "${PNG2VEXA:-}" ]; then
    bench_build bench png2vexa
    PNG2VEXA=build/bench/bin/png2vexa
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The zlib stream: one megabyte of zeros deflated and fully flushed (so
# that it stands alone), repeated; an empty last block; the Adler-32 of so
# many zeros, which is (length mod 65521) << 16 | 1.
python3 - "$work/bomb.png" "${BOMB_MB:-60}" <<'EOF'
import struct, sys, zlib

path, mb = sys.argv[1], float(sys.argv[2])

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

deflater = zlib.compressobj(9, zlib.DEFLATED, -15)
part = deflater.compress(bytes(1 << 20)) + deflater.flush(zlib.Z_FULL_FLUSH)
count = int(mb * 1e6) // len(part)
inflated = count << 20
stream = b"\x78\xda" + part * count + b"\x03\x00" + struct.pack(">I", (inflated % 65521) << 16 | 1)
with open(path, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 48, 48, 8, 0, 0, 0, 0)))
    for at in range(0, len(stream), 8 << 20):
        f.write(chunk(b"IDAT", stream[at:at + (8 << 20)]))
    f.write(chunk(b"IEND", b""))
    size = f.tell()
print("bomb: %d bytes, its image data inflating to %d bytes" % (size, inflated))
EOF

status=0
"$PNG2VEXA" "$work/bomb.png" "$work/out.vxa" || status=$?
echo "$PNG2VEXA: status $status"
hyperfine -N -i --runs "$runs" "$PNG2VEXA $work/bomb.png $work/out.vxa"
