#!/usr/bin/env python3
"""Hostile pictures for bench/hostile.sh, written byte by byte.

    hostile_gen.py KIND FILE [SIDE]

KIND is one of
  png-interlaced-cut   an interlaced PNG declaring SIDE x SIDE 16-bit RGBA
                       (default 16384), ending after its first IDAT chunk,
                       whose 17 bytes of zlib data inflate to 778 bytes
  png-wide-short       a PNG declaring 2^28 x 1 grey pixels (8-bit) whose
                       image data, a complete zlib stream, inflates to 1 KiB
  png-tall             a complete, valid PNG of 1 x SIDE grey pixels (default
                       2^28), every pixel black
  jpeg-many-scans      a progressive grey JPEG of SIDE x SIDE (default 16384)
                       with 883 scans: the DC scan, then for each of the 63 AC
                       coefficients on its own (spectral selection) a first
                       scan of its bit 13 and 13 refinement scans down to bit
                       0 (successive approximation); every scan is legal
  jpeg-cmyk-dc         a progressive CMYK JPEG of SIDE x SIDE (default 16384)
                       holding one scan: the DC of all four components

The pictures are flat: every JPEG coefficient but DC is 0 and every DC
difference 0, so the entropy-coded data is long runs of the shortest codes
(an AC scan is end-of-band runs of 32,767 blocks).  SIDE is for trying the
generator on small sizes (a JPEG's SIDE a multiple of 8).
"""
import struct
import sys
import zlib


# --- PNG ---------------------------------------------------------------------

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def ihdr(width, height, depth, colour, interlace):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))


def png_interlaced_cut(out, side):
    # The start of the first pass's rows, flushed so that what there is of
    # the stream is whole, and then the file stops.
    z = zlib.compressobj(9)
    data = z.compress(bytes(778)) + z.flush(zlib.Z_SYNC_FLUSH)
    out.write(PNG_SIGNATURE + ihdr(side, side, 16, 6, 1) + chunk(b"IDAT", data))


def png_wide_short(out, _side):
    out.write(PNG_SIGNATURE + ihdr(1 << 28, 1, 8, 0, 0) + chunk(b"IDAT", zlib.compress(bytes(1024), 9))
              + chunk(b"IEND", b""))


def png_tall(out, side):
    out.write(PNG_SIGNATURE + ihdr(1, side, 8, 0, 0))
    # Rows of a filter byte and one pixel, deflated a MiB of rows at a time
    # into IDAT chunks of what each step gives.
    z = zlib.compressobj(9)
    rows = 1 << 19
    left = side
    while left > 0:
        n = min(rows, left)
        data = z.compress(bytes(2 * n))
        if data:
            out.write(chunk(b"IDAT", data))
        left -= n
    out.write(chunk(b"IDAT", z.flush()) + chunk(b"IEND", b""))


# --- JPEG --------------------------------------------------------------------

def segment(marker, body):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body


def dqt():
    return segment(0xDB, b"\x00" + bytes([1] * 64))


def sof2(side, components):
    body = struct.pack(">BHHB", 8, side, side, components)
    for c in range(components):
        body += bytes([c + 1, 0x11, 0])
    return segment(0xC2, body)


def dht(table_class, codes):
    """A Huffman table of (code length, symbol) pairs, shortest first."""
    counts = [0] * 16
    for length, _ in codes:
        counts[length - 1] += 1
    return segment(0xC4, bytes([table_class << 4]) + bytes(counts) + bytes(s for _, s in codes))


def sos(components, ss, se, ah, al):
    body = bytes([components])
    for c in range(components):
        body += bytes([c + 1, 0x00])
    return segment(0xDA, body + bytes([ss, se, ah << 4 | al]))


class bits:
    """Entropy-coded bytes: bits high first, a 0 byte after every FF, and the
    last byte filled with 1 bits."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, count):
        self.acc = self.acc << count | value
        self.n += count
        while self.n >= 8:
            self.n -= 8
            byte = self.acc >> self.n & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
        self.acc &= (1 << self.n) - 1

    def done(self):
        if self.n > 0:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)
        return bytes(self.out)


# DC: every difference 0, category 0 coded as a single 0 bit.
DC_CODES = [(1, 0x00)]


def eob_band(blocks):
    """The AC table and the bytes of one scan of a band that is 0 in all
    `blocks` blocks: end-of-band runs of 32,767 blocks (EOB14 and 14 bits of
    1), then one run of the rest (EOBr and r bits).  EOB14 is coded as 0 and
    the other run as 10, or the one run there is as 0."""
    full, rest = divmod(blocks, 32767)
    symbols = ([0xE0] if full else []) + ([rest.bit_length() - 1 << 4] if rest else [])
    codes = [(i + 1, s) for i, s in enumerate(symbols)]
    b = bits()
    for _ in range(full):
        b.put(0, 1)
        b.put((1 << 14) - 1, 14)
    if rest:
        r = rest.bit_length() - 1
        b.put(0b10 if full else 0, 2 if full else 1)
        b.put(rest - (1 << r), r)
    return codes, b.done()


def dc_zeros(codes_per_mcu, mcus):
    # Every DC difference 0, one bit each: whole bytes of 0 when the bits
    # come to a multiple of 8.
    total = codes_per_mcu * mcus
    b = bits()
    b.out = bytearray(total // 8)
    b.put(0, total % 8)
    return b.done()


def jpeg_many_scans(out, side):
    blocks = (side // 8) ** 2
    ac_codes, band = eob_band(blocks)
    out.write(b"\xff\xd8" + dqt() + sof2(side, 1) + dht(0, DC_CODES) + dht(1, ac_codes))
    out.write(sos(1, 0, 0, 0, 0) + dc_zeros(1, blocks))
    for k in range(1, 64):
        out.write(sos(1, k, k, 0, 13) + band)
        for ah in range(13, 0, -1):
            out.write(sos(1, k, k, ah, ah - 1) + band)
    out.write(b"\xff\xd9")


def jpeg_cmyk_dc(out, side):
    adobe = segment(0xEE, b"Adobe" + struct.pack(">HHHB", 100, 0, 0, 0))
    out.write(b"\xff\xd8" + adobe + dqt() + sof2(side, 4) + dht(0, DC_CODES))
    out.write(sos(4, 0, 0, 0, 0) + dc_zeros(4, (side // 8) ** 2) + b"\xff\xd9")


KINDS = {
    "png-interlaced-cut": (png_interlaced_cut, 16384),
    "png-wide-short": (png_wide_short, 0),
    "png-tall": (png_tall, 1 << 28),
    "jpeg-many-scans": (jpeg_many_scans, 16384),
    "jpeg-cmyk-dc": (jpeg_cmyk_dc, 16384),
}


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in KINDS:
        sys.exit("usage: hostile_gen.py {%s} FILE [SIDE]" % ",".join(KINDS))
    make, side = KINDS[sys.argv[1]]
    if len(sys.argv) == 4:
        side = int(sys.argv[3])
    with open(sys.argv[2], "wb") as out:
        make(out, side)


if __name__ == "__main__":
    main()
