// Drawing on a picture's levels: one byte a pixel, 0 (white) to 3 (black), row by row.
// Every function here works on plain arrays, so that the tools, the keyboard and the tests
// share one way of drawing; packing into a vexa image is the core's (core.vxaOf).

// The 4 x 4 ordered (Bayer) thresholds, 0..15: the dither brush and the gradient mix two
// levels by them, so a mix of n/16 looks the same wherever it is drawn.
export const BAYER4 = [
  [0, 8, 2, 10],
  [12, 4, 14, 6],
  [3, 11, 1, 9],
  [15, 7, 13, 5],
];

export function inside(pic, x, y) {
  return x >= 0 && y >= 0 && x < pic.width && y < pic.height;
}

export function setPixel(pic, x, y, level) {
  if (inside(pic, x, y)) pic.levels[y * pic.width + x] = level;
}

export function getPixel(pic, x, y) {
  return inside(pic, x, y) ? pic.levels[y * pic.width + x] : -1;
}

// The pixels of a line from (x0, y0) to (x1, y1), both ends included (Bresenham).
export function linePoints(x0, y0, x1, y1) {
  const points = [];
  const dx = Math.abs(x1 - x0);
  const dy = -Math.abs(y1 - y0);
  const sx = x0 < x1 ? 1 : -1;
  const sy = y0 < y1 ? 1 : -1;
  let err = dx + dy;
  for (;;) {
    points.push([x0, y0]);
    if (x0 === x1 && y0 === y1) return points;
    const e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

export function drawLine(pic, x0, y0, x1, y1, levelAt) {
  for (const [x, y] of linePoints(x0, y0, x1, y1)) setPixel(pic, x, y, levelAt(x, y));
}

// The rectangle with corners (x0, y0) and (x1, y1) in either order, clipped to the picture.
export function normRect(x0, y0, x1, y1) {
  const x = Math.min(x0, x1);
  const y = Math.min(y0, y1);
  return { x, y, w: Math.abs(x1 - x0) + 1, h: Math.abs(y1 - y0) + 1 };
}

export function drawRect(pic, x0, y0, x1, y1, filled, levelAt) {
  const r = normRect(x0, y0, x1, y1);
  for (let y = r.y; y < r.y + r.h; y++) {
    for (let x = r.x; x < r.x + r.w; x++) {
      const edge = x === r.x || y === r.y || x === r.x + r.w - 1 || y === r.y + r.h - 1;
      if (filled || edge) setPixel(pic, x, y, levelAt(x, y));
    }
  }
}

// Fills the 4-connected area of (x, y)'s level with level; returns the number of pixels changed.
export function floodFill(pic, x, y, level) {
  const from = getPixel(pic, x, y);
  if (from < 0 || from === level) return 0;
  const { width, levels } = pic;
  const stack = [y * width + x];
  let changed = 0;
  while (stack.length) {
    const i = stack.pop();
    if (levels[i] !== from) continue;
    levels[i] = level;
    changed++;
    const px = i % width;
    if (px > 0) stack.push(i - 1);
    if (px < width - 1) stack.push(i + 1);
    if (i >= width) stack.push(i - width);
    if (i + width < levels.length) stack.push(i + width);
  }
  return changed;
}

// The dither brush: `a` where the pattern's threshold is below density (0..16), else `b`.
export function ditherLevel(x, y, a, b, density) {
  return BAYER4[y & 3][x & 3] < density ? a : b;
}

// A dithered gradient from level a at (x0, y0) to level b at (x1, y1), over the rectangle r
// (the whole picture or the selection): each pixel's place along the line picks how much of b.
export function drawGradient(pic, r, x0, y0, x1, y1, a, b) {
  const dx = x1 - x0;
  const dy = y1 - y0;
  const len2 = dx * dx + dy * dy;
  for (let y = r.y; y < r.y + r.h; y++) {
    for (let x = r.x; x < r.x + r.w; x++) {
      let t = len2 === 0 ? 1 : ((x - x0) * dx + (y - y0) * dy) / len2;
      t = Math.min(1, Math.max(0, t));
      // 17 steps from all a (t = 0) to all b (t = 1).
      const share = Math.round(t * 16);
      setPixel(pic, x, y, BAYER4[y & 3][x & 3] < share ? b : a);
    }
  }
}

export function flipHorizontal(pic, r = { x: 0, y: 0, w: pic.width, h: pic.height }) {
  for (let y = r.y; y < r.y + r.h; y++) {
    for (let i = 0; i < r.w >> 1; i++) {
      const a = y * pic.width + r.x + i;
      const b = y * pic.width + r.x + r.w - 1 - i;
      [pic.levels[a], pic.levels[b]] = [pic.levels[b], pic.levels[a]];
    }
  }
}

export function flipVertical(pic, r = { x: 0, y: 0, w: pic.width, h: pic.height }) {
  for (let i = 0; i < r.h >> 1; i++) {
    for (let x = r.x; x < r.x + r.w; x++) {
      const a = (r.y + i) * pic.width + x;
      const b = (r.y + r.h - 1 - i) * pic.width + x;
      [pic.levels[a], pic.levels[b]] = [pic.levels[b], pic.levels[a]];
    }
  }
}

export function reverseLevels(pic, r = { x: 0, y: 0, w: pic.width, h: pic.height }) {
  for (let y = r.y; y < r.y + r.h; y++) {
    for (let x = r.x; x < r.x + r.w; x++) pic.levels[y * pic.width + x] = 3 - pic.levels[y * pic.width + x];
  }
}

// The pixels of r (clipped) as a picture of its own.
export function copyRect(pic, r) {
  const out = { width: r.w, height: r.h, levels: new Uint8Array(r.w * r.h) };
  for (let y = 0; y < r.h; y++) {
    for (let x = 0; x < r.w; x++) out.levels[y * r.w + x] = Math.max(0, getPixel(pic, r.x + x, r.y + y));
  }
  return out;
}

export function pasteAt(pic, piece, px, py) {
  for (let y = 0; y < piece.height; y++) {
    for (let x = 0; x < piece.width; x++) setPixel(pic, px + x, py + y, piece.levels[y * piece.width + x]);
  }
}

export function clearRect(pic, r, level = 0) {
  drawRect(pic, r.x, r.y, r.x + r.w - 1, r.y + r.h - 1, true, () => level);
}

// The rectangle r cut to the picture, or null when nothing of it is inside.
export function clipRect(pic, r) {
  const x0 = Math.max(0, r.x);
  const y0 = Math.max(0, r.y);
  const x1 = Math.min(pic.width, r.x + r.w);
  const y1 = Math.min(pic.height, r.y + r.h);
  return x1 > x0 && y1 > y0 ? { x: x0, y: y0, w: x1 - x0, h: y1 - y0 } : null;
}
