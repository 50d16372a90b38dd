// tests/web: figures of the browser reader in headless Chromium (not a test; it prints them).
//   node --experimental-websocket tests/web/measure.mjs [SITE] [--turn SOURCE TARGET] [--runs N]
// - first visit: the bytes the server sent until the opening page stood complete (pictures
//   included), and what they come to gzip-compressed, as most web servers send them;
// - start to first paint: from the start of the navigation to the first page drawn, each run
//   on a fresh origin (an empty cache and storage), median of the runs;
// - page turn: from the click on a page button to the new page drawn, median of 50, for the
//   button on page SOURCE that leads to page TARGET (qt_page_turn_timing names the pair that
//   leads to the longest page; that is what it times in the Qt reader).
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

import { Browser, serve } from './cdp.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, count = 1) => {
  const i = args.indexOf(name);
  if (i < 0) return null;
  const values = args.splice(i, count + 1).slice(1);
  return count === 1 ? values[0] : values;
};
const turnPair = option('--turn', 2);
const runs = Number(option('--runs') || 10);
const site = path.resolve(args[0] || path.join(here, '..', '..', 'build-web', 'site'));
const SAMPLES = 50;
const WARM_UP = 3;

const median = (values) => {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
};

async function opened(browser, url) {
  const tab = await browser.newTab();
  await tab.send('Network.enable');
  await tab.send('Network.setCacheDisabled', { cacheDisabled: true });
  await tab.navigate(url);
  await tab.waitFor('window.quenmoor && quenmoor.status.paints > 0 && quenmoor.idle()', 20000, 'the first page');
  return tab;
}

async function firstVisit(browser) {
  const server = await serve(site);
  const tab = await opened(browser, server.url);
  let gzip = 0;
  for (const file of server.sent.files) {
    gzip += zlib.gzipSync(fs.readFileSync(path.join(site, file === '/' ? 'index.html' : file)), { level: 9 }).length;
  }
  console.log(`first visit: ${server.sent.files.length} files, ${(server.sent.bytes / 1024).toFixed(0)} KiB sent, ` +
              `${(gzip / 1024).toFixed(0)} KiB gzip-compressed`);
  console.log(`  ${server.sent.files.join(' ')}`);
  await tab.close();
  server.close();
}

async function firstPaint(browser) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const server = await serve(site);  // a new port is a new origin: nothing stored, nothing cached
    const tab = await opened(browser, server.url);
    times.push(await tab.eval('quenmoor.status.firstPaintMs'));
    await tab.close();
    server.close();
  }
  console.log(`start to first paint (navigation start to the first page drawn), ${runs} runs: ` +
              `median ${median(times).toFixed(1)} ms, min ${Math.min(...times).toFixed(1)}, max ${Math.max(...times).toFixed(1)}`);
}

async function pageTurn(browser, source, target) {
  const server = await serve(site);
  const tab = await opened(browser, server.url);
  // Past the opening pages (the details page has the one command button), the timer is done.
  await tab.waitFor(`document.querySelector('.control-command:not([hidden])')`, 10000, 'the opening pages');
  const show = async (paragraph) => {
    await tab.eval(`quenmoor.goTo(${paragraph})`);
    await tab.waitFor(`quenmoor.paragraph() === ${paragraph} && quenmoor.idle()`, 5000, `page ${paragraph}`);
  };
  // The button of SOURCE that leads to TARGET, found by trying each.
  await show(source);
  const ids = await tab.eval(`[...document.querySelectorAll('.control-page')].map((b) => b.dataset.commandId)`);
  let button = null;
  for (const id of ids) {
    await show(source);
    await tab.eval(`document.querySelector('[data-command-id="${id}"]').click()`);
    if (await tab.eval('quenmoor.paragraph()') === target) { button = id; break; }
  }
  if (!button) throw new Error(`no button of page ${source} leads to ${target}`);
  const samples = [];
  for (let i = 0; i < SAMPLES + WARM_UP; i++) {
    await show(source);
    const before = await tab.eval('quenmoor.status.pageTurnsMs.length');
    // A click event on the button itself, below the fold or not, as the Qt timing clicks the
    // widget; the time runs from its handler to the new page drawn.
    await tab.eval(`document.querySelector('[data-command-id="${button}"]').click()`);
    await tab.waitFor(`quenmoor.status.pageTurnsMs.length > ${before} && quenmoor.paragraph() === ${target}`, 5000, 'the turn');
    if (i >= WARM_UP) samples.push(await tab.eval('quenmoor.status.pageTurnsMs.at(-1)'));
  }
  console.log(`page turn, button on page ${source} to page ${target}, ${samples.length} samples: ` +
              `median ${median(samples).toFixed(2)} ms, min ${Math.min(...samples).toFixed(2)}, max ${Math.max(...samples).toFixed(2)}`);
  await tab.close();
  server.close();
}

const browser = await Browser.launch();
try {
  console.log(`site ${site}, ${(await browser.send('Browser.getVersion')).product}`);
  await firstVisit(browser);
  await firstPaint(browser);
  if (turnPair) await pageTurn(browser, Number(turnPair[0]), Number(turnPair[1]));
} finally {
  await browser.close();
}
