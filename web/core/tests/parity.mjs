// The studio's core against the native programs: for the same files and
// options, the same bytes and the same messages.
//
//     node --no-experimental-fetch parity.mjs --bin build/ci/bin --core build/wasm/web/core [--cjpeg cjpeg]
//
// Pictures are made here (pictures.mjs; JPEGs by cjpeg from the samples
// made here) in a temporary folder, where the native programs run on them
// by their file names, the names the module is given.  Every case that
// differs is printed; the status is 1 when any does.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { jpegWithExif, makeBmp, makeGif, makePng, pngTable, pngWithExif, pnm, scene } from './pictures.mjs';

function option(name, fallback) {
    const at = process.argv.indexOf(`--${name}`);
    return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const bin = option('bin') && path.resolve(option('bin'));
const coreDir = option('core') && path.resolve(option('core'));
const cjpeg = option('cjpeg', 'cjpeg');
const cwebp = option('cwebp', 'cwebp');
const img2webp = option('img2webp', 'img2webp');
if (!bin || !coreDir) {
    console.error('usage: parity.mjs --bin NATIVE_BIN_DIR --core WASM_CORE_DIR [--cjpeg CJPEG]');
    process.exit(2);
}
for (const prog of ['img2vexa', 'png2vexa', 'vexa2png', 'vexadump', 'txt2vexa', 'vexashow', 'vexascreen']) {
    if (!fs.existsSync(path.join(bin, prog))) {
        console.error(`parity: no ${prog} in ${bin} (the native programs: build the ci preset first)`);
        process.exit(2);
    }
}
const { loadCore } = await import(pathToFileURL(path.join(coreDir, 'vexa-core.js')).href);
const core = await loadCore();

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vexa-parity-'));
const screenFile = path.join(work, 'screen');
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));

// A native program run in the work folder: its status, output and the
// first line of its standard error (the line the module's message is).
function run(prog, args) {
    const r = spawnSync(path.join(bin, prog), args, {
        argv0: prog, cwd: work, env: { ...process.env, VEXA_SCREEN: screenFile }, maxBuffer: 1 << 26,
    });
    if (r.error) throw r.error;
    const err = r.stderr.toString('latin1').split('\r\n').join('\n');
    return { status: r.status, stdout: new Uint8Array(r.stdout), line: err.split('\n')[0] };
}
const put = (name, bytes) => fs.writeFileSync(path.join(work, name), bytes);
const read = (name) => new Uint8Array(fs.readFileSync(path.join(work, name)));
const same = (a, b) => a.length === b.length && Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;

let cases = 0;
const failures = [];
function check(what, ok, detail = '') {
    ++cases;
    if (!ok) failures.push(`${what}${detail ? `: ${detail}` : ''}`);
}
// One case: the module's result ({ ok, message, and bytes }) against a
// native run that made out (or printed on standard output when out is
// null).
function compare(what, mine, native, out) {
    const nativeOk = native.status === 0;
    if (mine.ok !== nativeOk) {
        check(what, false, `module ${mine.ok ? 'made it' : `refused (${mine.message})`}, native ${nativeOk ? 'made it' : `refused (${native.line})`}`);
        return;
    }
    if (!nativeOk) {
        check(what, mine.message === native.line, `module said "${mine.message}", native "${native.line}"`);
        return;
    }
    const theirs = out === null ? native.stdout : read(out);
    check(what, same(mine.bytes, theirs), `${mine.bytes.length} bytes against ${theirs.length}, not the same`);
}

// --- img2vexa: import of PNGs and JPEGs, decoded once, for every option set

const OPTION_SETS = [
    [],
    ['-size:32x32'],
    ['-size:64x24', '-fill'],
    ['-size:64x24', '-stretch', '-dither:ordered'],
    ['-dither:atkinson', '-normalise'],
    ['-dither:none', '-gamma:1.8', '-r'],
    ['-gamma:0.45', '-bg:2', '-size:64x24'],
    ['-levels:rank'],
    ['-map:9bbc0f,8bac0f,306230,0f380f', '-size:32x32', '-fill'],
    ['-size:48x48', '-size:32x32', '-dither:fs'],
    ['--', 'extra'],
    ['-size:33x33'],
    ['-fit', '-fill'],
    ['-map:ffffff,000000,111111,222222', '-levels:grey'],
    ['-gamma:9'],
    ['-bogus'],
    ['-bg:4', '-dither:dots'],
];

function importCases(name, bytes, optionSets) {
    put(name, bytes);
    const decoded = core.decode(bytes, name);
    if (!decoded.ok) {
        compare(`decode ${name}`, { ok: false, message: decoded.message }, run('img2vexa', [name, 'out.vxa']), 'out.vxa');
        return null;
    }
    for (const words of optionSets) {
        const mine = core.importPicture(decoded.picture, words);
        compare(`import ${name} ${words.join(' ')}`, { ok: mine.ok, message: mine.message, bytes: mine.vxa },
            run('img2vexa', [...words, name, 'out.vxa']), 'out.vxa');
    }
    return decoded.picture;
}

for (const { name, bytes } of pngTable()) importCases(name, bytes, OPTION_SETS).free();

// JPEGs by cjpeg: baseline and progressive, colour and grey, sizes that
// img2vexa reads at several reductions.
const jpegs = [];
function makeJpeg(name, width, height, args, greyOnly = false) {
    const source = `${name}.pnm`;
    put(source, pnm(width, height, { greyOnly, seed: width }));
    const r = spawnSync(cjpeg, [...args, '-outfile', name, source], { cwd: work });
    if (r.error || r.status !== 0) {
        console.error(`parity: cjpeg could not make ${name} (${r.error ? r.error.message : r.stderr}); ` +
            'the JPEG cases need cjpeg (Debian: libjpeg-turbo-progs)');
        process.exit(2);
    }
    jpegs.push({ name, bytes: read(name) });
}
makeJpeg('baseline_640x480.jpg', 640, 480, ['-quality', '90']);
makeJpeg('progressive_640x480.jpg', 640, 480, ['-quality', '85', '-progressive']);
makeJpeg('grey_333x251.jpg', 333, 251, ['-grayscale'], false);
makeJpeg('grey_progressive_97x61.jpg', 97, 61, ['-progressive'], true);
makeJpeg('sampled_444_1000x130.jpg', 1000, 130, ['-sample', '1x1', '-quality', '95']);
for (const { name, bytes } of jpegs) {
    const picture = importCases(name, bytes, OPTION_SETS);
    // The decode is reused where img2vexa reads at the same reduction.
    core.importPicture(picture, []);
    const before = core.decodesOf(picture);
    core.importPicture(picture, ['-dither:ordered']);
    core.importPicture(picture, ['-normalise', '-r', '-bg:3']);
    check(`decode of ${name} reused for options of the same reduction`, core.decodesOf(picture) === before,
        `${core.decodesOf(picture) - before} more decodes`);
    picture.free();
}

// Photos turned as their EXIF says (or not, with -orient:none), in all
// eight orientations, and the options of tall pixels and a backdrop for
// alpha.
const TURNED_SETS = [[], ['-orient:none'], ['-size:64x24', '-fill'], ['-size:32x32', '-tall'], ['-alpha:2', '-stretch']];
for (let orientation = 1; orientation <= 8; orientation++) {
    importCases(`turned_${orientation}.jpg`, jpegWithExif(Buffer.from(jpegs[0].bytes), orientation), TURNED_SETS).free();
    const png = pngTable().find((p) => p.name === 'rgba8_150x97.png');
    importCases(`turned_${orientation}.png`, pngWithExif(Buffer.from(png.bytes), orientation), TURNED_SETS).free();
}

// The other formats: BMP (24 bits bottom-up, 8 bits top-down), a GIF of two
// frames (the second's transparent pixels showing the first), WebPs by
// cwebp and img2webp (lossy, lossless, an animation), each for its frames.
const FRAME_SETS = [[], ['-frame:2'], ['-frame:3'], ['-size:32x32', '-fill'], ['-levels:rank']];
importCases('scene24.bmp', makeBmp(83, 57), OPTION_SETS.slice(0, 9)).free();
importCases('scene8.bmp', makeBmp(64, 40, { bits: 8 }), [[], ['-size:64x24', '-stretch'], ['-frame:2']]).free();
{
    const [w, h] = [71, 45];
    const px = scene(w, h, 9);
    const first = Uint8Array.from({ length: w * h }, (_, i) => px(i % w, Math.floor(i / w))[0]);
    const second = Uint8Array.from({ length: w * h }, (_, i) => ((i % w) + Math.floor(i / w)) % 5 === 0 ? 0 : px(i % w, Math.floor(i / w))[1]);
    importCases('two.gif', makeGif(w, h, [{ indices: first }, { indices: second, transparent: true }]), FRAME_SETS).free();
}
function tool(prog, args) {
    const r = spawnSync(prog, args, { cwd: work });
    if (r.error || r.status !== 0) {
        console.error(`parity: ${prog} could not make the WebPs (${r.error ? r.error.message : r.stderr}); ` +
            'the WebP cases need cwebp and img2webp (Debian: webp)');
        process.exit(2);
    }
}
{
    const pngs = pngTable();
    put('a.png', pngs.find((p) => p.name === 'rgba8_150x97.png').bytes);
    put('b.png', pngs.find((p) => p.name === 'rgb8_150x97.png').bytes);
    tool(cwebp, ['-quiet', '-q', '80', 'a.png', '-o', 'lossy.webp']);
    tool(cwebp, ['-quiet', '-lossless', 'a.png', '-o', 'lossless.webp']);
    tool(img2webp, ['-lossless', 'a.png', '-lossy', 'b.png', '-o', 'two.webp']);
    for (const name of ['lossy.webp', 'lossless.webp', 'two.webp']) importCases(name, read(name), FRAME_SETS).free();
}

// Palette files for -map: the module reads the four colours, which an
// import of -map:COLOURS takes, as img2vexa -map:@FILE does; a refused file
// is refused in img2vexa's words.
const PALETTES = [
    ['greens.gpl', 'GIMP Palette\nName: greens\n#\n155 188  15 a\n139 172  15 b\n 48  98  48 c\n 15  56  15 d\n'],
    ['greys.pal', 'JASC-PAL\r\n0100\r\n4\r\n255 255 255\r\n170 170 170\r\n85 85 85\r\n0 0 0\r\n'],
    ['warm.hex', 'fff4e0\n#d08050\n803020\n200000\n'],
    ['five.hex', 'ffffff\naaaaaa\n555555\n000000\n123456\n'],
    ['bad.gpl', 'GIMP Palette\n255 255\n'],
];
{
    const png = pngTable().find((p) => p.name === 'rgb8_150x97.png');
    put(png.name, png.bytes);
    const decoded = core.decode(png.bytes, png.name);
    for (const [name, text] of PALETTES) {
        put(name, text);
        const native = run('img2vexa', [`-map:@${name}`, png.name, 'out.vxa']);
        const pal = core.palette(new TextEncoder().encode(text), name);
        const mine = pal.ok
            ? core.importPicture(decoded.picture, [`-map:${pal.colours.map((c) => c.slice(1)).join(',')}`])
            : pal;
        compare(`palette ${name}`, { ok: mine.ok, message: mine.message, bytes: mine.vxa }, native, 'out.vxa');
    }
    decoded.picture.free();
}

// Pictures too large to keep are read again for each import, as img2vexa
// reads them: a bound of a few bytes makes every picture one.
core.setKeptMost(1000);
const streamed = [...pngTable().filter((p) => /rgba16_interlaced_61|palette4_150|grey16_trns_61/.test(p.name)), jpegs[0], jpegs[3]];
for (const { name, bytes } of streamed) {
    const picture = importCases(`streamed_${name}`, bytes, OPTION_SETS.slice(0, 8));
    const before = core.decodesOf(picture);
    core.importPicture(picture, ['-size:32x32', '-stretch']);
    check(`${name} past the bound is read again for an import of new sums`, core.decodesOf(picture) === before + 1);
    picture.free();
}
core.setKeptMost(256 * 1024 * 1024);

// One decoded picture under a run of option changes, as the studio makes
// them: those after the sums (dither, tone, -bg, -r) reuse the last
// import's, the others (size, fit, levels, map) make them anew, and a bad
// word between leaves them.  Each import against native img2vexa and
// against a fresh decode and import in the module.
const CHANGES = [
    [], ['-dither:ordered'], ['-dither:none', '-normalise'], ['-gamma:1.8', '-bg:3', '-r'], ['-gamma:0.45', '-dither:atkinson'],
    ['-size:32x32'], ['-size:32x32', '-normalise', '-r'], ['-bogus'], ['-size:32x32', '-dither:none'],
    ['-size:32x32', '-fill'], ['-size:32x32', '-fill', '-bg:2'], ['-size:32x32', '-stretch'],
    ['-levels:rank'], ['-levels:rank', '-r', '-dither:ordered'],
    ['-map:9bbc0f,8bac0f,306230,0f380f'], ['-map:9bbc0f,8bac0f,306230,0f380f', '-dither:none'],
    ['-map:ffffff,aaaaaa,555555,000000'], ['-map:ffffff,aaaaaa,555555,000000', '-levels:grey'],
    ['-size:64x24'], ['-size:64x24', '-gamma:2.5'], [],
];
function changeCases(name, bytes, changes = CHANGES) {
    put(name, bytes);
    const picture = core.decode(bytes, name).picture;
    for (const words of changes) {
        const what = `${name} after the changes, ${words.join(' ') || 'no words'}`;
        const mine = core.importPicture(picture, words);
        const fresh = core.decode(bytes, name).picture;
        const again = core.importPicture(fresh, words);
        fresh.free();
        check(`${what}: as a fresh import`, mine.ok === again.ok && (mine.ok ? same(mine.vxa, again.vxa) : mine.message === again.message),
            `${mine.ok ? 'made' : mine.message} against ${again.ok ? 'made' : again.message}`);
        compare(`${what}: as img2vexa`, { ok: mine.ok, message: mine.message, bytes: mine.vxa }, run('img2vexa', [...words, name, 'out.vxa']), 'out.vxa');
    }
    return picture;
}
const changed = pngTable().filter((p) => /^(rgba16_150|palette2_61|four_colours|tiny_rgb8)/.test(p.name));
for (const { name, bytes } of [...changed, jpegs[0], jpegs[2]]) changeCases(`changed_${name}`, bytes).free();
// Past the bound, an option change after the sums reads nothing again;
// one of another size reads the picture once more.
core.setKeptMost(1000);
for (const { name, bytes } of [changed[0], jpegs[0]]) {
    const picture = changeCases(`changed_streamed_${name}`, bytes);
    const before = core.decodesOf(picture);
    core.importPicture(picture, ['-dither:ordered']);
    core.importPicture(picture, ['-normalise', '-r', '-bg:3']);
    check(`${name} past the bound is not read again for an option change after the sums`, core.decodesOf(picture) === before,
        `${core.decodesOf(picture) - before} more decodes`);
    core.importPicture(picture, ['-size:64x24', '-stretch']);
    check(`${name} past the bound is read again for another size and fit`, core.decodesOf(picture) === before + 1,
        `${core.decodesOf(picture) - before} more decodes`);
    core.importPicture(picture, ['-dither:none']);
    core.importPicture(picture, ['-size:64x24', '-stretch', '-r']);
    check(`${name} past the bound is not read again for a size and fit shown before`, core.decodesOf(picture) === before + 1,
        `${core.decodesOf(picture) - before} more decodes`);
    picture.free();
}
core.setKeptMost(256 * 1024 * 1024);

// The light kept: the first import that sums a picture's greys keeps each
// pixel's light, and an import of another size or fit sums that, reading
// no pixel again; the level maps take the rows.  Past the light's bound
// every import of new sums takes the rows, as before.  The same bytes
// either way, the light made after a rank or map import or at once; 8-bit
// and 16-bit samples, low depths, interlaced rows, JPEGs.
const LIGHT_CHANGES = [
    ['-levels:rank'], ['-map:9bbc0f,8bac0f,306230,0f380f'], [], ['-size:32x32', '-fill'],
    ['-size:64x24', '-stretch', '-dither:none'], ['-fill', '-r'], ['-size:64x24', '-levels:rank'], ['-size:32x32', '-stretch', '-normalise'],
];
// Sums none of those had: each needs the picture's pixels, or its light.
const NEW_SUMS = [['-size:32x32'], ['-size:64x24', '-gamma:1.8'], ['-stretch'], ['-size:64x24', '-fill', '-dither:ordered']];
const lit = pngTable().filter((p) => /^(rgb8_150|rgb16_150|grey4_61|rgba8_interlaced_61|palette8_150)/.test(p.name));
const LIGHT_MOST = 256 * 1024 * 1024;
for (const lightMost of [LIGHT_MOST, 1000]) {
    core.setLightMost(lightMost);
    const kept = lightMost === LIGHT_MOST;
    for (const { name, bytes } of lit) changeCases(`lit_${lightMost}_${name}`, bytes, LIGHT_CHANGES).free();
    // JPEGs whose new sums are read at other reductions: the light made
    // anew at each.
    for (const { name, bytes } of [jpegs[0], jpegs[4]]) changeCases(`lit_${lightMost}_${name}`, bytes, [...LIGHT_CHANGES, ...NEW_SUMS]).free();
    for (const { name, bytes } of lit) {
        const picture = core.decode(bytes, name).picture;
        const pixels = picture.width * picture.height;
        core.importPicture(picture, []);
        check(`${name}: the first import reads each pixel once`, core.pixelsReadOf(picture) === pixels,
            `${core.pixelsReadOf(picture)} pixels read of ${pixels}`);
        for (const words of NEW_SUMS) {
            const mine = core.importPicture(picture, words);
            compare(`${name} ${words.join(' ')} after an import${kept ? '' : ', the light past its bound'}: as img2vexa`,
                { ok: mine.ok, message: mine.message, bytes: mine.vxa }, run('img2vexa', [...words, name, 'out.vxa']), 'out.vxa');
        }
        const read = core.pixelsReadOf(picture) - pixels;
        if (kept) check(`${name}: new sizes and fits after an import read no pixel again`, read === 0, `${read} pixels read again`);
        else check(`${name}: past the light's bound each new size or fit reads the pixels again`, read === NEW_SUMS.length * pixels,
            `${read} pixels read again, not ${NEW_SUMS.length} x ${pixels}`);
        core.importPicture(picture, ['-map:ffffff,aaaaaa,555555,000000', '-size:32x32']);
        check(`${name}: a level map reads the pixels, light kept or not`,
            core.pixelsReadOf(picture) - pixels - read === pixels, `${core.pixelsReadOf(picture) - pixels - read} pixels read`);
        picture.free();
    }
}
core.setLightMost(LIGHT_MOST);

// Files that are no picture to import, or a spoilt one.
const png = pngTable()[0].bytes;
const jpeg = jpegs[0].bytes;
const corrupt = Uint8Array.from(png);
corrupt[40] ^= 0xff;  // inside IDAT: a bad checksum
const spoiltJpeg = Uint8Array.from(jpeg);
spoiltJpeg.fill(0xff, 600, 700);
for (const [name, bytes] of [
    ['empty.png', new Uint8Array(0)],
    ['text.png', new TextEncoder().encode('no picture at all\n')],
    ['cut.png', png.subarray(0, png.length - 40)],
    ['signature.png', png.subarray(0, 8)],
    ['checksum.png', corrupt],
    ['cut.jpg', jpeg.subarray(0, jpeg.length >> 1)],
    ['spoilt.jpg', spoiltJpeg],
    ['nopixels.png', makePng({ width: 0, height: 3, colourType: 0, depth: 8, sample: () => [0] })],
]) {
    importCases(name, bytes, [[]])?.free();
}

// --- open: vexa images, text pictures, PNGs, screens ----------------------

const samples = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../samples');
const vxas = ['face48.vxa', 'house32.vxa', 'vexa64x24.vxa'].map((n) => ({ name: n, bytes: new Uint8Array(fs.readFileSync(path.join(samples, n))) }));
const face = vxas[0].bytes;

function openAsVxa(name, bytes) {
    put(name, bytes);
    const opened = core.open(bytes, name);
    for (const reverse of [false, true]) {
        const mine = opened.ok && opened.kind === 'picture'
            ? { ok: true, bytes: core.toText(opened.vxa, { reverse }) }
            : { ok: false, message: opened.message };
        const native = run('vexadump', reverse ? ['-r', name] : [name]);
        // vexadump says nothing of a length that is no image's; the
        // module gives the reporting core's line for it.
        if (!mine.ok && native.status !== 0 && native.line === '') mine.message = '';
        compare(`open ${name} as vexadump${reverse ? ' -r' : ''}`, mine, native, null);
    }
    return opened;
}
for (const { name, bytes } of vxas) {
    const o = openAsVxa(name, bytes);
    check(`open ${name} gives the picture itself`, o.ok && o.via === 'vxa' && same(o.vxa, bytes));
}
const long = new Uint8Array(600);
long.set(face);
long.fill(0x1b, 576);
openAsVxa('long.vxa', long);
openAsVxa('short.vxa', face.subarray(0, 100));
openAsVxa('none.vxa', new Uint8Array(0));
const wrong = core.open(face.subarray(0, 100), 'short.vxa');
check('a length of no image is refused with its reason', !wrong.ok && wrong.message.includes('short.vxa') && wrong.message.includes('100'),
    wrong.message);

// Text pictures: txt2vexa's rules, by open (a name in .txt, any case) and fromText.
const texts = ['face48.txt', 'house32.txt', 'vexa64x24.txt'].map((n) => ({ name: n, bytes: new Uint8Array(fs.readFileSync(path.join(samples, n))) }));
const lf = (b) => new TextEncoder().encode(Buffer.from(b).toString('latin1').split('\r\n').join('\n'));
for (const { name, bytes } of [
    ...texts,
    { name: 'FACE48.TXT', bytes: texts[0].bytes },
    { name: 'lf.Txt', bytes: lf(texts[1].bytes) },
    { name: 'short.txt', bytes: texts[0].bytes.subarray(0, 200) },
    { name: 'empty.txt', bytes: new Uint8Array(0) },
]) {
    put(name, bytes);
    const native = run('txt2vexa', [name, 'out.vxa']);
    const opened = core.open(bytes, name);
    const mine = { ok: opened.ok, message: opened.message, bytes: opened.vxa };
    const fromText = core.fromText(bytes, name);
    // txt2vexa says nothing of a text of no image's size either.
    if (!opened.ok && native.status !== 0 && native.line === '') mine.message = '';
    compare(`open ${name} as txt2vexa`, mine, native, 'out.vxa');
    check(`fromText ${name} is open's`, fromText.ok === opened.ok && (!fromText.ok || same(fromText.vxa, opened.vxa)));
    if (opened.ok) check(`open ${name} is via text`, opened.via === 'text');
}

// A screen file by its length.
const screenBytes = core.screenNew(1);
const openedScreen = core.open(screenBytes, 'screen.bin');
check('65,536 bytes open as a screen', openedScreen.ok && openedScreen.kind === 'screen' && same(openedScreen.screen, screenBytes));

// vexa2png against toPng; png2vexa against fromPng and open of its PNGs.
const PNG_OPTIONS = [{}, { scale: 3 }, { indexed: true }, { reverse: true, scale: 2 }, { indexed: true, scale: 8, reverse: true }];
const pngWords = (o) => [...(o.reverse ? ['-r'] : []), ...(o.indexed ? ['-indexed'] : []), ...(o.scale ? [`-scale:${o.scale}`] : [])];
for (const { name, bytes } of vxas) {
    for (const o of PNG_OPTIONS) {
        const made = core.toPng(bytes, o);
        compare(`toPng ${name} ${pngWords(o).join(' ')}`, { ok: true, bytes: made }, run('vexa2png', [...pngWords(o), name, 'out.png']), 'out.png');
        const pngName = `${name}.${pngWords(o).join('')}.png`;
        put(pngName, made);
        const scale = o.scale ?? 1;
        const opened = core.open(made, pngName);
        check(`open ${pngName} is png2vexa at scale ${scale}`, opened.ok && opened.via === 'png' && opened.scale === scale,
            JSON.stringify({ ok: opened.ok, via: opened.via, scale: opened.scale, message: opened.message }));
        compare(`open ${pngName}`, { ok: opened.ok, message: opened.message, bytes: opened.vxa },
            run('png2vexa', [`-scale:${scale}`, pngName, 'out.vxa']), 'out.vxa');
        for (const f of [{ scale: 0 }, { scale, reverse: true }, { scale, quantise: true }]) {
            const words = [...(f.reverse ? ['-r'] : []), ...(f.quantise ? ['-quantise'] : []), `-scale:${f.scale || scale}`];
            const mine = core.fromPng(made, pngName, f);
            compare(`fromPng ${pngName} ${JSON.stringify(f)}`, { ok: mine.ok, message: mine.message, bytes: mine.vxa },
                run('png2vexa', [...words, pngName, 'out.vxa']), 'out.vxa');
        }
    }
}
// PNGs that png2vexa refuses: open imports them with img2vexa's defaults,
// fromPng says png2vexa's line.
for (const { name, bytes } of pngTable().filter((p, i) => i % 6 === 0)) {
    put(name, bytes);
    const opened = core.open(bytes, name);
    check(`open ${name} is via import`, opened.ok && opened.via === 'import', JSON.stringify({ via: opened.via, message: opened.message }));
    compare(`open ${name} as img2vexa`, { ok: opened.ok, message: opened.message, bytes: opened.vxa }, run('img2vexa', [name, 'out.vxa']), 'out.vxa');
    const mine = core.fromPng(bytes, name, { scale: 1 });
    compare(`fromPng ${name}`, { ok: mine.ok, message: mine.message, bytes: mine.vxa }, run('png2vexa', [name, 'out.vxa']), 'out.vxa');
}
for (const [name, bytes] of [['cut.png', png.subarray(0, png.length - 40)], ['checksum.png', corrupt]]) {
    put(name, bytes);
    const mine = core.fromPng(bytes, name);
    compare(`fromPng ${name}`, { ok: mine.ok, message: mine.message }, run('png2vexa', [name, 'out.vxa']), 'out.vxa');
}
// 64 MiB, a good PNG then zeros: too long for the PNG of any vexa image,
// which png2vexa reads no further and fromPng refuses alike.
{
    const big = new Uint8Array(64 << 20);
    big.set(png);
    put('big.png', big);
    for (const scale of [0, 1]) {
        const mine = core.fromPng(big, 'big.png', { scale });
        compare(`fromPng big.png scale ${scale}`, { ok: mine.ok, message: mine.message }, run('png2vexa', ['big.png', 'out.vxa']), 'out.vxa');
        check(`fromPng big.png scale ${scale} is refused for its length`, mine.message === 'big.png is too large for the PNG of a vexa image',
            mine.message);
    }
    fs.rmSync(path.join(work, 'big.png'));
}

// --- the screen: clear, vexashow, png and grab ----------------------------

const PLACEMENTS = [
    ['face48.vxa', 0, 0, false],
    ['house32.vxa', 5, 7, false],
    ['vexa64x24.vxa', 610, 230, true],
    ['face48.vxa', 65530, 100, false],   // past column 65535: wraps to column 0
    ['house32.vxa', 16382, 50, false],   // across the end of a row's 16,384 bytes
    ['vexa64x24.vxa', 301, 65530, true], // rows wrap past 65535
    ['face48.vxa', 65535, 65535, true],
    ['house32.vxa', 123, 255, false],
];
for (const level of [0, 3]) {
    fs.rmSync(screenFile, { force: true });
    const cleared = run('vexascreen', ['clear', String(level)]);
    const screen = core.screenNew(level);
    check(`screenNew(${level}) is vexascreen clear ${level}`, cleared.status === 0 && same(screen, fs.readFileSync(screenFile)));
    for (const [name, x, y, reverse] of PLACEMENTS) {
        const shown = run('vexashow', [...(reverse ? ['-r'] : []), name, String(x), String(y)]);
        const back = core.screenShow(screen, vxas.find((v) => v.name === name).bytes, x, y, reverse);
        check(`screenShow ${name} ${x} ${y}${reverse ? ' -r' : ''} on level ${level}`,
            shown.status === 0 && back === screen && same(screen, fs.readFileSync(screenFile)), 'the 65,536 bytes differ');
    }
    for (const [scale, tall] of [[1, false], [2, true], [3, false]]) {
        const words = ['png', 'out.png', `-scale:${scale}`, ...(tall ? ['-tall'] : [])];
        compare(`screenPng scale ${scale}${tall ? ' tall' : ''}`, { ok: true, bytes: core.screenPng(screen, { scale, tall }) },
            run('vexascreen', words), 'out.png');
    }
    for (const [x, y, w, h, reverse] of [[0, 0, 48, 48, false], [65530, 100, 48, 48, false], [16382, 50, 32, 32, true],
        [301, 65530, 64, 24, false], [65535, 65535, 48, 48, true], [7, 3, 64, 24, false], [1, 1, 40, 40, false]]) {
        const mine = core.screenGrab(screen, x, y, w, h, reverse);
        compare(`screenGrab ${x} ${y} ${w}x${h}${reverse ? ' -r' : ''}`, { ok: mine.ok, message: mine.message, bytes: mine.vxa },
            run('vexascreen', ['grab', String(x), String(y), `${w}x${h}`, 'out.vxa', ...(reverse ? ['-r'] : [])]), 'out.vxa');
    }
}

// Levels and their packing.
for (const { name, bytes } of vxas) {
    const size = core.sizes.find((s) => s.bytes === bytes.length);
    const levels = core.levelsOf(bytes);
    check(`levelsOf ${name} then vxaOf gives it back`, levels.length === size.width * size.height && same(core.vxaOf(levels, size.width, size.height), bytes));
}

const version = run('img2vexa', ['--version']);
check('version is img2vexa --version', version.stdout.length > 0 && Buffer.from(version.stdout).toString().trim().endsWith(core.version),
    `${Buffer.from(version.stdout).toString().trim()} against ${core.version}`);

for (const f of failures) console.log(`DIFFERS ${f}`);
console.log(`parity: ${cases - failures.length} of ${cases} cases the same`);
process.exit(failures.length === 0 ? 0 : 1);
