// Files in and out: opening pictures of every kind, a refused file, the import with its options,
// and every download compared with what the native programs make of the same picture.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  launch, openStudio, levels, downloadOf, native, tempDir, write, chooseFiles, clickPixel,
  makePng, photoPixel, makeJpeg, SAMPLES, OUT,
} from './helpers.mjs';

const { unzipSync } = await import(pathToFileURL(join(process.env.STUDIO_NODE_MODULES, 'fflate/esm/index.mjs')));

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const sample = (name) => readFileSync(join(SAMPLES, name));

// The current picture as the native tools see it: its vexa bytes, through the page's own save.
async function savedVxa(page) {
  return (await downloadOf(page, '#save-vxa')).bytes;
}

test('several files open at once, each a picture with its name', async () => {
  const page = await openStudio(browser);
  const dir = tempDir();
  const png = native('vexa2png', ['-scale:3', join(SAMPLES, 'house32.vxa'), join(dir, 'house.png')]) && readFileSync(join(dir, 'house.png'));
  await chooseFiles(page, '#open-file', [
    ['face48.vxa', sample('face48.vxa')],
    ['banner.TXT', sample('vexa64x24.txt')],
    ['house.png', png, 'image/png'],
  ]);
  await page.waitForFunction(() => window.vexaStudio.state.pictures.length === 4);
  const names = await page.$$eval('#pictures li .name', (els) => els.map((e) => e.textContent));
  assert.deepEqual(names, ['untitled (48×48)', 'face48 (48×48)', 'banner (64×24)', 'house (32×32)']);
  // Each is the picture its file holds: the PNG through the exact bridge at its scale of 3,
  // the text picture by txt2vexa's rules.
  assert.deepEqual(await savedVxa(page), sample('house32.vxa'));
  await page.click('#pictures li:nth-child(3)');
  assert.deepEqual(await savedVxa(page), sample('vexa64x24.vxa'));
  await page.click('#pictures li:nth-child(2)');
  assert.deepEqual(await savedVxa(page), sample('face48.vxa'));
  assert.equal(await page.isHidden('#message'), true);
  await page.context().close();
});

test('a refused file says why and leaves the picture being edited as it was', async () => {
  const page = await openStudio(browser);
  await page.click('#levels button[data-level="3"]');
  await clickPixel(page, 1, 1);
  const before = await levels(page);
  const dir = tempDir();
  const cut = makePng(20, 20, photoPixel(20, 20)).subarray(0, 60);
  const cases = [
    // a name, its bytes, what the page must say (the native program's line where one says it)
    ['short.vxa', Buffer.alloc(100, 0x55), /^short\.vxa is 100 bytes/],
    ['cut.png', cut, nativeRefusal('img2vexa', [(write(dir, 'cut.png', cut), 'cut.png'), 'out.vxa'], dir)],
  ];
  for (const [name, bytes, said] of cases) {
    await chooseFiles(page, '#open-file', [[name, bytes]]);
    await page.waitForSelector('#message:not([hidden])');
    const message = await page.textContent('#message-text');
    if (said instanceof RegExp) assert.match(message, said);
    else assert.equal(message, said);
    assert.deepEqual(await levels(page), before);
    assert.equal(await page.locator('#pictures li').count(), 1);
    await page.click('#message button');
  }
  // A refused import keeps the editor as it was too.
  await chooseFiles(page, '#import-file', [['notes.png', Buffer.from('not a picture at all')]]);
  await page.waitForSelector('#message:not([hidden])');
  assert.match(await page.textContent('#message-text'), /notes\.png/);
  assert.equal(await page.$eval('#import-dialog', (d) => d.open), false);
  assert.deepEqual(await levels(page), before);
  await page.context().close();
});

// The line a native program prints on standard error when it refuses its input.
function nativeRefusal(program, args, cwd) {
  try {
    native(program, args, { stdio: 'pipe', cwd });
  } catch (e) {
    return e.stderr.toString().trim();
  }
  throw new Error(`${program} took ${args.join(' ')}`);
}

// Reads the command line the dialog shows and runs it with the native img2vexa.
function nativeImport(command, dir, sourcePath) {
  const words = command.split(' ');
  assert.equal(words[0], 'img2vexa');
  const out = join(dir, 'native.vxa');
  native('img2vexa', [...words.slice(1, -2), sourcePath, out]);
  return readFileSync(out);
}

// The dialog's result once every change made so far is drawn: the command line it shows, the
// bytes of the preview (core.importPicture's) and its message, read together.
async function importShown(page) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return page.evaluate(() => {
    const r = window.vexaStudio.lastImport();
    return { ...r, vxa: r.vxa && [...r.vxa] };
  });
}

test('import: every option change redraws the preview from one decode, and gives img2vexa\'s bytes', async () => {
  const page = await openStudio(browser);
  const dir = tempDir();
  const pngBytes = makePng(90, 60, photoPixel(90, 60));
  const pngPath = write(dir, 'photo.png', pngBytes);
  const jpegBytes = await makeJpeg(page, 640, 480);
  const jpegPath = write(dir, 'shot.jpg', jpegBytes);
  // Counts the decodes the page asks for.
  await page.evaluate(() => {
    const core = window.vexaStudio.core;
    const decode = core.decode;
    window.decodes = 0;
    core.decode = (...args) => { window.decodes++; return decode.apply(core, args); };
  });

  await chooseFiles(page, '#import-file', [['photo.png', pngBytes, 'image/png']]);
  await page.waitForSelector('#import-dialog[open]');
  assert.match(await page.textContent('#import-source-size'), /90 × 60 PNG/);
  const steps = [
    // a control, a value, the word it adds to the command line
    [['#imp-size', '32x32'], '-size:32x32'],
    [['#imp-fit', 'fill'], '-fill'],
    [['#imp-tall', true], '-tall'],
    [['#imp-alpha', '2'], '-alpha:2'],
    [['#imp-orient', false], '-orient:none'],
    [['#imp-dither', 'atkinson'], '-dither:atkinson'],
    [['#imp-dither', 'ordered'], '-dither:ordered'],
    [['#imp-gamma', '1.6'], '-gamma:1.6'],
    [['#imp-normalise', true], '-normalise'],
    [['#imp-reverse', true], '-r'],
    [['#imp-fit', 'fit'], null],
    [['#imp-bg', '2'], '-bg:2'],
    [['#imp-dither', 'none'], '-dither:none'],
    [['#imp-size', '64x24'], '-size:64x24'],
    [['#imp-fit', 'stretch'], '-stretch'],
  ];
  const results = new Set();
  for (const [[control, value], word] of steps) {
    if (value === true) await page.check(control);
    else if (value === false) await page.uncheck(control);
    else if (control === '#imp-gamma') await page.fill(control, value);
    else await page.selectOption(control, value);
    const shown = await importShown(page);
    if (word) assert.ok(shown.command.split(' ').includes(word), `${shown.command} has ${word}`);
    assert.match(shown.command, / photo\.png photo\.vxa$/);
    assert.deepEqual(Buffer.from(shown.vxa), nativeImport(shown.command, dir, pngPath), shown.command);
    results.add(Buffer.from(shown.vxa).toString('hex'));
  }
  assert.ok(results.size >= steps.length - 2, 'the options change the picture');

  // The map colours.
  await page.selectOption('#imp-mode', 'map');
  await page.fill('#imp-map1', '#ff0000');
  let shown = await importShown(page);
  assert.ok(shown.command.includes('-map:ffffff,ff0000,555555,000000'), shown.command);
  assert.deepEqual(Buffer.from(shown.vxa), nativeImport(shown.command, dir, pngPath));
  // A palette file's colours, as img2vexa -map:@FILE reads them; one of five
  // colours refused in img2vexa's words.
  const palette = 'GIMP Palette\nName: greens\n155 188 15\n139 172 15\n48 98 48\n15 56 15\n';
  writeFileSync(join(dir, 'greens.gpl'), palette);
  await chooseFiles(page, '#imp-palette-file', [['greens.gpl', Buffer.from(palette), 'text/plain']]);
  await page.waitForFunction(() => document.querySelector('#import-command').textContent.includes('-map:9bbc0f'));
  shown = await importShown(page);
  assert.ok(shown.command.includes('-map:9bbc0f,8bac0f,306230,0f380f'), shown.command);
  assert.deepEqual(Buffer.from(shown.vxa),
    nativeImport(shown.command.replace('-map:9bbc0f,8bac0f,306230,0f380f', `-map:@${join(dir, 'greens.gpl')}`), dir, pngPath));
  await chooseFiles(page, '#imp-palette-file', [['five.hex', Buffer.from('ffffff\naaaaaa\n555555\n000000\n123456\n'), 'text/plain']]);
  await page.waitForFunction(() => document.querySelector('#import-message').textContent !== '');
  assert.equal(await page.textContent('#import-message'), 'img2vexa: five.hex has 5 colours, not 4');
  assert.equal(await page.evaluate(() => window.decodes), 1, 'one decode for every change');
  await page.screenshot({ path: join(OUT, 'import.png') });

  // Accepting puts the result into the editor, as a picture of its own.
  await page.click('#import-accept');
  await page.waitForFunction(() => !document.querySelector('#import-dialog').open);
  assert.deepEqual(await savedVxa(page), nativeImport(shown.command, dir, pngPath));
  assert.equal((await levels(page)).width, 64);

  // A JPEG, decoded once; the size options at which native img2vexa decodes it at another
  // reduction still give its bytes.
  await chooseFiles(page, '#import-file', [['shot.jpg', jpegBytes, 'image/jpeg']]);
  await page.waitForSelector('#import-dialog[open]');
  assert.match(await page.textContent('#import-source-size'), /640 × 480 JPEG/);
  for (const [mode, size, fit] of [['grey', '48x48', 'fit'], ['grey', '32x32', 'fill'], ['rank', '64x24', 'stretch']]) {
    await page.selectOption('#imp-mode', mode);
    await page.selectOption('#imp-size', size);
    await page.selectOption('#imp-fit', fit);
    shown = await importShown(page);
    if (mode === 'rank') {
      // A photo has more than four colours: img2vexa refuses it, and so does the dialog.
      let stderr = '';
      try { nativeImport(shown.command, dir, jpegPath); } catch (e) { stderr = e.stderr.toString(); }
      assert.ok(shown.message && stderr.includes(shown.message), `${shown.message} / ${stderr}`);
      assert.equal(await page.textContent('#import-message'), shown.message);
      assert.equal(await page.isDisabled('#import-accept'), true);
    } else {
      assert.equal(shown.message, '');
      assert.deepEqual(Buffer.from(shown.vxa), nativeImport(shown.command, dir, jpegPath), shown.command);
    }
  }
  assert.equal(await page.evaluate(() => window.decodes), 2);
  await page.click('#import-cancel');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a picture dropped on the page or pasted from the clipboard comes in through the import', async () => {
  const page = await openStudio(browser);
  const png = makePng(40, 30, photoPixel(40, 30));
  const cases = [
    ['drop', 'dropped.png'],
    ['paste', 'pasted.png'],
  ];
  for (const [how, name] of cases) {
    await page.evaluate(([bytes, how, name]) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], name, { type: 'image/png' }));
      if (how === 'drop') document.querySelector('#stage').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));
      else document.dispatchEvent(new ClipboardEvent('paste', { bubbles: true, cancelable: true, clipboardData: data }));
    }, [[...png], how, name]);
    await page.waitForSelector('#import-dialog[open]');
    assert.equal(await page.textContent('#import-name'), name);
    assert.match(await page.textContent('#import-command'), new RegExp(`^img2vexa ${name} ${name.replace('.png', '.vxa')}$`));
    await page.click('#import-accept');
    await page.waitForFunction(() => !document.querySelector('#import-dialog').open);
  }
  const names = await page.$$eval('#pictures li .name', (els) => els.map((e) => e.textContent));
  assert.deepEqual(names, ['untitled (48×48)', 'dropped (48×48)', 'pasted (48×48)']);
  await page.context().close();
});

test('saved .vxa, .txt and .png are the native programs\' bytes for the same picture', async () => {
  const page = await openStudio(browser);
  await chooseFiles(page, '#open-file', [['face48.vxa', sample('face48.vxa')]]);
  await page.waitForFunction(() => window.vexaStudio.state.pictures.length === 2);
  await page.click('#levels button[data-level="2"]');
  await clickPixel(page, 0, 0);
  const dir = tempDir();
  const vxa = await downloadOf(page, '#save-vxa');
  assert.equal(vxa.name, 'face48.vxa');
  const vxaPath = write(dir, 'face48.vxa', vxa.bytes);
  assert.equal(vxa.bytes.length, 576);
  assert.notDeepEqual(vxa.bytes, sample('face48.vxa'), 'the edit is in the file');

  const txt = await downloadOf(page, '#save-txt');
  assert.equal(txt.name, 'face48.txt');
  assert.deepEqual(txt.bytes, native('vexadump', [vxaPath]));
  assert.ok(txt.bytes.includes(Buffer.from('\r\n')));

  for (const [scale, indexed] of [['1', false], ['4', true], ['8', false]]) {
    await page.selectOption('#png-scale', scale);
    await page.setChecked('#png-indexed', indexed);
    const png = await downloadOf(page, '#save-png');
    const out = join(dir, `n${scale}.png`);
    native('vexa2png', [...(indexed ? ['-indexed'] : []), `-scale:${scale}`, vxaPath, out]);
    assert.deepEqual(png.bytes, readFileSync(out), `scale ${scale} indexed ${indexed}`);
  }
  await page.context().close();
});

test('the workspace as one zip, and the zip opened again as the workspace', async () => {
  const page = await openStudio(browser);
  await chooseFiles(page, '#open-file', [['face48.vxa', sample('face48.vxa')], ['house32.vxa', sample('house32.vxa')]]);
  await page.waitForFunction(() => window.vexaStudio.state.pictures.length === 3);
  await page.click('#tab-screen');
  await page.click('#place');
  await page.fill('#placements tbody tr:last-child .pl-x', '-10');
  await page.press('#placements tbody tr:last-child .pl-x', 'Enter');
  await page.check('#placements tbody tr:last-child .pl-r');
  const zip = await downloadOf(page, '#save-zip');
  assert.equal(zip.name, 'workspace.zip');
  // Unzipped, it is what the machine needs: the pictures under their DOS names and the batch file.
  const entries = unzipSync(new Uint8Array(zip.bytes));
  assert.deepEqual(Object.keys(entries).sort(), ['FACE48.VXA', 'HOUSE32.VXA', 'SCREEN.BAT', 'UNTITLED.VXA', 'studio.json']);
  assert.deepEqual(Buffer.from(entries['FACE48.VXA']), sample('face48.vxa'));
  assert.equal(Buffer.from(entries['SCREEN.BAT']).toString(), 'vexashow -r HOUSE32.VXA 65526 0\r\n');

  // A second page opens it: the same pictures, names and placements.
  const other = await openStudio(browser);
  await chooseFiles(other, '#open-file', [['workspace.zip', zip.bytes, 'application/zip']]);
  await other.waitForFunction(() => window.vexaStudio.state.pictures.length === 3);
  const names = await other.$$eval('#pictures li .name', (els) => els.map((e) => e.textContent));
  assert.deepEqual(names, ['untitled (48×48)', 'face48 (48×48)', 'house32 (32×32)']);
  const placements = await other.evaluate(() => window.vexaStudio.state.placements.map((p) => [p.x, p.y, p.reverse]));
  assert.deepEqual(placements, [[-10, 0, true]]);
  await other.click('#pictures li:nth-child(3)');
  assert.deepEqual(await savedVxa(other), sample('house32.vxa'));
  await other.click('#tab-screen');
  const bat = await downloadOf(other, '#save-bat');
  assert.equal(bat.bytes.toString(), 'vexashow -r HOUSE32.VXA 65526 0\r\n');

  // A damaged zip is refused and the workspace stays.
  await chooseFiles(other, '#open-file', [['broken.zip', zip.bytes.subarray(0, 40), 'application/zip']]);
  await other.waitForSelector('#message:not([hidden])');
  assert.match(await other.textContent('#message-text'), /broken\.zip/);
  assert.equal(await other.evaluate(() => window.vexaStudio.state.pictures.length), 3);
  await page.context().close();
  await other.context().close();
});
