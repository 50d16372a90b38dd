// platform/web: puts the static site of the browser reader together.
//   node make_site.mjs MODULE HOST_BUILD BOOK_DIR OUT
// MODULE is the module's .js (its .wasm beside it), HOST_BUILD the host build whose asset
// pipeline made the 24-bit BMPs and WAVE files, BOOK_DIR the book whose picture table describes
// the pictures (for the names of picture buttons), OUT the site directory. The pictures become
// PNGs, the sounds Ogg Vorbis and the page fonts WOFF2 with the code page's characters only,
// each made again only when its source is newer. assets.json lists each bitmap's size (the
// reader lays a page out before a picture has arrived), each sound and the two page fonts.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const [moduleJs, hostBuild, bookDir, out] = process.argv.slice(2);
if (!moduleJs || !hostBuild || !bookDir || !out) {
  console.error('usage: node make_site.mjs MODULE.js HOST_BUILD BOOK_DIR OUT');
  process.exit(2);
}
const CONVERT = fs.existsSync('/usr/bin/convert') ? '/usr/bin/convert' : 'convert';
const JOBS = Math.min(6, os.cpus().length);
const PAGE_FILES = ['index.html', 'reader.css', 'web_front.js'];
const FONT_LICENCE = path.join(root, 'data', 'fonts', 'LICENSE-OpenSans.txt');
const CODE_PAGE_TABLE = path.join(root, 'platform', 'cp1252_table.h');
// The page fonts in the reader's order: normal (light, 300), then bold (700).
const FONTS = [['QM_FONT_LIGHT', 'OpenSans-Light.woff2'], ['QM_FONT_BOLD', 'OpenSans-Bold.woff2']];

function newer(source, target) {
  return !fs.existsSync(target) || fs.statSync(source).mtimeMs > fs.statSync(target).mtimeMs;
}

function copy(source, target) {
  if (newer(source, target)) fs.copyFileSync(source, target);
}

// Width and height of a BMP from its header (a negative height is a top-down bitmap).
function bmpSize(file) {
  const header = Buffer.alloc(26);
  const fd = fs.openSync(file, 'r');
  fs.readSync(fd, header, 0, 26, 0);
  fs.closeSync(fd);
  if (header.toString('latin1', 0, 2) !== 'BM') throw new Error(`${file}: not a BMP`);
  return [header.readInt32LE(18), Math.abs(header.readInt32LE(22))];
}

// The font files the host build found (data/assets.cmake records them in its cache).
function hostFont(name) {
  const cache = fs.readFileSync(path.join(hostBuild, 'CMakeCache.txt'), 'utf8');
  const match = cache.match(new RegExp(`^${name}:FILEPATH=(.*)$`, 'm'));
  if (!match || !fs.existsSync(match[1])) throw new Error(`${name} not in the host build's cache`);
  return match[1];
}

// Resource id -> description, from the book's picture table
// (number | resourceId | width | height | file | description).
function pictureDescriptions() {
  const descriptions = {};
  const table = path.join(bookDir, 'pictures.txt');
  if (!fs.existsSync(table)) return descriptions;
  for (const line of fs.readFileSync(table, 'utf8').split(/\r?\n/)) {
    if (!line.trim() || line.startsWith('##')) continue;
    const fields = line.split('|').map((f) => f.trim());
    if (fields.length >= 6 && fields[5]) descriptions[fields[1]] = fields.slice(5).join('|');
  }
  return descriptions;
}

// The characters a page can show: the printable bytes of Windows-1252, whose block 0x80-0x9F
// the reader's code-page table maps.
function codePageCharacters() {
  const table = fs.readFileSync(CODE_PAGE_TABLE, 'utf8');
  const block = table.slice(table.indexOf('kCp1252High['));
  const high = [...block.matchAll(/0x([0-9A-Fa-f]{4})/g)].map((m) => `U+${m[1].toUpperCase()}`);
  if (high.length === 0) throw new Error(`${CODE_PAGE_TABLE}: no code points found`);
  return ['U+0020-007E', 'U+00A0-00FF', ...high].join(',');
}

async function pool(tasks) {
  const queue = tasks.slice();
  const worker = async () => {
    while (queue.length) await queue.shift()();
  };
  await Promise.all(Array.from({ length: JOBS }, worker));
}

async function main() {
  const assets = path.join(hostBuild, 'assets');
  for (const dir of ['', 'pictures', 'sounds']) fs.mkdirSync(path.join(out, dir), { recursive: true });

  const wasm = moduleJs.replace(/\.js$/, '.wasm');
  copy(moduleJs, path.join(out, 'quenmoor.js'));
  copy(wasm, path.join(out, path.basename(wasm)));
  for (const file of PAGE_FILES) copy(path.join(here, file), path.join(out, file));
  copy(FONT_LICENCE, path.join(out, 'LICENSE-OpenSans.txt'));

  const manifest = { bitmaps: {}, sounds: {}, fonts: FONTS.map(([, name]) => name) };
  const descriptions = pictureDescriptions();
  const tasks = [];
  // The page fonts cut down to the code page's characters, as WOFF2: a tenth of the size.
  for (const [variable, name] of FONTS) {
    const source = hostFont(variable);
    const target = path.join(out, name);
    if (newer(source, target)) {
      tasks.push(() => run('pyftsubset', [source, `--unicodes=${codePageCharacters()}`, '--flavor=woff2',
                                          "--layout-features=", `--output-file=${target}`]));
    }
  }
  const bitmapDir = path.join(assets, 'bitmaps');
  for (const name of fs.readdirSync(bitmapDir).filter((n) => n.endsWith('.bmp')).sort()) {
    const id = path.basename(name, '.bmp');
    const source = path.join(bitmapDir, name);
    const file = `pictures/${id}.png`;
    manifest.bitmaps[id] = [...bmpSize(source), file, descriptions[id] || ''];
    const target = path.join(out, file);
    if (newer(source, target)) {
      tasks.push(() => run(CONVERT, [source, '-strip', '-define', 'png:compression-level=9',
                                     '-define', 'png:compression-filter=5', target]));
    }
  }
  const soundDir = path.join(assets, 'sounds');
  for (const name of fs.readdirSync(soundDir).filter((n) => n.endsWith('.wav')).sort()) {
    const sound = path.basename(name, '.wav');
    const source = path.join(soundDir, name);
    const file = `sounds/${sound}.ogg`;
    manifest.sounds[sound] = file;
    const target = path.join(out, file);
    if (newer(source, target)) tasks.push(() => run('sox', [source, '-C', '2', target]));
  }
  await pool(tasks);
  fs.writeFileSync(path.join(out, 'assets.json'), JSON.stringify(manifest));
  console.log(`${out}: ${Object.keys(manifest.bitmaps).length} pictures, ` +
              `${Object.keys(manifest.sounds).length} sounds`);
}

main().catch((e) => {
  console.error(`make_site: ${e.message}`);
  process.exit(1);
});
