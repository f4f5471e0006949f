// Pictures for the parity test, made here: PNGs of every colour type and
// bit depth, with and without alpha and transparency, interlaced or not,
// every row filter; and the samples of pictures for a JPEG encoder (PPM and
// PGM, which cjpeg reads).
import zlib from 'node:zlib';

const CRC_TABLE = (() => {
    const t = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        t[n] = c >>> 0;
    }
    return t;
})();

function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    Buffer.from(data).copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
}

// An EXIF block (the TIFF structure, little-endian) whose IFD0 holds the
// one tag Orientation.
export function exifBlock(orientation) {
    const tiff = Buffer.alloc(26);
    tiff.write('II*\0', 0, 'latin1');
    tiff.writeUInt32LE(8, 4);   // IFD0 at 8
    tiff.writeUInt16LE(1, 8);   // one entry
    tiff.writeUInt16LE(0x0112, 10);
    tiff.writeUInt16LE(3, 12);  // SHORT
    tiff.writeUInt32LE(1, 14);
    tiff.writeUInt16LE(orientation, 18);
    tiff.writeUInt32LE(0, 22);  // no IFD1
    return tiff;
}

// The JPEG with an APP1 segment of that EXIF block after its SOI.
export function jpegWithExif(jpeg, orientation) {
    const body = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), exifBlock(orientation)]);
    const app1 = Buffer.alloc(4);
    app1.writeUInt16BE(0xffe1, 0);
    app1.writeUInt16BE(body.length + 2, 2);
    return Buffer.concat([jpeg.subarray(0, 2), app1, body, jpeg.subarray(2)]);
}

// The PNG with an eXIf chunk of that block after its IHDR.
export function pngWithExif(png, orientation) {
    const ihdrEnd = 8 + 12 + 13;
    return Buffer.concat([png.subarray(0, ihdrEnd), chunk('eXIf', exifBlock(orientation)), png.subarray(ihdrEnd)]);
}

// The samples of each pixel for a colour type: 1 (grey), 2 (grey, alpha),
// 3 (RGB), 4 (RGBA); a palette picture has one, the index.
const CHANNELS = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };

function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The stored rows of a (sub)picture of w x h pixels, sample(x, y) giving
// its samples, each row filtered by a type that goes round all five.
function storedRows(w, h, colourType, depth, sample, rowOffset) {
    const channels = CHANNELS[colourType];
    const bitsPerPixel = channels * depth;
    const rowBytes = Math.ceil((w * bitsPerPixel) / 8);
    const bpp = Math.max(1, bitsPerPixel >> 3);
    const out = [];
    let prior = new Uint8Array(rowBytes);
    for (let y = 0; y < h; ++y) {
        const raw = new Uint8Array(rowBytes);
        let bit = 0;
        for (let x = 0; x < w; ++x) {
            for (const v of sample(x, y)) {
                if (depth === 16) {
                    raw[bit >> 3] = v >> 8;
                    raw[(bit >> 3) + 1] = v & 0xff;
                } else if (depth === 8) {
                    raw[bit >> 3] = v;
                } else {
                    raw[bit >> 3] |= v << (8 - depth - (bit & 7));
                }
                bit += depth;
            }
        }
        const type = (y + rowOffset) % 5;
        const filtered = new Uint8Array(rowBytes + 1);
        filtered[0] = type;
        for (let i = 0; i < rowBytes; ++i) {
            const a = i >= bpp ? raw[i - bpp] : 0;
            const b = prior[i];
            const c = i >= bpp ? prior[i - bpp] : 0;
            const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][type];
            filtered[i + 1] = (raw[i] - predictor) & 0xff;
        }
        out.push(filtered);
        prior = raw;
    }
    return out;
}

const ADAM7 = [
    [0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2],
];

// A PNG: { width, height, colourType, depth, sample(x, y) -> samples,
// palette: [[r, g, b], ...], trns: bytes of the tRNS chunk, interlace }.
export function makePng(p) {
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(p.width, 0);
    ihdr.writeUInt32BE(p.height, 4);
    ihdr[8] = p.depth;
    ihdr[9] = p.colourType;
    ihdr[12] = p.interlace ? 1 : 0;
    let rows = [];
    if (!p.interlace) {
        rows = storedRows(p.width, p.height, p.colourType, p.depth, p.sample, 0);
    } else {
        for (const [x0, y0, dx, dy] of ADAM7) {
            const w = Math.ceil((p.width - x0) / dx), h = Math.ceil((p.height - y0) / dy);
            if (w <= 0 || h <= 0) continue;
            rows.push(...storedRows(w, h, p.colourType, p.depth, (x, y) => p.sample(x0 + x * dx, y0 + y * dy), x0 + y0));
        }
    }
    const parts = [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr)];
    if (p.palette) parts.push(chunk('PLTE', Buffer.from(p.palette.flat())));
    if (p.trns) parts.push(chunk('tRNS', Buffer.from(p.trns)));
    parts.push(chunk('IDAT', zlib.deflateSync(Buffer.concat(rows.map((r) => Buffer.from(r))))));
    parts.push(chunk('IEND', Buffer.alloc(0)));
    return new Uint8Array(Buffer.concat(parts));
}

// A deterministic picture: smooth shapes, some colour, a little noise.
export function scene(width, height, seed = 1) {
    let state = seed >>> 0;
    const noise = new Uint8Array(width * height);
    for (let i = 0; i < noise.length; ++i) {
        state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
        noise[i] = state >>> 27;
    }
    return (x, y) => {
        const u = x / Math.max(1, width - 1), v = y / Math.max(1, height - 1);
        const d = Math.hypot(u - 0.4, v - 0.55);
        const n = noise[y * width + x];
        const r = Math.min(255, Math.round(255 * u * (d < 0.3 ? 0.3 : 1)) + n);
        const g = Math.min(255, Math.round(255 * v) + (n >> 1));
        const b = Math.min(255, Math.round(255 * (1 - d)) + ((x * 7 + y * 3) % 16));
        const a = Math.min(255, Math.round(255 * (0.2 + 0.8 * (1 - v * u))));
        return [r & 255, g & 255, Math.max(0, b) & 255, a];
    };
}

const grey = ([r, g, b]) => Math.round(0.2126 * r + 0.7152 * g + 0.0722 * b);

// The PNGs of the table: every colour type at its bit depths, alpha,
// transparency, interlacing, sizes small and odd.
export function pngTable() {
    const table = [];
    const add = (name, p) => table.push({ name: `${name}.png`, bytes: makePng(p) });
    for (const [w, h] of [[61, 47], [150, 97]]) {
        const s = scene(w, h, w);
        for (const depth of [1, 2, 4, 8, 16]) {
            const max = (1 << depth) - 1;
            add(`grey${depth}_${w}x${h}`, {
                width: w, height: h, colourType: 0, depth,
                sample: (x, y) => [Math.round((grey(s(x, y)) * max) / 255)],
            });
        }
        add(`grey16_trns_${w}x${h}`, {
            width: w, height: h, colourType: 0, depth: 16, trns: [0xff, 0xff],
            sample: (x, y) => [(grey(s(x, y)) * 257) | (x % 9 === 0 ? 0xffff : 0)],
        });
        for (const depth of [8, 16]) {
            const k = depth === 16 ? 257 : 1;
            add(`rgb${depth}_${w}x${h}`, {
                width: w, height: h, colourType: 2, depth,
                sample: (x, y) => s(x, y).slice(0, 3).map((c) => Math.min(65535, c * k + (depth === 16 ? (x * 31 + y) % 200 : 0))),
            });
            add(`greyalpha${depth}_${w}x${h}`, {
                width: w, height: h, colourType: 4, depth,
                sample: (x, y) => [grey(s(x, y)) * k, s(x, y)[3] * k],
            });
            add(`rgba${depth}_${w}x${h}`, {
                width: w, height: h, colourType: 6, depth,
                sample: (x, y) => s(x, y).map((c) => c * k),
            });
            add(`rgba${depth}_interlaced_${w}x${h}`, {
                width: w, height: h, colourType: 6, depth, interlace: true,
                sample: (x, y) => s(x, y).map((c) => c * k),
            });
        }
        for (const depth of [1, 2, 4, 8]) {
            const n = Math.min(1 << depth, 200);
            const palette = [];
            for (let i = 0; i < n; ++i) palette.push([(i * 53) & 255, (i * 97 + 40) & 255, (i * 11 + 200) & 255]);
            const trns = depth >= 2 ? Array.from({ length: Math.min(n, 3) }, (_, i) => i * 100) : undefined;
            add(`palette${depth}_${w}x${h}`, {
                width: w, height: h, colourType: 3, depth, palette, trns, interlace: depth === 4,
                sample: (x, y) => [Math.floor((grey(s(x, y)) * n) / 256)],
            });
        }
        add(`grey8_interlaced_${w}x${h}`, {
            width: w, height: h, colourType: 0, depth: 8, interlace: true, sample: (x, y) => [grey(s(x, y))],
        });
    }
    // Enlarged (smaller than the target) and a picture of four colours.
    add('tiny_rgb8_5x3', { width: 5, height: 3, colourType: 2, depth: 8, sample: (x, y) => scene(5, 3)(x, y).slice(0, 3) });
    const four = [[255, 255, 255], [170, 60, 60], [30, 90, 170], [0, 0, 0]];
    add('four_colours_70x40', {
        width: 70, height: 40, colourType: 2, depth: 8, sample: (x, y) => four[((x >> 3) + (y >> 3)) % 4],
    });
    return table;
}

// Samples for cjpeg: a binary PPM (or PGM when grey) of the scene.
export function pnm(width, height, { greyOnly = false, seed = 3 } = {}) {
    const s = scene(width, height, seed);
    const channels = greyOnly ? 1 : 3;
    const head = Buffer.from(`${greyOnly ? 'P5' : 'P6'}\n${width} ${height}\n255\n`, 'latin1');
    const body = Buffer.alloc(width * height * channels);
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            const px = s(x, y);
            if (greyOnly) body[y * width + x] = grey(px);
            else body.set(px.slice(0, 3), (y * width + x) * 3);
        }
    }
    return Buffer.concat([head, body]);
}

// A BMP of the scene: 24 bits bottom-up, or 8 bits of a 256-grey palette
// top-down (a negative height).
export function makeBmp(width, height, { bits = 24, seed = 5 } = {}) {
    const px = scene(width, height, seed);
    const stride = Math.ceil((width * bits) / 32) * 4;
    const paletteBytes = bits === 8 ? 1024 : 0;
    const offset = 14 + 40 + paletteBytes;
    const out = Buffer.alloc(offset + stride * height);
    out.write('BM', 0, 'latin1');
    out.writeUInt32LE(out.length, 2);
    out.writeUInt32LE(offset, 10);
    out.writeUInt32LE(40, 14);
    out.writeInt32LE(width, 18);
    out.writeInt32LE(bits === 8 ? -height : height, 22);
    out.writeUInt16LE(1, 26);
    out.writeUInt16LE(bits, 28);
    out.writeUInt32LE(stride * height, 34);
    if (bits === 8) {
        out.writeUInt32LE(256, 46);
        for (let i = 0; i < 256; i++) out.writeUInt32LE(i * 0x010101, 54 + 4 * i);
    }
    for (let y = 0; y < height; y++) {
        const row = offset + stride * (bits === 8 ? y : height - 1 - y);
        for (let x = 0; x < width; x++) {
            const [r, g, b] = px(x, y);
            if (bits === 8) out[row + x] = Math.round(0.2126 * r + 0.7152 * g + 0.0722 * b);
            else out.set([b, g, r], row + 3 * x);
        }
    }
    return out;
}

// A GIF of frames, each the whole screen of 8-bit palette indices into a
// 256-grey palette, the first frame's index 0 transparent in later frames
// where transparent is set; LZW codes written without compression (a clear
// code before the table would grow past 9 bits).
export function makeGif(width, height, frames) {
    const parts = [Buffer.from('GIF89a', 'latin1')];
    const screen = Buffer.alloc(7);
    screen.writeUInt16LE(width, 0);
    screen.writeUInt16LE(height, 2);
    screen[4] = 0xf7;  // a global table of 256 entries
    parts.push(screen);
    const table = Buffer.alloc(768);
    for (let i = 0; i < 256; i++) table.fill(i, 3 * i, 3 * i + 3);
    parts.push(table);
    for (const { indices, transparent = false, disposal = 1 } of frames) {
        parts.push(Buffer.from([0x21, 0xf9, 4, (disposal << 2) | (transparent ? 1 : 0), 10, 0, 0, 0]));
        const desc = Buffer.alloc(10);
        desc[0] = 0x2c;
        desc.writeUInt16LE(width, 5);
        desc.writeUInt16LE(height, 7);
        parts.push(desc, Buffer.from([8]));
        const bytes = [];
        let acc = 0, bits = 0;
        const put = (code) => {
            acc |= code << bits;
            bits += 9;
            while (bits >= 8) { bytes.push(acc & 0xff); acc >>>= 8; bits -= 8; }
        };
        for (let i = 0; i < indices.length; i++) {
            if (i % 250 === 0) put(256);
            put(indices[i]);
        }
        put(257);
        if (bits > 0) bytes.push(acc & 0xff);
        for (let at = 0; at < bytes.length; at += 255) {
            const block = bytes.slice(at, at + 255);
            parts.push(Buffer.from([block.length, ...block]));
        }
        parts.push(Buffer.from([0]));
    }
    parts.push(Buffer.from([0x3b]));
    return Buffer.concat(parts);
}
