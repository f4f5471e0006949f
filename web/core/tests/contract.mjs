// What the page holds the module to beyond the programs' bytes (parity.mjs
// has those): the order open() judges a file in, refusals that never
// throw, a caller's misuse that does, arrays that are the caller's own,
// and a decoded picture let go.
//
//     node --no-experimental-fetch contract.mjs --core build/wasm/web/core
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const at = process.argv.indexOf('--core');
const coreDir = path.resolve(at > 0 ? process.argv[at + 1] : 'build/wasm/web/core');
const { loadCore } = await import(pathToFileURL(path.join(coreDir, 'vexa-core.js')).href);
const core = await loadCore();

const samples = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../samples');
const face = new Uint8Array(fs.readFileSync(path.join(samples, 'face48.vxa')));
const faceText = new Uint8Array(fs.readFileSync(path.join(samples, 'face48.txt')));
const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

const failures = [];
const check = (what, ok) => ok || failures.push(what);
const throws = (f, type) => {
    try {
        f();
    } catch (e) {
        return e instanceof type;
    }
    return false;
};

// The order of open's judgement: signature, then the name, then the length.
const png = core.toPng(face, { scale: 2 });
const asText = core.open(png, 'face.txt');
check('a PNG named .txt is read as a PNG', asText.ok && asText.via === 'png' && asText.scale === 2 && same(asText.vxa, face));
const screenText = core.open(new Uint8Array(65536).fill(0x20), 'screen.TXT');
check('65,536 bytes named .TXT are a text picture, not a screen', screenText.ok ? screenText.kind === 'picture' : screenText.message.length > 0);
check('a text picture by its name in any case', core.open(faceText, 'Face48.tXt').via === 'text');
check('65,536 bytes otherwise are a screen', core.open(new Uint8Array(65536), 'anything.vxa').kind === 'screen');
const jpegLike = Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3]);
const jpeg = core.open(jpegLike, 'x.vxa');
check('JPEG bytes are imported whatever the name', !jpeg.ok && jpeg.message.startsWith('x.vxa'));

// Refusals are results; misuse throws.
for (const [what, f] of [
    ['open of nothing', () => core.open(new Uint8Array(0), 'e.vxa')],
    ['fromPng of no PNG', () => core.fromPng(face, 'f.png')],
    ['fromText of no text picture', () => core.fromText(new Uint8Array(3))],
    ['decode of no picture', () => core.decode(face, 'f.vxa')],
    ['grab of no size', () => core.screenGrab(core.screenNew(), 0, 0, 10, 10)],
]) {
    let r;
    check(`${what} does not throw`, !throws(() => (r = f()), Error));
    check(`${what} says why`, r && r.ok === false && typeof r.message === 'string' && r.message.length > 0 && !r.message.endsWith('\n'));
}
check('a level of 4 is misuse', throws(() => core.screenNew(4), RangeError));
check('a scale of 9 is misuse', throws(() => core.toPng(face, { scale: 9 }), RangeError));
check('a screen of another length is misuse', throws(() => core.screenShow(new Uint8Array(10), face, 0, 0), RangeError));
check('levels of the wrong count are misuse', throws(() => core.vxaOf(new Uint8Array(5), 48, 48), RangeError));

// Arrays given back are the caller's: changing one changes nothing else.
const opened = core.open(face, 'face48.vxa');
opened.vxa.fill(0);
check('a result is a copy', same(core.open(face, 'face48.vxa').vxa, face));
const screen = core.screenNew(2);
check('screenShow draws in place and gives the same array', core.screenShow(screen, face, 3, 4) === screen);
const grabbed = core.screenGrab(screen, 3, 4, 48, 48);
check('what is drawn comes back', grabbed.ok && same(grabbed.vxa, face));

// A decoded picture, freed, is refused as misuse; each import is its own.
const decoded = core.decode(png, 'face.png');
check('decode gives the size and format', decoded.ok && decoded.picture.width === 96 && decoded.picture.format === 'png');
const one = core.importPicture(decoded.picture, ['-size:32x32']);
const two = core.importPicture(decoded.picture, ['-size:64x24', '-fill']);
check('imports of one decode have their own sizes', one.vxa.length === 256 && two.vxa.length === 384 && one.width === 32 && two.height === 24);
decoded.picture.free();
decoded.picture.free();
check('a freed picture is misuse', throws(() => core.importPicture(decoded.picture, []), RangeError));

for (const f of failures) console.log(`FAILS ${f}`);
console.log(`contract: ${failures.length === 0 ? 'all held' : `${failures.length} failed`}`);
process.exit(failures.length === 0 ? 0 : 1);
