// What the studio's browser tests share: Debian's chromium, headless, driven by playwright-core,
// the page opened from its file:// address, downloads read back as bytes, and the native
// programs the page's output is compared with.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { deflateSync } from 'node:zlib';

const env = (name) => {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set: run the studio's tests through ctest of the wasm build`);
  return v;
};

export const HTML = env('STUDIO_HTML');
export const OUT = env('STUDIO_OUT');
export const BIN = env('VEXA_NATIVE_BIN');
export const SAMPLES = resolve(import.meta.dirname, '../../../samples');
const { chromium } = await import(pathToFileURL(join(env('STUDIO_NODE_MODULES'), 'playwright-core/index.mjs')));

export async function launch() {
  const executablePath = process.env.STUDIO_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  return chromium.launch({
    executablePath,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-gpu'],
  });
}

// A fresh context (its own storage) with the page ready; errors on the page fail the test.
export async function openStudio(browser, { init } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, acceptDownloads: true });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  if (init) await page.addInitScript(init);
  await page.goto(pathToFileURL(HTML).href);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 10000 });
  return page;
}

export async function downloadOf(page, selector) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

export function tempDir() {
  return mkdtempSync(join(tmpdir(), 'vexa-studio-'));
}

// A native program of the ci build; returns its standard output as bytes.
export function native(program, args, options = {}) {
  const path = join(BIN, program);
  if (!existsSync(path)) throw new Error(`${path} is missing: build the ci preset first`);
  return execFileSync(path, args, { ...options, env: { ...process.env, ...options.env } });
}

export function write(dir, name, bytes) {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return path;
}

// The current picture's levels, as the page holds them.
export function levels(page) {
  return page.evaluate(() => {
    const pic = window.vexaStudio.state.current;
    return { width: pic.width, height: pic.height, levels: [...pic.levels] };
  });
}

// Pointer actions at picture pixels: the middle of pixel (x, y) at the canvas's zoom.
export async function pixelPoint(page, x, y) {
  const box = await page.locator('#canvas').boundingBox();
  const width = await page.evaluate(() => window.vexaStudio.state.current.width);
  const z = box.width / width;
  return { x: box.x + (x + 0.5) * z, y: box.y + (y + 0.5) * z };
}

export async function dragPixels(page, from, to, { button = 'left', steps = 6 } = {}) {
  const a = await pixelPoint(page, from[0], from[1]);
  const b = await pixelPoint(page, to[0], to[1]);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down({ button });
  await page.mouse.move(b.x, b.y, { steps });
  await page.mouse.up({ button });
}

export async function clickPixel(page, x, y, options) {
  await dragPixels(page, [x, y], [x, y], { ...options, steps: 1 });
}

// A PNG written here, so that the tests make their own pictures: 8-bit RGB, pixel(x, y) -> [r, g, b].
export function makePng(width, height, pixel) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) raw.set(pixel(x, y), y * (width * 3 + 1) + 1 + x * 3);
  }
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'ascii');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// A photo-like RGB picture: smooth gradients and rings, so that every option changes the result.
export function photoPixel(width, height) {
  return (x, y) => {
    const u = x / width;
    const v = y / height;
    const ring = Math.sin(Math.hypot(u - 0.4, v - 0.5) * 18) * 0.5 + 0.5;
    return [Math.round(255 * u), Math.round(255 * (0.3 + 0.7 * ring) * v), Math.round(200 * ring)];
  };
}

// A JPEG made by the browser's own encoder from the same kind of picture.
export async function makeJpeg(page, width, height) {
  const data = await page.evaluate(async ([w, h]) => {
    const c = new OffscreenCanvas(w, h);
    const ctx = c.getContext('2d');
    const g = ctx.createLinearGradient(0, 0, w, h);
    g.addColorStop(0, '#f0e0c0');
    g.addColorStop(0.5, '#306090');
    g.addColorStop(1, '#101010');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, w, h);
    ctx.fillStyle = '#ffffff';
    ctx.beginPath();
    ctx.arc(w * 0.35, h * 0.45, Math.min(w, h) * 0.2, 0, Math.PI * 2);
    ctx.fill();
    const blob = await c.convertToBlob({ type: 'image/jpeg', quality: 0.9 });
    return [...new Uint8Array(await blob.arrayBuffer())];
  }, [width, height]);
  return Buffer.from(data);
}

// Sets files on a hidden file input as a user's choice would.
export async function chooseFiles(page, inputSelector, files) {
  await page.setInputFiles(inputSelector, files.map(([name, buffer, mimeType]) => ({ name, buffer, mimeType: mimeType ?? 'application/octet-stream' })));
}
