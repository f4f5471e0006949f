// Builds vexa-studio.html: the page's sources and the core module bundled by esbuild into one
// script, inlined with the style sheet into the page, so that the file works from file://
// (where Chromium loads no module from a file and starts no worker from a URL).
//
//   node build.mjs --core BUILD/web/core/vexa-core.js --out BUILD/web/studio/vexa-studio.html
//       [--node-modules DIR]

import { readFile, writeFile, mkdir } from 'node:fs/promises';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const here = dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({
  options: {
    core: { type: 'string' },
    out: { type: 'string' },
    'node-modules': { type: 'string', default: resolve(here, 'node_modules') },
  },
});
if (!values.core || !values.out) {
  console.error('usage: node build.mjs --core vexa-core.js --out vexa-studio.html [--node-modules DIR]');
  process.exit(1);
}
const nodeModules = resolve(values['node-modules']);
const { build } = await import(resolve(nodeModules, 'esbuild/lib/main.js'));

const result = await build({
  entryPoints: [resolve(here, 'src/main.js')],
  bundle: true,
  format: 'esm',
  platform: 'browser',
  target: 'chrome110',
  minify: true,
  write: false,
  legalComments: 'none',
  nodePaths: [nodeModules],
  alias: { 'vexa-core': resolve(values.core) },
  // The core is built for node too; what only node runs is left as it is and never loaded here.
  external: ['module', 'fs', 'path', 'url', 'crypto', 'worker_threads', 'node:*'],
  logLevel: 'warning',
});

const script = result.outputFiles[0].text.replace(/<\/(script)/gi, '<\\/$1');
const style = await readFile(resolve(here, 'src/style.css'), 'utf8');
const page = await readFile(resolve(here, 'src/index.html'), 'utf8');
const html = page.replace('/*STYLE*/', () => style).replace('/*SCRIPT*/', () => script);
await mkdir(dirname(resolve(values.out)), { recursive: true });
await writeFile(values.out, html);
console.log(`${values.out}: ${html.length} bytes`);
