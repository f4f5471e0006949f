// The names and command lines the page writes: DOS 8.3 file names, machine coordinates and the
// batch file, and img2vexa's words for the import's settings. Plain functions: no browser.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dosNames, machineCoord, batchFile, importWords, importCommand } from '../src/names.js';

test('picture names become distinct DOS 8.3 names', () => {
  const cases = [
    // names, their files
    [['face48', 'house32'], ['FACE48.VXA', 'HOUSE32.VXA']],
    [['a very long name', 'a very long name too'], ['AVERYLON.VXA', 'AVERYL~1.VXA']],
    [['untitled', 'untitled-2', 'Untitled'], ['UNTITLED.VXA', 'UNTITL~1.VXA', 'UNTITL~2.VXA']],
    [['photo.jpg', 'été', '***'], ['PHOTO.VXA', 'T.VXA', 'PICTURE.VXA']],
  ];
  for (const [names, files] of cases) {
    const got = dosNames(names);
    assert.deepEqual(got, files);
    for (const f of got) assert.match(f, /^[A-Z0-9_~!#$%&'(){}@^`-]{1,8}\.VXA$/);
  }
  // Past ~9 the tail takes a digit more of the name.
  const many = dosNames(Array.from({ length: 12 }, () => 'sprite'));
  assert.equal(new Set(many).size, 12);
  assert.equal(many[10], 'SPRIT~10.VXA');
});

test('coordinates are written as the 16-bit numbers the machine reads', () => {
  assert.deepEqual([0, 639, -1, -10, 65535, 65536, -32768].map(machineCoord), [0, 639, 65535, 65526, 65535, 0, 32768]);
  const bat = batchFile([
    { file: 'FACE48.VXA', x: -10, y: 230, reverse: false },
    { file: 'HOUSE32.VXA', x: 600, y: -1, reverse: true },
  ]);
  assert.equal(bat, 'vexashow FACE48.VXA 65526 230\r\nvexashow -r HOUSE32.VXA 600 65535\r\n');
  assert.equal(batchFile([]), '');
});

test('the import settings as img2vexa words, defaults left out', () => {
  const defaults = { size: '48x48', fit: 'fit', tall: false, orient: true, alpha: 0, bg: 0, mode: 'grey', dither: 'fs', normalise: false, gamma: '1', map: [], reverse: false };
  const cases = [
    [{}, []],
    [{ size: '32x32', fit: 'fill', bg: 2 }, ['-size:32x32', '-fill']],
    [{ bg: 3, dither: 'atkinson', normalise: true, gamma: '0.8', reverse: true }, ['-bg:3', '-dither:atkinson', '-normalise', '-gamma:0.8', '-r']],
    // Rank and map take no dithering nor tone words.
    [{ mode: 'rank', dither: 'none', normalise: true }, ['-levels:rank']],
    [{ mode: 'map', map: ['#FFFFFF', '#aa0000', '#555555', '#000000'], fit: 'stretch' }, ['-stretch', '-map:ffffff,aa0000,555555,000000']],
    // Tall pixels go with -fit and -fill only; the stored rows and the backdrop for alpha.
    [{ tall: true, fit: 'fill', orient: false, alpha: 2 }, ['-fill', '-tall', '-orient:none', '-alpha:2']],
    [{ tall: true, fit: 'stretch' }, ['-stretch']],
  ];
  for (const [change, words] of cases) assert.deepEqual(importWords({ ...defaults, ...change }), words);
  assert.equal(importCommand(['-size:64x24'], 'my photo.png', 'my photo.vxa'), "img2vexa -size:64x24 'my photo.png' 'my photo.vxa'");
});
