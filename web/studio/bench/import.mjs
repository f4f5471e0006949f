// The studio's import of a large photo in Debian's chromium, headless, from file://, beside
// native img2vexa on the same files in the same run. Run the whole on one core, as a page from
// file:// gets no WebAssembly threads:
//   taskset -c 0 node web/studio/bench/import.mjs [build/wasm] [build/ci/bin] [4000x3000]
// Makes an 8-bit RGB PNG and a JPEG (cjpeg, quality 90) of the size, then for each, best of
// five: native img2vexa with its defaults (the whole process), and in the page the file read
// from a file input, decoded and imported with the same defaults (core.decode then
// core.importPicture, as the import dialog does). Not a test: it prints numbers.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { makePng, pnm, scene } from '../../core/tests/pictures.mjs';

const build = path.resolve(process.argv[2] ?? 'build/wasm');
const bin = path.resolve(process.argv[3] ?? 'build/ci/bin');
const [width, height] = (process.argv[4] ?? '4000x3000').split('x').map(Number);
const html = path.join(build, 'web/studio/vexa-studio.html');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vexa-studio-import-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));

const s = scene(width, height, 7);
fs.writeFileSync(path.join(work, 'photo.png'),
  makePng({ width, height, colourType: 2, depth: 8, sample: (x, y) => s(x, y).slice(0, 3) }));
fs.writeFileSync(path.join(work, 'photo.ppm'), pnm(width, height, { seed: 7 }));
const made = spawnSync('cjpeg', ['-quality', '90', '-outfile', path.join(work, 'photo.jpg'), path.join(work, 'photo.ppm')]);
if (made.status !== 0) throw new Error('cjpeg failed (Debian: libjpeg-turbo-progs)');

const { chromium } = await import(pathToFileURL(path.join(build, 'web/studio/npm/node_modules/playwright-core/index.mjs')));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-gpu'],
});
const page = await (await browser.newContext()).newPage();
await page.goto(pathToFileURL(html).href);
await page.waitForSelector('body[data-ready="true"]');
await page.evaluate(() => {
  const input = document.createElement('input');
  input.type = 'file';
  input.id = 'bench-file';
  document.body.append(input);
});

const RUNS = 5;
for (const name of ['photo.png', 'photo.jpg']) {
  const file = path.join(work, name);
  let native = Infinity;
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    const run = spawnSync(path.join(bin, 'img2vexa'), [file, path.join(work, 'out.vxa')]);
    native = Math.min(native, performance.now() - t0);
    if (run.status !== 0) throw new Error(`img2vexa ${name}: ${run.stderr}`);
  }
  const want = fs.readFileSync(path.join(work, 'out.vxa'));
  await page.setInputFiles('#bench-file', file);
  const inPage = await page.evaluate(async ([runs, fileName]) => {
    const core = window.vexaStudio.core;
    let best = Infinity;
    let bytes = null;
    for (let i = 0; i < runs; i++) {
      const t0 = performance.now();
      const data = new Uint8Array(await document.getElementById('bench-file').files[0].arrayBuffer());
      const decoded = core.decode(data, fileName);
      if (!decoded.ok) throw new Error(decoded.message);
      const made = core.importPicture(decoded.picture, []);
      best = Math.min(best, performance.now() - t0);
      decoded.picture.free();
      if (!made.ok) throw new Error(made.message);
      bytes = [...made.vxa];
    }
    return { best, bytes };
  }, [RUNS, name]);
  const same = Buffer.compare(Buffer.from(inPage.bytes), want) === 0;
  console.log(`${name} ${width} x ${height} (${fs.statSync(file).size} bytes): native img2vexa ${native.toFixed(0)} ms, ` +
    `the page ${inPage.best.toFixed(0)} ms (${(inPage.best / native).toFixed(2)} x), ${same ? 'the same bytes' : 'OTHER BYTES'}`);
}
await browser.close();
