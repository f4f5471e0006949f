// Names and command lines the studio writes for the machine and for the host's programs.

// DOS keeps names of at most 8 characters and a 3-character extension, in capitals, of
// letters, digits and a few marks. A picture's name becomes such a base (its own extension
// dropped), and names that would meet take ~1, ~2, ... as DOS itself does.
const DOS_CHARS = /[^A-Z0-9_\-!#$%&'(){}@^`~]/g;

export function dosBase(name) {
  const stem = name.replace(/\.[^.]*$/, '');
  const base = stem.toUpperCase().replace(DOS_CHARS, '');
  return base.length ? base.slice(0, 8) : 'PICTURE';
}

// One DOS file name (NAME.VXA) for each of names, in order, no two the same.
export function dosNames(names, ext = 'VXA') {
  const taken = new Set();
  return names.map((name) => {
    const base = dosBase(name);
    let candidate = base;
    for (let n = 1; taken.has(candidate); n++) {
      const tail = `~${n}`;
      candidate = base.slice(0, 8 - tail.length) + tail;
    }
    taken.add(candidate);
    return `${candidate}.${ext}`;
  });
}

// The machine reads a word that begins with - as an option, so a column or row left of or
// above the screen is written as the 16-bit number it wraps to (-10 as 65526).
export function machineCoord(n) {
  return ((Math.trunc(n) % 65536) + 65536) % 65536;
}

// The batch file that draws the placements in order: one vexashow line each, CR LF ended.
export function batchFile(placements) {
  return placements
    .map((p) => `vexashow ${p.reverse ? '-r ' : ''}${p.file} ${machineCoord(p.x)} ${machineCoord(p.y)}\r\n`)
    .join('');
}

// img2vexa's option words for the import settings, leaving out those at their defaults so that
// the command line reads as a person would type it.
export function importWords(o) {
  const words = [];
  if (o.size !== '48x48') words.push(`-size:${o.size}`);
  if (o.fit !== 'fit') words.push(`-${o.fit}`);
  if (o.tall && o.fit !== 'stretch') words.push('-tall');
  if (o.frame && o.frame !== '1') words.push(`-frame:${o.frame}`);
  if (o.orient === false) words.push('-orient:none');
  if (o.alpha) words.push(`-alpha:${o.alpha}`);
  if (o.fit === 'fit' && o.bg !== 0) words.push(`-bg:${o.bg}`);
  if (o.mode === 'map') {
    words.push(`-map:${o.map.map((c) => c.replace(/^#/, '').toLowerCase()).join(',')}`);
  } else if (o.mode === 'rank') {
    words.push('-levels:rank');
  } else {
    if (o.dither !== 'fs') words.push(`-dither:${o.dither}`);
    if (o.normalise) words.push('-normalise');
    if (o.gamma !== '1' && o.gamma !== '') words.push(`-gamma:${o.gamma}`);
  }
  if (o.reverse) words.push('-r');
  return words;
}

// A word as a POSIX shell reads it back.
function shellWord(word) {
  return /^[A-Za-z0-9_.,:=/+-]+$/.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`;
}

export function importCommand(words, sourceName, outName) {
  return ['img2vexa', ...words, sourceName, outName].map(shellWord).join(' ');
}

export function stemOf(name) {
  return name.replace(/^.*[\\/]/, '').replace(/\.[^.]*$/, '') || 'picture';
}
