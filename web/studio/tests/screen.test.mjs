// The screen: placements by typing and by dragging, their order, and every file the screen
// gives compared with the native programs drawing the batch file's lines.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openStudio, downloadOf, native, tempDir, write, chooseFiles, SAMPLES, OUT } from './helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const sample = (name) => readFileSync(join(SAMPLES, name));

async function place(page, pictureIndex, x, y, reverse = false) {
  await page.click('#tab-editor');
  await page.click(`#pictures li:nth-child(${pictureIndex})`);
  await page.click('#tab-screen');
  await page.click('#place');
  const row = '#placements tbody tr:last-child';
  await page.fill(`${row} .pl-x`, String(x));
  await page.press(`${row} .pl-x`, 'Tab');
  await page.fill(`${row} .pl-y`, String(y));
  await page.press(`${row} .pl-y`, 'Tab');
  if (reverse) await page.check(`${row} .pl-r`);
}

const placements = (page) => page.evaluate(() => window.vexaStudio.state.placements.map((p) => [window.vexaStudio.state.pictures.find((q) => q.id === p.pictureId).name, p.x, p.y, p.reverse]));

// The native screen after the batch file's lines, run as the machine would run them.
function nativeScreen(dir, bat) {
  const screen = join(dir, 'native.screen');
  const env = { VEXA_SCREEN: screen };
  native('vexascreen', ['clear', '0'], { env });
  for (const line of bat.split('\r\n').filter(Boolean)) {
    const [program, ...words] = line.split(' ');
    assert.equal(program, 'vexashow');
    native('vexashow', words, { env, cwd: dir });
  }
  return screen;
}

test('placements typed, dragged and reordered; the screen file, PNG and batch file match the native programs', async () => {
  const page = await openStudio(browser);
  await chooseFiles(page, '#open-file', [['face48.vxa', sample('face48.vxa')], ['house32.vxa', sample('house32.vxa')]]);
  await page.waitForFunction(() => window.vexaStudio.state.pictures.length === 3);
  await place(page, 2, 100, 50);
  await place(page, 3, -10, 230, true);
  await place(page, 2, 600, 0);
  assert.deepEqual(await placements(page), [['face48', 100, 50, false], ['house32', -10, 230, true], ['face48', 600, 0, false]]);

  // Dragging the first face by 20 columns and 10 rows at 2x: 40 and 20 pixels of the view.
  await page.selectOption('#screen-view', '2');
  await page.waitForFunction(() => document.querySelector('#screen-img').naturalWidth === 1280);
  const box = await page.locator('#screen-img').boundingBox();
  const sx = box.width / 640;
  const sy = box.height / 240;
  await page.mouse.move(box.x + 124 * sx, box.y + 74 * sy);
  await page.mouse.down();
  await page.mouse.move(box.x + 144 * sx, box.y + 84 * sy, { steps: 5 });
  await page.mouse.up();
  assert.deepEqual((await placements(page))[0], ['face48', 120, 60, false]);

  // The arrow keys move the placement chosen: here the dragged face, 8 left and 1 down and back.
  await page.locator('#placements tbody tr:nth-child(1) td:first-child').click();
  await page.keyboard.press('Shift+ArrowLeft');
  await page.keyboard.press('ArrowDown');
  assert.deepEqual((await placements(page))[0], ['face48', 112, 61, false]);
  await page.keyboard.press('Shift+ArrowRight');
  await page.keyboard.press('ArrowUp');
  assert.deepEqual((await placements(page))[0], ['face48', 120, 60, false]);

  // The house drawn first, then the two faces.
  await page.click('#placements tbody tr:nth-child(2) button[title="Drawn earlier"]');
  assert.deepEqual((await placements(page)).map((p) => p[0]), ['house32', 'face48', 'face48']);

  const bat = await downloadOf(page, '#save-bat');
  assert.equal(bat.name, 'SCREEN.BAT');
  assert.equal(bat.bytes.toString(), 'vexashow -r HOUSE32.VXA 65526 230\r\nvexashow FACE48.VXA 120 60\r\nvexashow FACE48.VXA 600 0\r\n');

  const dir = tempDir();
  write(dir, 'FACE48.VXA', sample('face48.vxa'));
  write(dir, 'HOUSE32.VXA', sample('house32.vxa'));
  const screen = nativeScreen(dir, bat.bytes.toString());
  const file = await downloadOf(page, '#save-screen-file');
  assert.equal(file.bytes.length, 65536);
  assert.deepEqual(file.bytes, readFileSync(screen));

  for (const [view, args] of [['1', ['-scale:1']], ['2', ['-scale:2']], ['tall', ['-tall']]]) {
    await page.selectOption('#screen-view', view);
    const png = await downloadOf(page, '#save-screen-png');
    const out = join(dir, `screen-${view}.png`);
    native('vexascreen', ['png', out, ...args], { env: { VEXA_SCREEN: screen } });
    assert.deepEqual(png.bytes, readFileSync(out), view);
  }
  await page.selectOption('#screen-view', 'tall');
  await page.waitForFunction(() => document.querySelector('#screen-img').naturalHeight === 480);
  await page.screenshot({ path: join(OUT, 'screen.png') });
  await page.click('#tab-editor');
  await page.click('#pictures li:nth-child(2)');
  await page.mouse.move(640, 400);
  await page.screenshot({ path: join(OUT, 'editor.png') });
  await page.click('#tab-screen');

  // Cutting out: the same bytes as vexascreen grab, plain and reversed, and past the edge.
  for (const [x, y, size, reverse] of [[120, 60, '48x48', false], [-10, 230, '32x32', true], [600, 10, '64x24', false]]) {
    await page.fill('#grab-x', String(x));
    await page.fill('#grab-y', String(y));
    await page.selectOption('#grab-size', size);
    await page.setChecked('#grab-r', reverse);
    await page.click('#grab');
    await page.click('#tab-editor');
    const got = await downloadOf(page, '#save-vxa');
    await page.click('#tab-screen');
    const out = join(dir, 'grab.vxa');
    native('vexascreen', ['grab', String((x + 65536) % 65536), String(y), size, out, ...(reverse ? ['-r'] : [])], { env: { VEXA_SCREEN: screen } });
    assert.deepEqual(got.bytes, readFileSync(out), `${x} ${y} ${size}`);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a screen file opened is the base the placements are drawn over', async () => {
  const dir = tempDir();
  const screen = join(dir, 'base.screen');
  native('vexascreen', ['clear', '1'], { env: { VEXA_SCREEN: screen } });
  native('vexashow', [join(SAMPLES, 'face48.vxa'), '300', '100'], { env: { VEXA_SCREEN: screen } });
  const page = await openStudio(browser);
  await chooseFiles(page, '#open-file', [['base.screen', readFileSync(screen)]]);
  await page.waitForSelector('#view-screen:not([hidden])');
  await page.click('#tab-editor');
  await chooseFiles(page, '#open-file', [['house32.vxa', sample('house32.vxa')]]);
  await place(page, 2, 310, 110);
  native('vexashow', [join(SAMPLES, 'house32.vxa'), '310', '110'], { env: { VEXA_SCREEN: screen } });
  assert.deepEqual((await downloadOf(page, '#save-screen-file')).bytes, readFileSync(screen));
  await page.click('#clear-base');
  const cleared = await downloadOf(page, '#save-screen-file');
  const white = join(dir, 'white.screen');
  native('vexascreen', ['clear', '0'], { env: { VEXA_SCREEN: white } });
  native('vexashow', [join(SAMPLES, 'house32.vxa'), '310', '110'], { env: { VEXA_SCREEN: white } });
  assert.deepEqual(cleared.bytes, readFileSync(white));
  await page.context().close();
});
