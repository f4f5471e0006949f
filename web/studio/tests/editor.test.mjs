// The editor: new pictures, every tool by pointer and by keyboard, the selection, the transforms,
// undo and redo, and the pixel under the pointer.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { launch, openStudio, levels, dragPixels, clickPixel, pixelPoint, HTML } from './helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const at = (pic, x, y) => pic.levels[y * pic.width + x];
const count = (pic, level) => pic.levels.filter((l) => l === level).length;

async function fresh(size = '48x48') {
  const page = await openStudio(browser);
  await page.selectOption('#new-size', size);
  await page.click('#new');
  return page;
}

async function tool(page, name) {
  await page.click(`#tools button[data-tool="${name}"]`);
}

// Puts the keyboard cursor at (x, y) from wherever it is, through the arrow keys alone.
async function cursorTo(page, x, y) {
  await page.focus('#canvas');
  for (let i = 0; i < 64; i++) await page.keyboard.press('ArrowLeft');
  for (let i = 0; i < 48; i++) await page.keyboard.press('ArrowUp');
  for (let i = 0; i < x; i++) await page.keyboard.press('ArrowRight');
  for (let i = 0; i < y; i++) await page.keyboard.press('ArrowDown');
}

test('a new picture in each of the machine sizes, white', async () => {
  const page = await openStudio(browser);
  const sizes = await page.$$eval('#new-size option', (os) => os.map((o) => o.value));
  assert.deepEqual(sizes, ['48x48', '32x32', '64x24']);
  for (const size of sizes) {
    await page.selectOption('#new-size', size);
    await page.click('#new');
    const pic = await levels(page);
    assert.equal(`${pic.width}x${pic.height}`, size);
    assert.equal(count(pic, 0), pic.width * pic.height);
  }
  // The first picture of the page and the three new ones.
  assert.equal(await page.locator('#pictures li').count(), 4);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('pencil, eraser, line and rectangles by pointer', async () => {
  const page = await fresh();
  await tool(page, 'pencil');
  await page.click('#levels button[data-level="3"]');
  await clickPixel(page, 3, 4);
  let pic = await levels(page);
  assert.equal(at(pic, 3, 4), 3);
  assert.equal(count(pic, 3), 1);

  // A fast stroke still leaves no gaps between the pointer's samples.
  await dragPixels(page, [0, 10], [20, 10], { steps: 3 });
  pic = await levels(page);
  for (let x = 0; x <= 20; x++) assert.equal(at(pic, x, 10), 3, `x ${x}`);

  // The right button draws in the second level.
  await page.selectOption('#level2', '2');
  await clickPixel(page, 30, 30, { button: 'right' });
  assert.equal(at(await levels(page), 30, 30), 2);

  await tool(page, 'eraser');
  await dragPixels(page, [5, 10], [7, 10]);
  pic = await levels(page);
  assert.deepEqual([4, 5, 6, 7, 8].map((x) => at(pic, x, 10)), [3, 0, 0, 0, 3]);

  const shapes = [
    // tool, from, to, pixels of level 3 it adds, a pixel inside that stays white (or null)
    ['line', [0, 20], [9, 29], 10, [1, 28]],
    ['rect', [20, 20], [24, 23], 14, [22, 21]],
    ['frect', [30, 20], [34, 23], 20, null],
  ];
  for (const [name, from, to, added, hole] of shapes) {
    const before = count(await levels(page), 3);
    await tool(page, name);
    await dragPixels(page, from, to);
    pic = await levels(page);
    assert.equal(count(pic, 3) - before, added, name);
    assert.equal(at(pic, ...from), 3, `${name} start`);
    assert.equal(at(pic, ...to), 3, `${name} end`);
    if (hole) assert.equal(at(pic, ...hole), 0, `${name} inside`);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('flood fill stays inside an outline; the dither brush and the gradient mix two levels by a pattern', async () => {
  const page = await fresh();
  await page.click('#levels button[data-level="3"]');
  await tool(page, 'rect');
  await dragPixels(page, [10, 10], [15, 14]);
  await page.click('#levels button[data-level="1"]');
  await tool(page, 'fill');
  await clickPixel(page, 12, 12);
  let pic = await levels(page);
  assert.equal(count(pic, 1), 4 * 3, 'the inside of a 6 x 5 outline');
  assert.equal(count(pic, 3), 18);
  assert.equal(at(pic, 0, 0), 0);

  // Filling outside reaches everything but the outline and its inside.
  await page.click('#levels button[data-level="2"]');
  await clickPixel(page, 40, 40);
  pic = await levels(page);
  assert.equal(count(pic, 2), 48 * 48 - 30);

  const page2 = await fresh('32x32');
  await page2.click('#levels button[data-level="3"]');
  await page2.selectOption('#level2', '0');
  await page2.selectOption('#density', '8');
  await tool(page2, 'dither');
  for (let y = 0; y < 4; y++) await dragPixels(page2, [0, y], [15, y]);
  pic = await levels(page2);
  assert.equal(count(pic, 3), 32, 'half of 4 x 16');
  // No two pixels side by side in the same level: the 50 % pattern is a checkerboard.
  for (let y = 0; y < 4; y++) for (let x = 0; x < 15; x++) assert.notEqual(at(pic, x, y), at(pic, x + 1, y));

  // A gradient across the picture: all the level at its start, all the second at its end,
  // and never more of the first level further along.
  await page2.selectOption('#level2', '1');
  await tool(page2, 'gradient');
  await dragPixels(page2, [0, 20], [31, 20]);
  pic = await levels(page2);
  const column = (x) => Array.from({ length: 32 }, (_, y) => at(pic, x, y));
  assert.ok(column(0).every((l) => l === 3));
  assert.ok(column(31).every((l) => l === 1));
  // Counted over 4 columns, one of each column of the pattern, so that the count follows the mix.
  const threes = Array.from({ length: 8 }, (_, b) => [0, 1, 2, 3].reduce((n, i) => n + column(b * 4 + i).filter((l) => l === 3).length, 0));
  for (let b = 1; b < 8; b++) assert.ok(threes[b] <= threes[b - 1], `columns ${b * 4} to ${b * 4 + 3}: ${threes}`);
  assert.ok(threes.some((n) => n > 0 && n < 128), 'some columns mixed');
  assert.deepEqual(column(10).filter((l) => l !== 1 && l !== 3), []);
  await page.context().close();
  await page2.context().close();
});

test('the selection moves, copies, pastes and deletes; flips and reverse', async () => {
  const page = await fresh();
  await page.click('#levels button[data-level="3"]');
  await tool(page, 'pencil');
  await clickPixel(page, 10, 10);
  await clickPixel(page, 11, 10);
  await tool(page, 'select');
  await dragPixels(page, [9, 9], [12, 11]);
  assert.match(await page.textContent('#sel-info'), /selection 9, 9 4 × 3/);
  // Dragging inside the selection moves its pixels; where they were is white.
  await dragPixels(page, [10, 10], [30, 20]);
  let pic = await levels(page);
  assert.equal(at(pic, 10, 10), 0);
  // Until it is put down the moved piece floats over the picture.
  await page.keyboard.press('Escape');
  pic = await levels(page);
  assert.deepEqual([at(pic, 30, 20), at(pic, 31, 20), at(pic, 10, 10), at(pic, 11, 10)], [3, 3, 0, 0]);
  assert.equal(count(pic, 3), 2);

  // Copy and paste: the copy lands at the selection's corner and floats until put down.
  await dragPixels(page, [29, 19], [32, 21]);
  await page.keyboard.press('Control+c');
  await page.keyboard.press('Control+v');
  await dragPixels(page, [30, 20], [5, 40]);
  await page.keyboard.press('Escape');
  pic = await levels(page);
  assert.deepEqual([at(pic, 5, 40), at(pic, 6, 40), at(pic, 30, 20), at(pic, 31, 20)], [3, 3, 3, 3]);
  assert.equal(count(pic, 3), 4);

  await dragPixels(page, [4, 39], [8, 41]);
  await page.keyboard.press('Delete');
  await page.keyboard.press('Escape');
  pic = await levels(page);
  assert.equal(count(pic, 3), 2);

  // The transforms of the whole picture.
  await page.click('#flip-h');
  pic = await levels(page);
  assert.deepEqual([at(pic, 47 - 30, 20), at(pic, 47 - 31, 20)], [3, 3]);
  await page.click('#flip-v');
  pic = await levels(page);
  assert.equal(at(pic, 17, 47 - 20), 3);
  await page.click('#reverse');
  pic = await levels(page);
  assert.equal(at(pic, 17, 27), 0);
  assert.equal(count(pic, 3), 48 * 48 - 2);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('every tool by keyboard: keys choose, arrows move the cursor, Space draws', async () => {
  const page = await fresh();
  await page.focus('#canvas');
  await page.keyboard.press('4');
  assert.equal(await page.getAttribute('#levels button[data-level="3"]', 'aria-checked'), 'true');
  await page.keyboard.press('b');
  await cursorTo(page, 2, 3);
  await page.keyboard.press('Space');
  let pic = await levels(page);
  assert.equal(at(pic, 2, 3), 3);

  // Shapes and the selection: the first Space is one corner, the second the other.
  const shapes = [
    ['l', [0, 10], [4, 14], 5],
    ['r', [10, 10], [13, 13], 12],
    ['t', [20, 10], [22, 12], 9],
  ];
  for (const [key, from, to, added] of shapes) {
    const before = count(await levels(page), 3);
    await page.keyboard.press(key);
    await cursorTo(page, ...from);
    await page.keyboard.press('Space');
    await cursorTo(page, ...to);
    await page.keyboard.press('Space');
    pic = await levels(page);
    assert.equal(count(pic, 3) - before, added, key);
  }
  await page.keyboard.press('2');
  await page.keyboard.press('f');
  await cursorTo(page, 11, 11);
  await page.keyboard.press('Space');
  assert.equal(count(await levels(page), 1), 4, 'the inside of the 4 x 4 outline');

  await page.keyboard.press('e');
  await cursorTo(page, 2, 3);
  await page.keyboard.press('Enter');
  assert.equal(at(await levels(page), 2, 3), 0);

  await page.keyboard.press('4');
  await page.keyboard.press('Shift+Digit1');
  assert.equal(await page.inputValue('#level2'), '0');
  await page.keyboard.press('d');
  await cursorTo(page, 40, 40);
  await page.keyboard.press('Space');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Space');
  pic = await levels(page);
  assert.notEqual(at(pic, 40, 40), at(pic, 41, 40), 'the 50 % pattern alternates');

  // The selection by keyboard, moved by Shift+arrows and deleted.
  await page.keyboard.press('s');
  await cursorTo(page, 20, 10);
  await page.keyboard.press('Space');
  await cursorTo(page, 22, 12);
  await page.keyboard.press('Space');
  for (let i = 0; i < 5; i++) await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('Escape');
  pic = await levels(page);
  assert.equal(at(pic, 21, 11), 0);
  assert.equal(at(pic, 21, 16), 3);
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Escape');

  // Gradient from left to right over the whole picture.
  await page.keyboard.press('Shift+Digit2');
  await page.keyboard.press('g');
  await cursorTo(page, 0, 0);
  await page.keyboard.press('Space');
  await cursorTo(page, 47, 0);
  await page.keyboard.press('Space');
  pic = await levels(page);
  assert.equal(at(pic, 0, 30), 3);
  assert.equal(at(pic, 47, 30), 1);

  // h, v and x: flip and reverse.
  const before = await levels(page);
  await page.keyboard.press('h');
  pic = await levels(page);
  assert.equal(at(pic, 47, 30), at(before, 0, 30));
  await page.keyboard.press('v');
  await page.keyboard.press('x');
  pic = await levels(page);
  assert.equal(at(pic, 47, 47 - 30), 3 - at(before, 0, 30));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('undo and redo go back and forth over more than 100 steps', async () => {
  const page = await fresh();
  await page.focus('#canvas');
  await page.keyboard.press('4');
  await page.keyboard.press('b');
  await cursorTo(page, 0, 0);
  // 120 strokes of one pixel each, along the rows.
  for (let i = 0; i < 120; i++) {
    await page.keyboard.press('Space');
    await page.keyboard.press(i % 48 === 47 ? 'ArrowDown' : 'ArrowRight');
    if (i % 48 === 47) for (let j = 0; j < 47; j++) await page.keyboard.press('ArrowLeft');
  }
  assert.equal(count(await levels(page), 3), 120);
  for (let i = 0; i < 100; i++) await page.keyboard.press('Control+z');
  let pic = await levels(page);
  assert.equal(count(pic, 3), 20);
  assert.equal(at(pic, 19, 0), 3);
  assert.equal(at(pic, 20, 0), 0);
  for (let i = 0; i < 50; i++) await page.keyboard.press('Control+Shift+Z');
  assert.equal(count(await levels(page), 3), 70);
  for (let i = 0; i < 50; i++) await page.keyboard.press('Control+y');
  assert.equal(count(await levels(page), 3), 120);
  for (let i = 0; i < 5; i++) await page.keyboard.press('Control+z');
  // A new stroke after undoing ends the redo history.
  await page.click('#levels button[data-level="1"]');
  await clickPixel(page, 40, 40);
  await page.keyboard.press('Control+y');
  pic = await levels(page);
  assert.equal(count(pic, 3), 115);
  assert.equal(count(pic, 1), 1);
  assert.equal(await page.isDisabled('#redo'), true);
  await page.context().close();
});

test('a finger draws as the mouse does', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, hasTouch: true });
  const page = await context.newPage();
  await page.goto(pathToFileURL(HTML).href);
  await page.waitForSelector('body[data-ready="true"]');
  await page.click('#levels button[data-level="3"]');
  const p = await pixelPoint(page, 7, 9);
  await page.touchscreen.tap(p.x, p.y);
  const pic = await levels(page);
  assert.equal(at(pic, 7, 9), 3);
  assert.equal(count(pic, 3), 1);
  await context.close();
});

test('the pixel and level under the pointer; the editor at 1280 x 720', async () => {
  const page = await fresh();
  await page.click('#levels button[data-level="2"]');
  await clickPixel(page, 5, 6);
  const p = await pixelPoint(page, 5, 6);
  await page.mouse.move(p.x, p.y);
  assert.equal(await page.textContent('#pointer'), 'x 5, y 6: level 2 (dark grey)');
  const q = await pixelPoint(page, 47, 47);
  await page.mouse.move(q.x, q.y);
  assert.equal(await page.textContent('#pointer'), 'x 47, y 47: level 0 (white)');
  // Zoom by key and by the list; each zoom is a whole number of screen pixels a pixel.
  await page.selectOption('#zoom', '4');
  assert.equal(await page.$eval('#canvas', (c) => c.width), 48 * 4);
  await page.keyboard.press('+');
  assert.equal(await page.$eval('#canvas', (c) => c.width), 48 * 6);
  await page.keyboard.press('0');
  const fitted = await page.$eval('#canvas', (c) => c.width);
  const stage = await page.locator('#stage').boundingBox();
  assert.ok(fitted <= stage.width && fitted >= 48 * 8, `fit: ${fitted} in ${stage.width}`);
  await page.context().close();
});
