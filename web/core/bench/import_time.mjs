// How long the module takes to import a large picture, beside native
// img2vexa on the same file (run both on one core, as in
// `taskset -c 0 node --no-experimental-fetch import_time.mjs ...`):
//
//     import_time.mjs --core build/wasm/web/core --bin build/ci/bin [--cjpeg cjpeg] [--size 4000x3000]
//
// Makes a PNG (8-bit RGB) and a JPEG (cjpeg, quality 90) of the size in a
// temporary folder, then for each: the module's decode, an import that
// makes the picture's sums (img2vexa's defaults, or a size or fit not
// imported before), an option change that reuses them (dither, tone, -r: best of
// three, each timed apart), and native img2vexa on the file (best of
// three).  Prints the times in ms.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { makePng, pnm, scene } from '../tests/pictures.mjs';

const option = (name, fallback) => {
    const at = process.argv.indexOf(`--${name}`);
    return at > 0 ? process.argv[at + 1] : fallback;
};
const coreDir = path.resolve(option('core', 'build/wasm/web/core'));
const bin = path.resolve(option('bin', 'build/ci/bin'));
const cjpeg = option('cjpeg', 'cjpeg');
const [width, height] = option('size', '4000x3000').split('x').map(Number);

const { loadCore } = await import(pathToFileURL(path.join(coreDir, 'vexa-core.js')).href);
const core = await loadCore();
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vexa-import-time-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));

const s = scene(width, height, 7);
const png = makePng({ width, height, colourType: 2, depth: 8, sample: (x, y) => s(x, y).slice(0, 3) });
fs.writeFileSync(path.join(work, 'big.png'), png);
fs.writeFileSync(path.join(work, 'big.ppm'), pnm(width, height, { seed: 7 }));
spawnSync(cjpeg, ['-quality', '90', '-outfile', path.join(work, 'big.jpg'), path.join(work, 'big.ppm')]);
const jpeg = new Uint8Array(fs.readFileSync(path.join(work, 'big.jpg')));

// The least time of three calls, f(i) for i = 0, 1, 2.
const best = (f) => {
    let least = Infinity;
    for (let i = 0; i < 3; ++i) {
        const t = performance.now();
        f(i);
        least = Math.min(least, performance.now() - t);
    }
    return least;
};
for (const [name, bytes] of [['big.png', png], ['big.jpg', jpeg]]) {
    let picture;
    const decode = best(() => {
        picture?.free();
        picture = core.decode(bytes, name).picture;
    });
    // Each of these imports a size or fit the picture has not had.
    const imp = best((i) => core.importPicture(picture, [[], ['-size:32x32'], ['-fill']][i]));
    const again = best((i) => core.importPicture(picture, [['-fill', '-dither:ordered'], ['-fill', '-normalise', '-r'], ['-fill', '-gamma:1.8']][i]));
    picture.free();
    const open = best(() => core.open(bytes, name));
    const native = best(() => spawnSync(path.join(bin, 'img2vexa'), [path.join(work, name), path.join(work, 'out.vxa')]));
    console.log(`${name} ${width}x${height} (${bytes.length} bytes): module decode ${decode.toFixed(0)} ms, ` +
        `import ${imp.toFixed(0)} ms, an option change after it ${again.toFixed(1)} ms, open (decode and import) ${open.toFixed(0)} ms; ` +
        `native img2vexa ${native.toFixed(0)} ms`);
}
