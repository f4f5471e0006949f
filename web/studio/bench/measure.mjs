// Measures the studio page in Debian's chromium, headless, opened from file://:
//   - page ready: from the start of navigation to the core loaded and the editor drawn;
//   - an import option change redrawn for a 4000 x 3000 photo, JPEG and PNG (decoded once, as the page does);
//   - a pencil stroke: the time the page takes over each pointer move of a stroke;
//   - the size of vexa-studio.html.
// Not a test: it prints numbers. Run after the wasm build:
//   node web/studio/bench/measure.mjs [build/wasm]

import { statSync } from 'node:fs';
import { resolve, join } from 'node:path';
import { pathToFileURL } from 'node:url';

const build = resolve(process.argv[2] ?? 'build/wasm');
const html = join(build, 'web/studio/vexa-studio.html');
const { chromium } = await import(pathToFileURL(join(build, 'web/studio/npm/node_modules/playwright-core/index.mjs')));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-gpu'],
});
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (x) => x.toFixed(1);

async function open() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  await page.goto(pathToFileURL(html).href);
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}

// Page ready, over fresh contexts (nothing cached between them but the file itself).
const ready = [];
const script = [];
const core = [];
for (let i = 0; i < 9; i++) {
  const page = await open();
  const t = await page.evaluate(() => ({ ready: window.vexaStudio.readyAt, ...window.vexaStudio.timings }));
  ready.push(t.ready);
  script.push(t.script);
  core.push(t.core - t.script);
  await page.context().close();
}
console.log(`page ready from file://: median ${fmt(median(ready))} ms (runs: ${ready.map(fmt).join(', ')})`);
console.log(`  of which: the script starts at ${fmt(median(script))} ms, the core loads in ${fmt(median(core))} ms (medians)`);

// An option change for a 4000 x 3000 photo, made by the browser's JPEG and
// PNG encoders from one drawing.
const page = await open();
const photo = (type) => page.evaluate(async (mime) => {
  const c = new OffscreenCanvas(4000, 3000);
  const ctx = c.getContext('2d');
  const g = ctx.createLinearGradient(0, 0, 4000, 3000);
  g.addColorStop(0, '#f4e2c0');
  g.addColorStop(0.5, '#3a6a9a');
  g.addColorStop(1, '#101010');
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, 4000, 3000);
  for (let i = 0; i < 400; i++) {
    ctx.fillStyle = `hsl(${(i * 37) % 360} 60% ${20 + (i % 60)}%)`;
    ctx.beginPath();
    ctx.arc((i * 911) % 4000, (i * 577) % 3000, 20 + (i % 90), 0, Math.PI * 2);
    ctx.fill();
  }
  const blob = await c.convertToBlob({ type: mime, quality: 0.9 });
  return [...new Uint8Array(await blob.arrayBuffer())];
}, type);
const changes = [
  ['#imp-dither', 'atkinson'], ['#imp-dither', 'ordered'], ['#imp-dither', 'none'], ['#imp-dither', 'fs'],
  ['#imp-fit', 'fill'], ['#imp-fit', 'stretch'], ['#imp-fit', 'fit'], ['#imp-bg', '3'],
  ['#imp-size', '32x32'], ['#imp-size', '64x24'], ['#imp-size', '48x48'], ['#imp-mode', 'grey'],
];
for (const [name, mimeType, what] of [['photo.jpg', 'image/jpeg', 'JPEG'], ['photo.png', 'image/png', 'PNG']]) {
  const bytes = await photo(mimeType);
  await page.setInputFiles('#import-file', { name, mimeType, buffer: Buffer.from(bytes) });
  await page.waitForSelector('#import-dialog[open]');
  console.log(`photo: 4000 x 3000 ${what}, ${bytes.length} bytes`);
  const timings = [];
  for (const [id, value] of changes) {
    // From the change to the preview drawn: the page's whole way, its wait for a frame included.
    const t = await page.evaluate(([sel, v]) => new Promise((done) => {
      const canvas = document.querySelector('#import-preview');
      const before = canvas.dataset.drawn;
      const core = window.vexaStudio.core;
      const importPicture = core.importPicture;
      let inCore = 0;
      core.importPicture = (...a) => { const t0 = performance.now(); const r = importPicture.apply(core, a); inCore = performance.now() - t0; return r; };
      const t0 = performance.now();
      const el = document.querySelector(sel);
      el.value = v;
      el.dispatchEvent(new Event('change', { bubbles: true }));
      const poll = () => {
        if (canvas.dataset.drawn !== before) { core.importPicture = importPicture; done([performance.now() - t0, inCore]); }
        else requestAnimationFrame(poll);
      };
      requestAnimationFrame(poll);
    }), [id, value]);
    timings.push([`${id.slice(5)}=${value}`, ...t]);
  }
  for (const [change, all, inCore] of timings) console.log(`  ${change.padEnd(16)} redrawn in ${fmt(all)} ms (importPicture ${fmt(inCore)} ms)`);
  console.log(`option change (${what}): median ${fmt(median(timings.map((t) => t[1])))} ms to redrawn, median ${fmt(median(timings.map((t) => t[2])))} ms in importPicture; worst ${fmt(Math.max(...timings.map((t) => t[1])))} ms`);
  await page.click('#import-cancel');
}

// A pencil stroke at the fitted zoom: the page's own time over each pointer move.
const stroke = await page.evaluate(() => {
  const canvas = document.querySelector('#canvas');
  const rect = canvas.getBoundingClientRect();
  const ev = (type, i) => new PointerEvent(type, { bubbles: true, pointerId: 1, button: 0, buttons: 1, clientX: rect.left + 5 + i * 4, clientY: rect.top + 5 + i * 3, isPrimary: true });
  canvas.dispatchEvent(ev('pointerdown', 0));
  const times = [];
  for (let i = 1; i <= 120; i++) {
    const t0 = performance.now();
    canvas.dispatchEvent(ev('pointermove', i));
    times.push(performance.now() - t0);
  }
  canvas.dispatchEvent(ev('pointerup', 120));
  return times;
});
console.log(`pencil stroke: ${stroke.length} moves, median ${fmt(median(stroke))} ms, worst ${fmt(Math.max(...stroke))} ms each (a frame is 16.7 ms)`);
await page.context().close();
await browser.close();
console.log(`vexa-studio.html: ${statSync(html).size} bytes`);
