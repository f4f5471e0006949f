// Nothing lost: the workspace comes back after a reload and in a new tab, and storage that is
// full or refused is said on the page.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openStudio, levels, clickPixel, chooseFiles, SAMPLES, HTML } from './helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const kept = (page) => page.waitForFunction(() => document.querySelector('#store-state').textContent === 'Kept in this browser.' && Number(document.querySelector('#store-state').dataset.saved) > 0);

async function workspace(page) {
  return page.evaluate(() => {
    const s = window.vexaStudio.state;
    return {
      pictures: s.pictures.map((p) => [p.name, p.width, p.height, [...p.levels].join('')]),
      placements: s.placements.map((p) => [s.pictures.findIndex((q) => q.id === p.pictureId), p.x, p.y, p.reverse]),
      current: s.pictures.indexOf(s.current),
    };
  });
}

test('a reload and a new tab bring the workspace back', async () => {
  const page = await openStudio(browser);
  await page.click('#levels button[data-level="3"]');
  await clickPixel(page, 4, 4);
  await chooseFiles(page, '#open-file', [['house32.vxa', readFileSync(join(SAMPLES, 'house32.vxa'))]]);
  await page.waitForFunction(() => window.vexaStudio.state.pictures.length === 2);
  await page.click('#levels button[data-level="2"]');
  await clickPixel(page, 0, 0);
  await page.click('#tab-screen');
  await page.click('#place');
  await page.click('#tab-editor');
  await page.fill('#pic-name', 'home');
  await page.press('#pic-name', 'Enter');
  await kept(page);
  const before = await workspace(page);
  assert.equal(before.pictures.length, 2);
  assert.equal(before.pictures[1][0], 'home');
  assert.equal(before.pictures[1][3][0], '2');

  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.deepEqual(await workspace(page), before);

  // The tab closed and the page opened again in a new one.
  const context = page.context();
  await page.close();
  const again = await context.newPage();
  await again.goto(pathToFileURL(HTML).href);
  await again.waitForSelector('body[data-ready="true"]');
  assert.deepEqual(await workspace(again), before);
  const names = await again.evaluate(async () => (await indexedDB.databases()).map((d) => d.name));
  assert.ok(names.includes('vexa-studio-workspace'), names.join());
  assert.equal((await levels(again)).levels[0], 2);
  await context.close();
});

test('storage full or refused is said on the page, and the editor still works', async () => {
  const cases = [
    [() => { IDBObjectStore.prototype.put = function put() { throw new DOMException('full', 'QuotaExceededError'); }; }, /storage is full/],
    [() => { IDBFactory.prototype.open = function open() { throw new DOMException('no', 'SecurityError'); }; }, /refuses storage/],
  ];
  for (const [init, said] of cases) {
    const page = await openStudio(browser, { init });
    await page.click('#levels button[data-level="3"]');
    await clickPixel(page, 2, 2);
    await page.waitForFunction(() => document.querySelector('#store-state').textContent === 'Not kept.');
    assert.match(await page.textContent('#message-text'), said);
    assert.equal((await levels(page)).levels[2 * 48 + 2], 3);
    await page.context().close();
  }
});
