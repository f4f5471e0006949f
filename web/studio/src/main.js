// The studio: one page that draws vexa pictures, imports photos and drawings through
// img2vexa's way, and composes pictures on the machine's 640 x 240 screen. Every byte that
// leaves the page (a vexa image, a text picture, a PNG, the screen) is made by the core module,
// the project's own C++ compiled to WebAssembly; the page draws on levels and hands them over.

import { loadCore } from 'vexa-core';
import { zipSync, unzipSync, strToU8, strFromU8 } from 'fflate';
import * as px from './pixels.js';
import { dosNames, batchFile, importWords, importCommand, stemOf, machineCoord } from './names.js';
import { openStore, loadWorkspace, saveWorkspace, storeProblem } from './store.js';

const $ = (id) => document.getElementById(id);
const GREYS = [[255, 255, 255], [170, 170, 170], [85, 85, 85], [0, 0, 0]];
const UNDO_STEPS = 256;
const ZOOMS = [1, 2, 3, 4, 6, 8, 12, 16, 24, 32];

const TOOLS = [
  { id: 'pencil', key: 'b', label: '✎', name: 'Pencil', help: 'draws in the level; right button in the second level' },
  { id: 'eraser', key: 'e', label: '⌫', name: 'Eraser', help: 'draws in level 0, white' },
  { id: 'line', key: 'l', label: '╱', name: 'Line', help: 'drag from one end to the other' },
  { id: 'rect', key: 'r', label: '▭', name: 'Rectangle', help: 'the outline, corner to corner' },
  { id: 'frect', key: 't', label: '■', name: 'Filled rectangle', help: 'corner to corner' },
  { id: 'fill', key: 'f', label: '◍', name: 'Flood fill', help: 'the area of one level, edge to edge' },
  { id: 'dither', key: 'd', label: '▒', name: 'Dither brush', help: 'mixes the level and the second level by an ordered pattern' },
  { id: 'gradient', key: 'g', label: '◩', name: 'Gradient', help: 'from the level to the second level, dithered, over the selection or the picture' },
  { id: 'select', key: 's', label: '⬚', name: 'Select', help: 'drag a rectangle; drag inside it to move; Ctrl+C, Ctrl+X, Ctrl+V, Delete; Shift+arrows move' },
];
const LEVEL_NAMES = ['white', 'light grey', 'dark grey', 'black'];

const state = {
  pictures: [],
  current: null,
  placements: [],
  base: null,
  nextId: 1,
  tool: 'pencil',
  level: 3,
  level2: 0,
  density: 8,
  zoom: 'fit',
  grid: true,
  selection: null,
  floating: null,
  clipboard: null,
  cursor: { x: 0, y: 0 },
  anchor: null,
  view: 'editor',
  screenView: 'tall',
  screen: null,
  selectedPlacement: null,
};

let core;
let db = null;

// --- Messages -------------------------------------------------------------------------------

function showMessage(text, kind = 'error') {
  const box = $('message');
  box.replaceChildren();
  const span = document.createElement('span');
  span.textContent = text;
  span.id = 'message-text';
  const close = document.createElement('button');
  close.textContent = 'Dismiss';
  close.addEventListener('click', () => { box.hidden = true; });
  box.append(span, close);
  box.className = kind;
  box.hidden = false;
}

function clearMessage() {
  $('message').hidden = true;
}

// --- Pictures -------------------------------------------------------------------------------

function makePicture(name, width, height, levels) {
  return { id: state.nextId++, name, width, height, levels, undo: [], redo: [] };
}

function addPicture(pic) {
  state.pictures.push(pic);
  selectPicture(pic);
  return pic;
}

function cur() {
  return state.current;
}

function selectPicture(pic) {
  commitFloating();
  state.current = pic;
  state.selection = null;
  state.anchor = null;
  if (pic) {
    state.cursor.x = Math.min(state.cursor.x, pic.width - 1);
    state.cursor.y = Math.min(state.cursor.y, pic.height - 1);
    $('pic-name').value = pic.name;
  }
  renderList();
  renderEditor();
  updateButtons();
}

function vxaOf(pic) {
  return core.vxaOf(pic.levels, pic.width, pic.height);
}

function uniqueName(name) {
  const names = new Set(state.pictures.map((p) => p.name));
  if (!names.has(name)) return name;
  for (let n = 2; ; n++) if (!names.has(`${name}-${n}`)) return `${name}-${n}`;
}

function pictureFromVxa(name, vxa, width, height) {
  return makePicture(uniqueName(name), width, height, core.levelsOf(vxa));
}

// --- Undo -----------------------------------------------------------------------------------

function checkpoint(pic = cur()) {
  pic.undo.push(pic.levels.slice());
  if (pic.undo.length > UNDO_STEPS) pic.undo.shift();
  pic.redo.length = 0;
}

function undo() {
  const pic = cur();
  if (!pic) return;
  commitFloating();
  if (!pic.undo.length) return;
  pic.redo.push(pic.levels);
  pic.levels = pic.undo.pop();
  changed();
}

function redo() {
  const pic = cur();
  if (!pic) return;
  commitFloating();
  if (!pic.redo.length) return;
  pic.undo.push(pic.levels);
  pic.levels = pic.redo.pop();
  changed();
}

// Something in the current picture changed: redraw what shows it and keep the workspace.
function changed() {
  renderEditor();
  renderThumb(cur());
  updateButtons();
  screenDirty();
  scheduleSave();
}

// --- The editor's canvas --------------------------------------------------------------------

const canvas = () => $('canvas');
let offscreen = null;

function zoomValue() {
  const pic = cur();
  if (state.zoom !== 'fit' || !pic) return state.zoom === 'fit' ? 8 : state.zoom;
  const stage = $('stage');
  const room = Math.min((stage.clientWidth - 24) / pic.width, (stage.clientHeight - 24) / pic.height);
  return Math.max(1, Math.min(32, Math.floor(room)));
}

// The levels as shown: the picture with a floating selection or a shape being dragged over it.
function shownLevels() {
  const pic = cur();
  if (!state.floating && !state.preview) return pic.levels;
  const view = { width: pic.width, height: pic.height, levels: pic.levels.slice() };
  if (state.floating) px.pasteAt(view, state.floating, state.floating.x, state.floating.y);
  if (state.preview) state.preview(view);
  return view.levels;
}

function renderEditor() {
  const pic = cur();
  const c = canvas();
  if (!pic) {
    c.width = c.height = 0;
    $('pic-info').textContent = 'no picture';
    return;
  }
  const z = zoomValue();
  if (c.width !== pic.width * z || c.height !== pic.height * z) {
    c.width = pic.width * z;
    c.height = pic.height * z;
  }
  if (!offscreen || offscreen.width !== pic.width || offscreen.height !== pic.height) {
    offscreen = document.createElement('canvas');
    offscreen.width = pic.width;
    offscreen.height = pic.height;
  }
  const octx = offscreen.getContext('2d');
  const img = octx.createImageData(pic.width, pic.height);
  const levels = shownLevels();
  for (let i = 0; i < levels.length; i++) {
    const g = GREYS[levels[i]];
    img.data[i * 4] = g[0];
    img.data[i * 4 + 1] = g[1];
    img.data[i * 4 + 2] = g[2];
    img.data[i * 4 + 3] = 255;
  }
  octx.putImageData(img, 0, 0);
  const ctx = c.getContext('2d');
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(offscreen, 0, 0, c.width, c.height);
  if (state.grid && z >= 4) {
    ctx.fillStyle = 'rgba(128, 128, 128, 0.35)';
    for (let x = 1; x < pic.width; x++) ctx.fillRect(x * z, 0, 1, c.height);
    for (let y = 1; y < pic.height; y++) ctx.fillRect(0, y * z, c.width, 1);
  }
  const sel = state.floating ? { x: state.floating.x, y: state.floating.y, w: state.floating.width, h: state.floating.height } : state.selection;
  if (sel) outline(ctx, sel, z, [4, 3], '#000', '#fff');
  if (state.anchor) outline(ctx, { x: state.anchor.x, y: state.anchor.y, w: 1, h: 1 }, z, [2, 2], '#fff', '#000');
  if (document.activeElement === c) outline(ctx, { x: state.cursor.x, y: state.cursor.y, w: 1, h: 1 }, z, [], '#000', '#fff');
  $('pic-info').textContent = `${pic.name}: ${pic.width} × ${pic.height}, zoom ${z}×`;
  $('sel-info').textContent = sel ? `selection ${sel.x}, ${sel.y} ${sel.w} × ${sel.h}${state.floating ? ' (moving)' : ''}` : '';
  $('zoom').value = String(state.zoom);
}

function outline(ctx, r, z, dash, a, b) {
  ctx.save();
  ctx.lineWidth = 1;
  ctx.setLineDash(dash);
  ctx.strokeStyle = a;
  ctx.strokeRect(r.x * z + 0.5, r.y * z + 0.5, r.w * z - 1, r.h * z - 1);
  if (dash.length) {
    ctx.lineDashOffset = dash[0];
    ctx.strokeStyle = b;
    ctx.strokeRect(r.x * z + 0.5, r.y * z + 0.5, r.w * z - 1, r.h * z - 1);
  } else {
    ctx.strokeStyle = b;
    ctx.strokeRect(r.x * z + 1.5, r.y * z + 1.5, r.w * z - 3, r.h * z - 3);
  }
  ctx.restore();
}

// --- Tools ----------------------------------------------------------------------------------

function brushLevel(tool, x, y, second) {
  const a = second ? state.level2 : state.level;
  const b = second ? state.level : state.level2;
  if (tool === 'eraser') return 0;
  if (tool === 'dither') return px.ditherLevel(x, y, a, b, state.density);
  return a;
}

function shapeDraw(tool, from, to, second) {
  const pic = cur();
  return (view) => {
    const at = () => (second ? state.level2 : state.level);
    if (tool === 'line') px.drawLine(view, from.x, from.y, to.x, to.y, at);
    else if (tool === 'rect' || tool === 'frect') px.drawRect(view, from.x, from.y, to.x, to.y, tool === 'frect', at);
    else if (tool === 'gradient') {
      const r = state.selection ?? { x: 0, y: 0, w: pic.width, h: pic.height };
      const a = second ? state.level2 : state.level;
      const b = second ? state.level : state.level2;
      px.drawGradient(view, r, from.x, from.y, to.x, to.y, a, b);
    }
  };
}

function fillAt(p, second) {
  const pic = cur();
  const level = second ? state.level2 : state.level;
  const before = pic.levels.slice();
  if (px.floodFill(pic, p.x, p.y, level) > 0) {
    pic.undo.push(before);
    if (pic.undo.length > UNDO_STEPS) pic.undo.shift();
    pic.redo.length = 0;
    changed();
  }
}

function selRect() {
  return state.floating ? { x: state.floating.x, y: state.floating.y, w: state.floating.width, h: state.floating.height } : state.selection;
}

function inRect(r, p) {
  return r && p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h;
}

// Takes the selected pixels up to move them: what they leave is white.
function liftSelection() {
  if (state.floating || !state.selection) return;
  const pic = cur();
  checkpoint(pic);
  const piece = px.copyRect(pic, state.selection);
  px.clearRect(pic, state.selection, 0);
  state.floating = { ...piece, x: state.selection.x, y: state.selection.y };
}

function commitFloating() {
  if (!state.floating) return;
  const pic = cur();
  const f = state.floating;
  state.floating = null;
  px.pasteAt(pic, f, f.x, f.y);
  state.selection = px.clipRect(pic, { x: f.x, y: f.y, w: f.width, h: f.height });
  changed();
}

function moveSelection(dx, dy) {
  if (!state.selection && !state.floating) return;
  liftSelection();
  state.floating.x += dx;
  state.floating.y += dy;
  renderEditor();
}

function copySelection(cut = false) {
  const pic = cur();
  const r = selRect();
  if (!pic || !r) return false;
  state.clipboard = state.floating
    ? { width: state.floating.width, height: state.floating.height, levels: state.floating.levels.slice() }
    : px.copyRect(pic, r);
  if (cut) deleteSelection();
  return true;
}

function pasteClipboard() {
  const pic = cur();
  if (!pic || !state.clipboard) return;
  commitFloating();
  checkpoint(pic);
  const at = state.selection ?? { x: 0, y: 0 };
  const c = state.clipboard;
  state.floating = { width: c.width, height: c.height, levels: c.levels.slice(), x: at.x, y: at.y };
  state.selection = null;
  selectTool('select');
  changed();
}

function deleteSelection() {
  const pic = cur();
  if (!pic) return;
  if (state.floating) {
    state.floating = null;
    state.selection = null;
    changed();
    return;
  }
  if (!state.selection) return;
  checkpoint(pic);
  px.clearRect(pic, state.selection, 0);
  changed();
}

function selectAll() {
  const pic = cur();
  if (!pic) return;
  commitFloating();
  selectTool('select');
  state.selection = { x: 0, y: 0, w: pic.width, h: pic.height };
  renderEditor();
}

function transform(fn) {
  const pic = cur();
  if (!pic) return;
  if (state.floating) {
    fn(state.floating, { x: 0, y: 0, w: state.floating.width, h: state.floating.height });
    renderEditor();
    return;
  }
  checkpoint(pic);
  fn(pic, state.selection ?? { x: 0, y: 0, w: pic.width, h: pic.height });
  changed();
}

// --- Pointer input (mouse, pen and touch alike) ---------------------------------------------

let drag = null;

function pixelAt(e) {
  const c = canvas();
  const rect = c.getBoundingClientRect();
  const z = c.width / cur().width;
  const sx = c.width / rect.width;
  const sy = c.height / rect.height;
  return { x: Math.floor(((e.clientX - rect.left) * sx) / z), y: Math.floor(((e.clientY - rect.top) * sy) / z) };
}

function showPointer(p) {
  const pic = cur();
  if (!pic || !p || !px.inside(pic, p.x, p.y)) {
    $('pointer').textContent = '—';
    return;
  }
  const level = shownLevels()[p.y * pic.width + p.x];
  $('pointer').textContent = `x ${p.x}, y ${p.y}: level ${level} (${LEVEL_NAMES[level]})`;
}

function onPointerDown(e) {
  const pic = cur();
  if (!pic || (e.button !== 0 && e.button !== 2)) return;
  e.preventDefault();
  canvas().focus();
  canvas().setPointerCapture(e.pointerId);
  const p = pixelAt(e);
  const second = e.button === 2;
  const tool = state.tool;
  state.cursor = { x: Math.max(0, Math.min(pic.width - 1, p.x)), y: Math.max(0, Math.min(pic.height - 1, p.y)) };
  if (tool !== 'select') commitFloating();
  if (tool === 'pencil' || tool === 'eraser' || tool === 'dither') {
    checkpoint(pic);
    px.setPixel(pic, p.x, p.y, brushLevel(tool, p.x, p.y, second));
    drag = { tool, last: p, second };
    renderEditor();
  } else if (tool === 'fill') {
    fillAt(p, second);
  } else if (tool === 'select') {
    const r = selRect();
    if (inRect(r, p)) {
      liftSelection();
      drag = { tool, moving: true, off: { x: p.x - state.floating.x, y: p.y - state.floating.y } };
    } else {
      commitFloating();
      state.selection = null;
      drag = { tool, start: p };
    }
    renderEditor();
  } else {
    drag = { tool, start: p, second };
    state.preview = shapeDraw(tool, p, p, second);
    renderEditor();
  }
}

function onPointerMove(e) {
  const pic = cur();
  if (!pic) return;
  const p = pixelAt(e);
  showPointer(p);
  if (!drag) return;
  if (drag.tool === 'pencil' || drag.tool === 'eraser' || drag.tool === 'dither') {
    const events = e.getCoalescedEvents ? e.getCoalescedEvents() : [];
    for (const ce of events.length ? events : [e]) {
      const q = pixelAt(ce);
      px.drawLine(pic, drag.last.x, drag.last.y, q.x, q.y, (x, y) => brushLevel(drag.tool, x, y, drag.second));
      drag.last = q;
    }
    renderEditor();
  } else if (drag.tool === 'select') {
    if (drag.moving) {
      state.floating.x = p.x - drag.off.x;
      state.floating.y = p.y - drag.off.y;
    } else {
      state.selection = px.clipRect(pic, px.normRect(drag.start.x, drag.start.y, p.x, p.y));
    }
    renderEditor();
  } else if (drag.start) {
    state.preview = shapeDraw(drag.tool, drag.start, p, drag.second);
    renderEditor();
  }
}

function onPointerUp(e) {
  const pic = cur();
  if (!drag || !pic) return;
  const d = drag;
  drag = null;
  const p = pixelAt(e);
  if (d.tool === 'pencil' || d.tool === 'eraser' || d.tool === 'dither') {
    changed();
  } else if (d.tool === 'select') {
    if (!d.moving && d.start.x === p.x && d.start.y === p.y) state.selection = null;
    renderEditor();
  } else if (d.start) {
    state.preview = null;
    checkpoint(pic);
    shapeDraw(d.tool, d.start, p, d.second)(pic);
    changed();
  }
}

// --- Keyboard -------------------------------------------------------------------------------

// The tool applied at the keyboard cursor: brushes and fill at once; shapes and the selection
// take the first press as one corner and the second as the other.
function keyAction() {
  const pic = cur();
  if (!pic) return;
  const p = { ...state.cursor };
  const tool = state.tool;
  if (tool === 'pencil' || tool === 'eraser' || tool === 'dither') {
    commitFloating();
    checkpoint(pic);
    px.setPixel(pic, p.x, p.y, brushLevel(tool, p.x, p.y, false));
    changed();
  } else if (tool === 'fill') {
    commitFloating();
    fillAt(p, false);
  } else if (!state.anchor) {
    if (tool === 'select') commitFloating();
    state.anchor = p;
    renderEditor();
  } else {
    const a = state.anchor;
    state.anchor = null;
    if (tool === 'select') {
      state.selection = px.clipRect(pic, px.normRect(a.x, a.y, p.x, p.y));
      renderEditor();
    } else {
      commitFloating();
      checkpoint(pic);
      shapeDraw(tool, a, p, false)(pic);
      changed();
    }
  }
}

function typing(target) {
  return target instanceof HTMLInputElement || target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement || $('import-dialog').open;
}

let pasteSeen = false;

function onKeyDown(e) {
  if (typing(e.target)) return;
  const k = e.key;
  const ctrl = e.ctrlKey || e.metaKey;
  if (k === 'F1' || k === 'F2') {
    e.preventDefault();
    showView(k === 'F1' ? 'editor' : 'screen');
    return;
  }
  if (ctrl && !e.altKey) {
    const lower = k.toLowerCase();
    // The selection's keys and undo belong to the editor; on the screen they would change a
    // picture out of sight.
    if (state.view !== 'editor' && 'zycxav'.includes(lower)) return;
    if (lower === 'z' && !e.shiftKey) undo();
    else if ((lower === 'z' && e.shiftKey) || lower === 'y') redo();
    else if (lower === 'c') copySelection(false);
    else if (lower === 'x') copySelection(true);
    else if (lower === 'a' && state.view === 'editor') selectAll();
    else if (lower === 'v') {
      // The paste event that follows brings a picture from the system's clipboard, if there is
      // one; without one, the studio's own copy is pasted.
      pasteSeen = false;
      setTimeout(() => { if (!pasteSeen) pasteClipboard(); }, 0);
      return;
    } else if (lower === 's') { e.preventDefault(); saveZip(); }
    else if (lower === 'o') { e.preventDefault(); $('open-file').click(); }
    else return;
    e.preventDefault();
    return;
  }
  if (e.altKey) return;
  if (state.view === 'screen') {
    const pl = state.placements.find((p) => p.id === state.selectedPlacement);
    const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (k === 'p') placeCurrent();
    else if (steps[k] && pl) {
      // The chosen placement moves a pixel a press, or 8 with Shift.
      const n = e.shiftKey ? 8 : 1;
      pl.x = Math.max(-32768, Math.min(65535, pl.x + steps[k][0] * n));
      pl.y = Math.max(-32768, Math.min(65535, pl.y + steps[k][1] * n));
      renderPlacements();
      screenDirty();
      scheduleSave();
    } else return;
    e.preventDefault();
    return;
  }
  const digit = /^Digit([1-4])$/.exec(e.code);
  if (digit) {
    if (e.shiftKey) setLevel2(Number(digit[1]) - 1);
    else setLevel(Number(digit[1]) - 1);
    e.preventDefault();
    return;
  }
  const tool = TOOLS.find((t) => t.key === k);
  if (tool && !e.shiftKey) { selectTool(tool.id); e.preventDefault(); return; }
  const pic = cur();
  const arrows = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  if (arrows[k] && pic) {
    const [dx, dy] = arrows[k];
    if (e.shiftKey && (state.selection || state.floating)) {
      moveSelection(dx, dy);
    } else {
      state.cursor.x = Math.max(0, Math.min(pic.width - 1, state.cursor.x + dx));
      state.cursor.y = Math.max(0, Math.min(pic.height - 1, state.cursor.y + dy));
      renderEditor();
      showPointer(state.cursor);
    }
    e.preventDefault();
    return;
  }
  switch (k) {
    case ' ': case 'Enter': keyAction(); break;
    case 'Escape':
      if (state.anchor) state.anchor = null;
      else { commitFloating(); state.selection = null; }
      renderEditor();
      break;
    case 'Delete': case 'Backspace': deleteSelection(); break;
    case 'h': transform(px.flipHorizontal); break;
    case 'v': transform(px.flipVertical); break;
    case 'x': transform(px.reverseLevels); break;
    case '+': case '=': zoomBy(1); break;
    case '-': zoomBy(-1); break;
    case '0': setZoom('fit'); break;
    case 'G': toggleGrid(); break;
    case '[': setDensity(state.density - 2); break;
    case ']': setDensity(state.density + 2); break;
    case 'n': newPicture(); break;
    case 'o': $('open-file').click(); break;
    case 'i': $('import-file').click(); break;
    default: return;
  }
  e.preventDefault();
}

// --- Toolbar state --------------------------------------------------------------------------

function selectTool(id) {
  if (id !== 'select') commitFloating();
  state.tool = id;
  state.anchor = null;
  for (const b of $('tools').children) b.setAttribute('aria-checked', String(b.dataset.tool === id));
  renderEditor();
}

function setLevel(l) {
  state.level = l;
  for (const b of $('levels').children) b.setAttribute('aria-checked', String(Number(b.dataset.level) === l));
}

function setLevel2(l) {
  state.level2 = l;
  $('level2').value = String(l);
}

function setDensity(d) {
  state.density = Math.max(2, Math.min(14, d));
  $('density').value = String(state.density);
}

function setZoom(z) {
  state.zoom = z;
  renderEditor();
}

function zoomBy(step) {
  const now = zoomValue();
  let i = ZOOMS.findIndex((z) => z >= now);
  if (i < 0) i = ZOOMS.length - 1;
  if (step > 0) i = ZOOMS[i] > now ? i : Math.min(ZOOMS.length - 1, i + 1);
  else i = Math.max(0, ZOOMS[i] < now ? i : i - 1);
  setZoom(ZOOMS[i]);
}

function toggleGrid() {
  state.grid = !state.grid;
  $('grid').checked = state.grid;
  renderEditor();
}

function updateButtons() {
  const pic = cur();
  $('undo').disabled = !pic || !pic.undo.length;
  $('redo').disabled = !pic || !pic.redo.length;
  for (const id of ['save-vxa', 'save-txt', 'save-png', 'pic-dup', 'pic-delete', 'place']) $(id).disabled = !pic;
}

function buildToolbar() {
  for (const t of TOOLS) {
    const b = document.createElement('button');
    b.dataset.tool = t.id;
    b.setAttribute('role', 'radio');
    b.setAttribute('aria-label', t.name);
    b.title = `${t.name} (${t.key.toUpperCase()}): ${t.help}`;
    b.textContent = t.label;
    b.addEventListener('click', () => selectTool(t.id));
    $('tools').append(b);
  }
  for (let l = 0; l < 4; l++) {
    const b = document.createElement('button');
    b.dataset.level = String(l);
    b.setAttribute('role', 'radio');
    b.setAttribute('aria-label', `Level ${l}, ${LEVEL_NAMES[l]}`);
    b.title = `Level ${l}, ${LEVEL_NAMES[l]} (${l + 1})`;
    b.className = 'level';
    b.style.background = `rgb(${GREYS[l].join(',')})`;
    b.style.color = l >= 2 ? '#fff' : '#000';
    b.textContent = String(l);
    b.addEventListener('click', () => setLevel(l));
    $('levels').append(b);
    $('level2').append(new Option(String(l), String(l)));
  }
  for (let d = 2; d <= 14; d += 2) $('density').append(new Option(`${Math.round((d * 100) / 16)} %`, String(d)));
  $('zoom').append(new Option('fit', 'fit'));
  for (const z of ZOOMS) $('zoom').append(new Option(`${z}×`, String(z)));
  for (const s of core.sizes) {
    const label = `${s.width} × ${s.height}`;
    $('new-size').append(new Option(label, `${s.width}x${s.height}`));
    $('grab-size').append(new Option(label, `${s.width}x${s.height}`));
    $('imp-size').append(new Option(label, `${s.width}x${s.height}`));
  }
  for (let s = 1; s <= 8; s++) $('png-scale').append(new Option(String(s), String(s)));
  selectTool(state.tool);
  setLevel(state.level);
  setLevel2(state.level2);
  setDensity(state.density);
}

// --- The pictures' list ---------------------------------------------------------------------

function renderThumb(pic) {
  if (!pic) return;
  const c = document.querySelector(`#pictures li[data-id="${pic.id}"] canvas`);
  if (!c) return;
  c.width = pic.width;
  c.height = pic.height;
  const ctx = c.getContext('2d');
  const img = ctx.createImageData(pic.width, pic.height);
  for (let i = 0; i < pic.levels.length; i++) {
    const g = GREYS[pic.levels[i]];
    img.data.set([g[0], g[1], g[2], 255], i * 4);
  }
  ctx.putImageData(img, 0, 0);
}

function renderList() {
  const ul = $('pictures');
  ul.replaceChildren();
  for (const pic of state.pictures) {
    const li = document.createElement('li');
    li.dataset.id = String(pic.id);
    li.setAttribute('role', 'option');
    li.setAttribute('aria-selected', String(pic === cur()));
    li.tabIndex = 0;
    const c = document.createElement('canvas');
    c.style.width = `${pic.width}px`;
    c.style.height = `${pic.height}px`;
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = `${pic.name} (${pic.width}×${pic.height})`;
    li.append(c, name);
    li.addEventListener('click', () => selectPicture(pic));
    li.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') { selectPicture(pic); e.preventDefault(); } });
    ul.append(li);
    renderThumb(pic);
  }
}

function newPicture() {
  const [w, h] = $('new-size').value.split('x').map(Number);
  addPicture(makePicture(uniqueName('untitled'), w, h, new Uint8Array(w * h)));
  showView('editor');
  scheduleSave();
}

function removePicture() {
  const pic = cur();
  if (!pic) return;
  const i = state.pictures.indexOf(pic);
  state.pictures.splice(i, 1);
  state.placements = state.placements.filter((p) => p.pictureId !== pic.id);
  state.floating = null;
  state.current = null;
  selectPicture(state.pictures[Math.min(i, state.pictures.length - 1)] ?? null);
  renderPlacements();
  screenDirty();
  scheduleSave();
}

// --- Opening files --------------------------------------------------------------------------

async function readFile(file) {
  return new Uint8Array(await file.arrayBuffer());
}

function isZip(bytes, name) {
  return (bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 3 && bytes[3] === 4) || /\.zip$/i.test(name);
}

// Opens each file through the core: pictures join the workspace, a screen file becomes the
// screen's base. A refused file changes nothing; every refusal is said.
async function openFiles(files) {
  const problems = [];
  const notes = [];
  for (const file of files) {
    const bytes = await readFile(file);
    if (isZip(bytes, file.name)) {
      const problem = openZip(bytes, file.name);
      if (problem) problems.push(problem);
      continue;
    }
    const r = core.open(bytes, file.name);
    if (!r.ok) problems.push(r.message);
    else if (r.kind === 'screen') {
      state.base = r.screen;
      screenDirty();
      showView('screen');
    } else {
      addPicture(pictureFromVxa(stemOf(file.name), r.vxa, r.width, r.height));
      if (r.via === 'import') notes.push(`${file.name} is not drawn in the four greys: made with img2vexa's defaults (Import… gives its options).`);
      showView('editor');
    }
  }
  if (problems.length) showMessage([...problems, ...notes].join('\n'));
  else if (notes.length) showMessage(notes.join('\n'), 'info');
  else clearMessage();
  renderPlacements();
  scheduleSave();
}

// --- Import ---------------------------------------------------------------------------------

let importing = null;
let previewQueued = false;
let previewCount = 0;

async function openImport(file, name = file.name || 'pasted.png') {
  const bytes = await readFile(file);
  const r = core.decode(bytes, name);
  if (!r.ok) {
    showMessage(r.message);
    return;
  }
  closeImport();
  importing = { picture: r.picture, name, url: URL.createObjectURL(new Blob([bytes])) };
  $('import-name').textContent = name;
  $('import-source').src = importing.url;
  $('import-source-size').textContent = `${r.picture.width} × ${r.picture.height} ${r.picture.format.toUpperCase()}`;
  $('import-dialog').showModal();
  updateImportControls();
  drawPreview();
}

function importOptions() {
  return {
    size: $('imp-size').value,
    fit: $('imp-fit').value,
    tall: $('imp-tall').checked,
    frame: $('imp-frame').value.trim(),
    orient: $('imp-orient').checked,
    alpha: Number($('imp-alpha').value),
    bg: Number($('imp-bg').value),
    mode: $('imp-mode').value,
    dither: $('imp-dither').value,
    normalise: $('imp-normalise').checked,
    gamma: $('imp-gamma').value.trim(),
    map: [0, 1, 2, 3].map((i) => $(`imp-map${i}`).value),
    reverse: $('imp-reverse').checked,
  };
}

// A palette file's four colours into the map's colours, as img2vexa
// -map:@FILE reads them; a refused file is said where the import's
// messages go.
async function readPalette(file) {
  const r = core.palette(new Uint8Array(await file.arrayBuffer()), file.name || 'palette');
  if (!r.ok) {
    $('import-message').textContent = r.message;
    return;
  }
  r.colours.forEach((c, i) => { $(`imp-map${i}`).value = c; });
  $('imp-mode').value = 'map';
  queuePreview();
}

function updateImportControls() {
  const o = importOptions();
  $('imp-bg').disabled = o.fit !== 'fit';
  $('imp-tall').disabled = o.fit === 'stretch';
  // Only an animation has frames past the first.
  $('imp-frame').disabled = !importing || !['gif', 'webp'].includes(importing.picture.format);
  for (const id of ['imp-dither', 'imp-normalise', 'imp-gamma']) $(id).disabled = o.mode !== 'grey';
  for (let i = 0; i < 4; i++) $(`imp-map${i}`).disabled = o.mode !== 'map';
}

function queuePreview() {
  updateImportControls();
  if (previewQueued) return;
  previewQueued = true;
  requestAnimationFrame(() => {
    previewQueued = false;
    drawPreview();
  });
}

function drawPreview() {
  if (!importing) return;
  const words = importWords(importOptions());
  const stem = stemOf(importing.name);
  $('import-command').textContent = importCommand(words, importing.name, `${stem}.vxa`);
  const r = core.importPicture(importing.picture, words);
  importing.result = r.ok ? r : null;
  $('import-message').textContent = r.ok ? '' : r.message;
  $('import-accept').disabled = !r.ok;
  if (r.ok) {
    const c = $('import-preview');
    c.width = r.width;
    c.height = r.height;
    c.style.height = `${(288 * r.height) / r.width}px`;
    const ctx = c.getContext('2d');
    const img = ctx.createImageData(r.width, r.height);
    const levels = core.levelsOf(r.vxa);
    for (let i = 0; i < levels.length; i++) img.data.set([...GREYS[levels[i]], 255], i * 4);
    ctx.putImageData(img, 0, 0);
  }
  previewCount++;
  $('import-preview').dataset.drawn = String(previewCount);
}

function acceptImport() {
  if (!importing?.result) return;
  const r = importing.result;
  addPicture(pictureFromVxa(stemOf(importing.name), r.vxa, r.width, r.height));
  closeImport();
  showView('editor');
  scheduleSave();
}

function closeImport() {
  if (!importing) return;
  importing.picture.free();
  URL.revokeObjectURL(importing.url);
  importing = null;
  if ($('import-dialog').open) $('import-dialog').close();
}

// --- The screen -----------------------------------------------------------------------------

let screenIsDirty = true;
let screenQueued = false;
let screenUrl = null;

function screenDirty() {
  screenIsDirty = true;
  if (state.view === 'screen') queueScreen();
}

function queueScreen() {
  if (screenQueued) return;
  screenQueued = true;
  requestAnimationFrame(() => {
    screenQueued = false;
    renderScreen();
  });
}

// The screen drawn as the machine draws it: the base (white, or the screen file opened), then
// each placement in order, later ones over earlier ones.
function composeScreen() {
  const screen = state.base ? state.base.slice() : core.screenNew(0);
  for (const p of state.placements) {
    const pic = state.pictures.find((q) => q.id === p.pictureId);
    if (pic) core.screenShow(screen, vxaOf(pic), machineCoord(p.x), machineCoord(p.y), p.reverse);
  }
  return screen;
}

function screenOptions() {
  return state.screenView === 'tall' ? { scale: 1, tall: true } : { scale: Number(state.screenView), tall: false };
}

function renderScreen() {
  state.screen = composeScreen();
  screenIsDirty = false;
  const png = core.screenPng(state.screen, screenOptions());
  const url = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
  const img = $('screen-img');
  img.onload = () => { if (screenUrl && screenUrl !== url) URL.revokeObjectURL(screenUrl); screenUrl = url; img.dataset.drawn = String(Number(img.dataset.drawn || 0) + 1); };
  img.src = url;
  $('bat-text').textContent = batchText();
}

function screenPoint(e) {
  const img = $('screen-img');
  const rect = img.getBoundingClientRect();
  const o = screenOptions();
  const sx = (rect.width / 640);
  const sy = (rect.height / (o.tall ? 480 : 240)) * (o.tall ? 2 : 1);
  return { x: Math.floor((e.clientX - rect.left) / sx), y: Math.floor((e.clientY - rect.top) / sy) };
}

function placementAt(p) {
  for (let i = state.placements.length - 1; i >= 0; i--) {
    const pl = state.placements[i];
    const pic = state.pictures.find((q) => q.id === pl.pictureId);
    if (pic && p.x >= pl.x && p.y >= pl.y && p.x < pl.x + pic.width && p.y < pl.y + pic.height) return pl;
  }
  return null;
}

let screenDrag = null;

function placeCurrent() {
  const pic = cur();
  if (!pic) return;
  const n = state.placements.length;
  const pl = { id: state.nextId++, pictureId: pic.id, x: (n * 8) % (640 - pic.width), y: (n * 8) % (240 - pic.height), reverse: false };
  state.placements.push(pl);
  state.selectedPlacement = pl.id;
  renderPlacements();
  screenDirty();
  scheduleSave();
}

function renderPlacements() {
  const body = $('placements').tBodies[0];
  body.replaceChildren();
  state.placements.forEach((pl, i) => {
    const pic = state.pictures.find((q) => q.id === pl.pictureId);
    const tr = document.createElement('tr');
    tr.dataset.id = String(pl.id);
    tr.setAttribute('aria-selected', String(pl.id === state.selectedPlacement));
    tr.addEventListener('click', () => {
      if (state.selectedPlacement === pl.id) return;
      state.selectedPlacement = pl.id;
      for (const row of body.rows) row.setAttribute('aria-selected', String(row === tr));
    });
    const name = document.createElement('td');
    name.textContent = pic?.name ?? '?';
    const num = (key, label) => {
      const td = document.createElement('td');
      const input = document.createElement('input');
      input.type = 'number';
      input.min = '-32768';
      input.max = '65535';
      input.value = String(pl[key]);
      input.setAttribute('aria-label', `${label} of ${pic?.name}`);
      input.className = `pl-${key}`;
      input.addEventListener('change', () => {
        const v = Math.trunc(Number(input.value));
        if (Number.isFinite(v)) { pl[key] = Math.max(-32768, Math.min(65535, v)); screenDirty(); scheduleSave(); }
        input.value = String(pl[key]);
      });
      td.append(input);
      return td;
    };
    const rev = document.createElement('td');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = pl.reverse;
    box.className = 'pl-r';
    box.setAttribute('aria-label', `${pic?.name} reversed`);
    box.addEventListener('change', () => { pl.reverse = box.checked; screenDirty(); scheduleSave(); });
    rev.append(box);
    const act = document.createElement('td');
    const btn = (label, title, fn) => {
      const b = document.createElement('button');
      b.textContent = label;
      b.title = title;
      b.setAttribute('aria-label', `${title}: ${pic?.name}`);
      b.addEventListener('click', fn);
      act.append(b);
    };
    btn('↑', 'Drawn earlier', () => movePlacement(i, -1));
    btn('↓', 'Drawn later', () => movePlacement(i, 1));
    btn('×', 'Remove from the screen', () => { state.placements.splice(i, 1); renderPlacements(); screenDirty(); scheduleSave(); });
    tr.append(name, num('x', 'Column'), num('y', 'Row'), rev, act);
    body.append(tr);
  });
  $('bat-text').textContent = batchText();
}

function movePlacement(i, d) {
  const j = i + d;
  if (j < 0 || j >= state.placements.length) return;
  [state.placements[i], state.placements[j]] = [state.placements[j], state.placements[i]];
  renderPlacements();
  screenDirty();
  scheduleSave();
}

function fileNames() {
  const names = dosNames(state.pictures.map((p) => p.name));
  return new Map(state.pictures.map((p, i) => [p.id, names[i]]));
}

function batchText() {
  const names = fileNames();
  return batchFile(state.placements.filter((p) => names.has(p.pictureId)).map((p) => ({ ...p, file: names.get(p.pictureId) })));
}

function grab() {
  const screen = screenIsDirty || !state.screen ? composeScreen() : state.screen;
  const [w, h] = $('grab-size').value.split('x').map(Number);
  const x = Math.trunc(Number($('grab-x').value));
  const y = Math.trunc(Number($('grab-y').value));
  const r = core.screenGrab(screen, machineCoord(x), machineCoord(y), w, h, $('grab-r').checked);
  if (!r.ok) {
    showMessage(r.message);
    return;
  }
  addPicture(pictureFromVxa(`grab-${x}-${y}`, r.vxa, w, h));
  scheduleSave();
  showMessage(`Cut out ${w} × ${h} at ${x}, ${y} as ${cur().name}.`, 'info');
}

// --- Saving ---------------------------------------------------------------------------------

function download(bytes, name, type = 'application/octet-stream') {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function savePicture(kind) {
  const pic = cur();
  if (!pic) return;
  commitFloating();
  const vxa = vxaOf(pic);
  if (kind === 'vxa') download(vxa, `${pic.name}.vxa`);
  else if (kind === 'txt') download(core.toText(vxa), `${pic.name}.txt`, 'text/plain');
  else download(core.toPng(vxa, { scale: Number($('png-scale').value), indexed: $('png-indexed').checked }), `${pic.name}.png`, 'image/png');
}

function workspaceZip() {
  commitFloating();
  const names = fileNames();
  const files = {};
  const manifest = { studio: 1, pictures: [], placements: [], base: null };
  for (const pic of state.pictures) {
    const file = names.get(pic.id);
    files[file] = vxaOf(pic);
    manifest.pictures.push({ file, name: pic.name, width: pic.width, height: pic.height });
  }
  for (const p of state.placements) {
    if (names.has(p.pictureId)) manifest.placements.push({ file: names.get(p.pictureId), x: p.x, y: p.y, reverse: p.reverse });
  }
  if (state.base) {
    files['BASE.SCR'] = state.base;
    manifest.base = 'BASE.SCR';
  }
  files['SCREEN.BAT'] = strToU8(batchText());
  files['studio.json'] = strToU8(JSON.stringify(manifest, null, 1));
  return zipSync(files, { level: 6 });
}

function saveZip() {
  download(workspaceZip(), 'workspace.zip', 'application/zip');
}

// A zip made by saveZip opens as the workspace, in place of the one open; any other zip's
// pictures join the workspace. Nothing changes unless every picture in it opens.
function openZip(bytes, name) {
  let entries;
  try {
    entries = unzipSync(bytes);
  } catch (e) {
    return `${name} is not a zip that can be read (${e.message})`;
  }
  const manifestBytes = entries['studio.json'];
  const pictures = [];
  const byFile = new Map();
  let manifest = null;
  if (manifestBytes) {
    try {
      manifest = JSON.parse(strFromU8(manifestBytes));
    } catch {
      return `${name}: studio.json is damaged`;
    }
  }
  const listed = manifest ? manifest.pictures.map((p) => [p.file, p.name]) : Object.keys(entries).filter((f) => /\.(vxa|txt|png)$/i.test(f)).map((f) => [f, stemOf(f)]);
  for (const [file, picName] of listed) {
    const data = entries[file];
    if (!data) return `${name}: ${file} is missing`;
    const r = core.open(data, file);
    if (!r.ok) return `${name}: ${r.message}`;
    if (r.kind !== 'picture') return `${name}: ${file} is not a picture`;
    const pic = { name: picName, vxa: r.vxa, width: r.width, height: r.height };
    pictures.push(pic);
    byFile.set(file, pic);
  }
  let base = null;
  if (manifest?.base) {
    base = entries[manifest.base];
    if (!base || base.length !== 65536) return `${name}: ${manifest.base} is not a screen file`;
  }
  if (!manifest) {
    for (const p of pictures) addPicture(pictureFromVxa(p.name, p.vxa, p.width, p.height));
    return null;
  }
  commitFloating();
  state.pictures = [];
  state.placements = [];
  state.base = base;
  for (const p of pictures) p.made = addPicture(pictureFromVxa(p.name, p.vxa, p.width, p.height));
  for (const pl of manifest.placements) {
    const p = byFile.get(pl.file);
    if (p) state.placements.push({ id: state.nextId++, pictureId: p.made.id, x: pl.x | 0, y: pl.y | 0, reverse: !!pl.reverse });
  }
  selectPicture(state.pictures[0] ?? null);
  screenDirty();
  return null;
}

// --- Keeping the workspace ------------------------------------------------------------------

let saveTimer = null;
let storeFailed = false;

function workspaceRecord() {
  return {
    studio: 1,
    pictures: state.pictures.map((p) => ({ id: p.id, name: p.name, width: p.width, height: p.height, levels: p.levels.slice() })),
    floating: state.floating && cur() ? { pictureId: cur().id, ...state.floating, levels: state.floating.levels.slice() } : null,
    current: cur()?.id ?? null,
    placements: state.placements.map((p) => ({ ...p })),
    base: state.base,
    nextId: state.nextId,
  };
}

function scheduleSave() {
  if (!db) return;
  clearTimeout(saveTimer);
  saveTimer = setTimeout(flushSave, 150);
  if (!storeFailed) $('store-state').textContent = 'Keeping…';
}

async function flushSave() {
  clearTimeout(saveTimer);
  saveTimer = null;
  if (!db) return;
  try {
    await saveWorkspace(db, workspaceRecord());
    $('store-state').textContent = 'Kept in this browser.';
    $('store-state').dataset.saved = String(Number($('store-state').dataset.saved || 0) + 1);
    if (storeFailed) { storeFailed = false; clearMessage(); }
  } catch (e) {
    storeFailed = true;
    $('store-state').textContent = 'Not kept.';
    showMessage(storeProblem(e));
  }
}

function restore(record) {
  state.nextId = record.nextId ?? 1;
  state.pictures = record.pictures.map((p) => ({ ...p, levels: new Uint8Array(p.levels), undo: [], redo: [] }));
  state.placements = record.placements ?? [];
  state.base = record.base ? new Uint8Array(record.base) : null;
  const current = state.pictures.find((p) => p.id === record.current) ?? state.pictures[0] ?? null;
  selectPicture(current);
  if (record.floating && current && record.floating.pictureId === current.id) {
    state.floating = { ...record.floating, levels: new Uint8Array(record.floating.levels) };
    state.tool = 'select';
    selectTool('select');
  }
}

// --- Views and wiring -----------------------------------------------------------------------

function showView(view) {
  state.view = view;
  $('view-editor').hidden = view !== 'editor';
  $('view-screen').hidden = view !== 'screen';
  $('tab-editor').setAttribute('aria-selected', String(view === 'editor'));
  $('tab-screen').setAttribute('aria-selected', String(view === 'screen'));
  if (view === 'screen') {
    commitFloating();
    renderPlacements();
    queueScreen();
  } else renderEditor();
}

function wire() {
  $('new').addEventListener('click', newPicture);
  $('open').addEventListener('click', () => $('open-file').click());
  $('open-file').addEventListener('change', async (e) => { await openFiles([...e.target.files]); e.target.value = ''; });
  $('import').addEventListener('click', () => $('import-file').click());
  $('import-file').addEventListener('change', async (e) => { if (e.target.files[0]) await openImport(e.target.files[0]); e.target.value = ''; });
  $('save-vxa').addEventListener('click', () => savePicture('vxa'));
  $('save-txt').addEventListener('click', () => savePicture('txt'));
  $('save-png').addEventListener('click', () => savePicture('png'));
  $('save-zip').addEventListener('click', saveZip);
  $('tab-editor').addEventListener('click', () => showView('editor'));
  $('tab-screen').addEventListener('click', () => showView('screen'));
  $('pic-name').addEventListener('change', () => {
    const pic = cur();
    const name = $('pic-name').value.trim();
    if (pic && name) { pic.name = name; renderList(); renderPlacements(); scheduleSave(); }
    $('pic-name').value = pic?.name ?? '';
  });
  $('pic-dup').addEventListener('click', () => {
    const pic = cur();
    if (!pic) return;
    commitFloating();
    addPicture(makePicture(uniqueName(`${pic.name}-copy`), pic.width, pic.height, pic.levels.slice()));
    scheduleSave();
  });
  $('pic-delete').addEventListener('click', removePicture);
  $('level2').addEventListener('change', () => setLevel2(Number($('level2').value)));
  $('density').addEventListener('change', () => setDensity(Number($('density').value)));
  $('flip-h').addEventListener('click', () => transform(px.flipHorizontal));
  $('flip-v').addEventListener('click', () => transform(px.flipVertical));
  $('reverse').addEventListener('click', () => transform(px.reverseLevels));
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  $('zoom-in').addEventListener('click', () => zoomBy(1));
  $('zoom-out').addEventListener('click', () => zoomBy(-1));
  $('zoom').addEventListener('change', () => setZoom($('zoom').value === 'fit' ? 'fit' : Number($('zoom').value)));
  $('grid').addEventListener('change', () => { state.grid = $('grid').checked; renderEditor(); });
  const c = canvas();
  c.addEventListener('pointerdown', onPointerDown);
  c.addEventListener('pointermove', onPointerMove);
  c.addEventListener('pointerup', onPointerUp);
  c.addEventListener('pointercancel', onPointerUp);
  c.addEventListener('pointerleave', () => { if (!drag) showPointer(null); });
  c.addEventListener('contextmenu', (e) => e.preventDefault());
  c.addEventListener('focus', renderEditor);
  c.addEventListener('blur', renderEditor);
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('paste', (e) => {
    const file = [...(e.clipboardData?.files ?? [])].find((f) => /^image\/(png|jpeg|gif|webp|bmp|heic|heif|avif)$/.test(f.type));
    if (!file || $('import-dialog').open) return;
    pasteSeen = true;
    e.preventDefault();
    openImport(file, file.name || 'pasted.png');
  });
  window.addEventListener('resize', () => { if (state.zoom === 'fit') renderEditor(); });
  // Files dropped anywhere on the page: a picture goes to the import, everything else opens.
  document.addEventListener('dragover', (e) => {
    if ([...(e.dataTransfer?.types ?? [])].includes('Files')) { e.preventDefault(); e.dataTransfer.dropEffect = 'copy'; }
  });
  document.addEventListener('drop', async (e) => {
    const files = [...(e.dataTransfer?.files ?? [])];
    if (!files.length) return;
    e.preventDefault();
    const pictures = files.filter((f) => /^image\/(png|jpeg|gif|webp|bmp|heic|heif|avif)$/.test(f.type));
    if (pictures.length === 1 && files.length === 1) await openImport(pictures[0]);
    else await openFiles(files);
  });

  for (const id of ['imp-size', 'imp-fit', 'imp-frame', 'imp-tall', 'imp-orient', 'imp-alpha', 'imp-bg', 'imp-mode', 'imp-dither', 'imp-normalise', 'imp-gamma', 'imp-map0', 'imp-map1', 'imp-map2', 'imp-map3', 'imp-reverse']) {
    $(id).addEventListener('input', queuePreview);
    $(id).addEventListener('change', queuePreview);
  }
  $('imp-palette').addEventListener('click', () => $('imp-palette-file').click());
  $('imp-palette-file').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (file) await readPalette(file);
  });
  $('import-accept').addEventListener('click', (e) => { e.preventDefault(); acceptImport(); });
  $('import-cancel').addEventListener('click', (e) => { e.preventDefault(); closeImport(); });
  $('import-dialog').addEventListener('close', closeImport);

  $('screen-view').addEventListener('change', () => { state.screenView = $('screen-view').value; queueScreen(); });
  $('place').addEventListener('click', placeCurrent);
  $('save-screen-png').addEventListener('click', () => download(core.screenPng(composeScreen(), screenOptions()), 'screen.png', 'image/png'));
  $('save-screen-file').addEventListener('click', () => download(composeScreen(), 'SCREEN.SCR'));
  $('save-bat').addEventListener('click', () => download(strToU8(batchText()), 'SCREEN.BAT', 'text/plain'));
  $('clear-base').addEventListener('click', () => { state.base = null; screenDirty(); scheduleSave(); });
  $('grab').addEventListener('click', grab);
  const img = $('screen-img');
  img.addEventListener('pointerdown', (e) => {
    const p = screenPoint(e);
    const pl = placementAt(p);
    if (!pl) return;
    e.preventDefault();
    img.setPointerCapture(e.pointerId);
    state.selectedPlacement = pl.id;
    screenDrag = { pl, off: { x: p.x - pl.x, y: p.y - pl.y } };
    renderPlacements();
  });
  img.addEventListener('pointermove', (e) => {
    const p = screenPoint(e);
    $('screen-pointer').textContent = `column ${p.x}, row ${p.y}`;
    if (!screenDrag) return;
    screenDrag.pl.x = p.x - screenDrag.off.x;
    screenDrag.pl.y = p.y - screenDrag.off.y;
    queueScreen();
  });
  const endDrag = () => {
    if (!screenDrag) return;
    screenDrag = null;
    renderPlacements();
    screenDirty();
    scheduleSave();
  };
  img.addEventListener('pointerup', endDrag);
  img.addEventListener('pointercancel', endDrag);
  window.addEventListener('pagehide', () => { if (saveTimer) flushSave(); });
  document.addEventListener('visibilitychange', () => { if (document.hidden && saveTimer) flushSave(); });
}

const startedAt = performance.now();

async function start() {
  // The store opens while the core compiles: neither waits for the other.
  const stored = openStore().then(async (opened) => [opened, await loadWorkspace(opened)]);
  stored.catch(() => {});
  core = await loadCore();
  const coreAt = performance.now();
  buildToolbar();
  wire();
  try {
    const [opened, record] = await stored;
    db = opened;
    if (record?.pictures?.length) restore(record);
    $('store-state').textContent = 'Kept in this browser.';
  } catch (e) {
    db = null;
    showMessage(storeProblem(e));
    $('store-state').textContent = 'Not kept.';
  }
  if (!state.pictures.length) {
    addPicture(makePicture('untitled', 48, 48, new Uint8Array(48 * 48)));
    scheduleSave();
  }
  renderPlacements();
  updateButtons();
  // For the tests and the measurements: the state and the core, and the moment the page is ready.
  window.vexaStudio = {
    state,
    core,
    flushSave,
    readyAt: performance.now(),
    // From the start of navigation: the script began, the core was loaded.
    timings: { script: startedAt, core: coreAt },
    lastImport: () => importing && {
      command: $('import-command').textContent,
      vxa: importing.result?.vxa ?? null,
      message: $('import-message').textContent,
    },
  };
  document.body.dataset.ready = 'true';
}

start().catch((e) => {
  showMessage(`The studio could not start: ${e.message}`);
});
