// The studio's core: the project's own code (web/core/vexa_core.h, compiled
// to WebAssembly in vexa-core-wasm.mjs beside this file) as plain calls on
// byte arrays.
//
//     import { loadCore } from './vexa-core.js';
//     const core = await loadCore();
//     const r = core.open(bytes, 'face.png');   // { ok: true, kind: 'picture', vxa, ... } or { ok: false, message }
//
// Byte arrays in and out are Uint8Array; every array given back is a copy
// the caller owns.  Bad input never throws: the result is { ok: false,
// message }, message the line the program prints for it.  A call that is
// given what no program takes (a level of 5, a scale of 9, bytes that are
// no vexa image where one is expected) throws a RangeError.
import vexaCoreWasm from './vexa-core-wasm.mjs';

const VIA = ['png', 'import', 'text', 'vxa'];
const SCREEN_BYTES = 65536;

export async function loadCore(moduleOptions = {}) {
    const m = await vexaCoreWasm(moduleOptions);

    // Bytes and strings into the module's memory for the length of one call.
    function withBytes(bytes, f) {
        const n = bytes.length;
        const at = m._malloc(Math.max(n, 1));
        m.HEAPU8.set(bytes, at);
        try {
            return f(at, n);
        } finally {
            m._free(at);
        }
    }
    function withString(text, f) {
        const size = m.lengthBytesUTF8(text) + 1;
        const at = m._malloc(size);
        m.stringToUTF8(text, at, size);
        try {
            return f(at);
        } finally {
            m._free(at);
        }
    }
    // What the last call made, copied out.
    const out = () => m.HEAPU8.slice(m._vc_out(), m._vc_out() + m._vc_out_size());
    const message = () => m.UTF8ToString(m._vc_message());
    const refused = () => ({ ok: false, message: message() });
    // A call on bytes that must be a vexa image: its result, or a
    // RangeError with the reason.
    const mustHold = (ok) => {
        if (!ok) throw new RangeError(message());
    };
    const checkScreen = (screen) => {
        if (!(screen instanceof Uint8Array) || screen.length !== SCREEN_BYTES)
            throw new RangeError(`a screen is a Uint8Array of ${SCREEN_BYTES} bytes`);
    };
    const checkWhole = (value, low, high, what) => {
        if (!Number.isInteger(value) || value < low || value > high)
            throw new RangeError(`${what} is a whole number from ${low} to ${high}`);
    };
    // A screen in the module's memory for one call, copied back into the
    // caller's array when the call draws.
    function withScreen(screen, writes, f) {
        return withBytes(screen, (at) => {
            const result = f(at);
            if (writes) screen.set(m.HEAPU8.subarray(at, at + SCREEN_BYTES));
            return result;
        });
    }

    const sizes = [];
    for (let i = 0; i < m._vc_size_count(); ++i)
        sizes.push({ width: m._vc_size_width(i), height: m._vc_size_height(i), bytes: m._vc_size_bytes(i) });

    const core = {
        version: m.UTF8ToString(m._vc_version()),
        sizes,

        open(bytes, name) {
            const kind = withBytes(bytes, (at, n) => withString(name, (nm) => m._vc_open(at, n, nm)));
            if (kind === 0) return refused();
            if (kind === 2) return { ok: true, kind: 'screen', screen: out() };
            return {
                ok: true, kind: 'picture', via: VIA[m._vc_via()], width: m._vc_width(), height: m._vc_height(),
                vxa: out(), scale: m._vc_scale(),
            };
        },

        decode(bytes, name) {
            const handle = withBytes(bytes, (at, n) => withString(name, (nm) => m._vc_decode(at, n, nm)));
            if (handle === 0) return refused();
            let live = true;
            const picture = {
                width: m._vc_picture_width(handle),
                height: m._vc_picture_height(handle),
                format: m.UTF8ToString(m._vc_picture_format(handle)),
                free() {
                    if (live) {
                        m._vc_picture_free(handle);
                        unfreed.unregister(picture);
                    }
                    live = false;
                },
            };
            pictures.set(picture, () => (live ? handle : 0));
            unfreed.register(picture, handle, picture);
            return { ok: true, picture };
        },

        // The four colours of a palette file (GIMP, JASC or RRGGBB lines),
        // as '#rrggbb' for levels 0 to 3, or img2vexa's line refusing it.
        palette(bytes, name) {
            const ok = withBytes(bytes, (at, n) => withString(name, (nm) => m._vc_palette(at, n, nm)));
            if (!ok) return refused();
            const rgb = out();
            const hex = (i) => `#${[0, 1, 2].map((k) => rgb[3 * i + k].toString(16).padStart(2, '0')).join('')}`;
            return { ok: true, colours: [0, 1, 2, 3].map(hex) };
        },

        importPicture(picture, words = []) {
            const handleOf = pictures.get(picture);
            const handle = handleOf ? handleOf() : 0;
            if (handle === 0) throw new RangeError('the picture is not one decode() gave, or it has been freed');
            const encoder = new TextEncoder();
            const parts = words.map((w) => encoder.encode(String(w)));
            const all = new Uint8Array(parts.reduce((n, p) => n + p.length + 1, 0));
            let at = 0;
            for (const p of parts) {
                all.set(p, at);
                at += p.length + 1;
            }
            const ok = withBytes(all, (w) => m._vc_import(handle, w, parts.length));
            if (!ok) return refused();
            return { ok: true, vxa: out(), width: m._vc_width(), height: m._vc_height() };
        },

        // For the tests: the most bytes a decoded picture's rows are kept
        // in (a larger one is read again for each import).
        setKeptMost(bytes) {
            m._vc_set_kept_most(bytes);
        },
        // And the most bytes its light is kept in (a larger one's rows are
        // taken again for an import of another size or fit).
        setLightMost(bytes) {
            m._vc_set_light_most(bytes);
        },

        // How many times the module has decoded a picture (the tests' count).
        decodesOf(picture) {
            const handleOf = pictures.get(picture);
            const handle = handleOf ? handleOf() : 0;
            return handle === 0 ? 0 : m._vc_picture_decodes(handle);
        },

        // How many pixels imports have taken from a picture's rows (kept or
        // read again): none for one that sums the light kept (the tests'
        // count).
        pixelsReadOf(picture) {
            const handleOf = pictures.get(picture);
            const handle = handleOf ? handleOf() : 0;
            return handle === 0 ? 0 : m._vc_picture_pixels_read(handle);
        },

        toText(vxa, { reverse = false } = {}) {
            mustHold(withBytes(vxa, (at, n) => m._vc_to_text(at, n, reverse ? 1 : 0)));
            return out();
        },

        fromText(bytes, name = 'picture.txt') {
            const ok = withBytes(bytes, (at, n) => withString(name, (nm) => m._vc_from_text(at, n, nm)));
            if (!ok) return refused();
            return { ok: true, vxa: out(), width: m._vc_width(), height: m._vc_height() };
        },

        toPng(vxa, { scale = 1, indexed = false, reverse = false } = {}) {
            checkWhole(scale, 1, 8, 'scale');
            mustHold(withBytes(vxa, (at, n) => m._vc_to_png(at, n, scale, indexed ? 1 : 0, reverse ? 1 : 0)));
            return out();
        },

        fromPng(bytes, name, { scale = 0, reverse = false, quantise = false } = {}) {
            checkWhole(scale, 0, 8, 'scale');
            const ok = withBytes(bytes, (at, n) =>
                withString(name, (nm) => m._vc_from_png(at, n, nm, scale, reverse ? 1 : 0, quantise ? 1 : 0)));
            if (!ok) return refused();
            return { ok: true, vxa: out(), width: m._vc_width(), height: m._vc_height(), scale: m._vc_scale() };
        },

        screenNew(level = 0) {
            checkWhole(level, 0, 3, 'level');
            const screen = new Uint8Array(SCREEN_BYTES);
            withScreen(screen, true, (at) => m._vc_screen_clear(at, level));
            return screen;
        },

        screenShow(screen, vxa, x, y, reverse = false) {
            checkScreen(screen);
            checkWhole(x, 0, 65535, 'x');
            checkWhole(y, 0, 65535, 'y');
            withScreen(screen, true, (at) =>
                mustHold(withBytes(vxa, (v, n) => m._vc_screen_show(at, v, n, x, y, reverse ? 1 : 0))));
            return screen;
        },

        screenPng(screen, { scale = 1, tall = false } = {}) {
            checkScreen(screen);
            checkWhole(scale, 1, 8, 'scale');
            mustHold(withScreen(screen, false, (at) => m._vc_screen_png(at, scale, tall ? 1 : 0)));
            return out();
        },

        screenGrab(screen, x, y, width, height, reverse = false) {
            checkScreen(screen);
            checkWhole(x, 0, 65535, 'x');
            checkWhole(y, 0, 65535, 'y');
            const ok = withScreen(screen, false, (at) => m._vc_screen_grab(at, x, y, width, height, reverse ? 1 : 0));
            if (!ok) return refused();
            return { ok: true, vxa: out() };
        },

        levelsOf(vxa) {
            mustHold(withBytes(vxa, (at, n) => m._vc_levels_of(at, n)));
            return out();
        },

        vxaOf(levels, width, height) {
            if (levels.length !== width * height)
                throw new RangeError(`${width} x ${height} levels are ${width * height} bytes, not ${levels.length}`);
            mustHold(withBytes(levels, (at) => m._vc_vxa_of(at, width, height)));
            return out();
        },
    };
    // The module's handle of each decoded picture, while it lives; a
    // picture dropped without free() is freed once it is collected.
    const pictures = new WeakMap();
    const unfreed = new FinalizationRegistry((handle) => m._vc_picture_free(handle));
    return core;
}
