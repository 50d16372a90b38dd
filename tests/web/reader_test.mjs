// tests/web: the browser reader in headless Chromium, driven over the DevTools protocol.
//   node --experimental-websocket --test tests/web/reader_test.mjs
// Environment: QM_WEB_BUILD (default build-web) holds site/ and site-e2e/ from scripts/build-web,
// QM_WEB_HOST_BUILD (default build-web-host) the terminal reader whose progress file the
// browser's export must equal; QM_UPDATE_BASELINES=1 writes new screenshot baselines, which
// must then be looked at.
//
// The end-to-end test book (tests/win32/book) carries the scenario: paragraph 2 has a picture
// and three choices, 12 leads back to the door, 10 has an edit box that takes "lamp", 11 is
// taller than the window.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { Browser, KEYS, serve } from './cdp.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const webBuild = path.resolve(root, process.env.QM_WEB_BUILD || 'build-web');
const hostBuild = path.resolve(root, process.env.QM_WEB_HOST_BUILD || 'build-web-host');
const baselines = path.join(here, 'baselines');
const fixtures = path.join(root, 'tests', 'fixtures', 'progress');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-test-'));
const UPDATE = process.env.QM_UPDATE_BASELINES === '1';

// Screenshots are compared as the Qt reader's are: a pixel differs when a channel is off by
// more than the tolerance, and only a small share of them may.
const CHANNEL_TOLERANCE = 24;
const MAX_DIFFERENT_SHARE = 0.002;
const RECORD_SIZE = 7968;
const RECORD_HEADER = 32;  // paragraph, sound option, magic: the bytes before the variables
const TITLE_PAGE = 2;      // built-in page ids, as the reader numbers them
const OPENING_MS = 2000;
const PAGE_BUTTON_BASE = 5000;
const SOUND_ON = 2;  // the record's sound option byte

let browser;
let e2e;
let book;

before(async () => {
  for (const site of ['site', 'site-e2e']) {
    assert.ok(fs.existsSync(path.join(webBuild, site, 'index.html')), `${site} missing: run scripts/build-web`);
  }
  e2e = await serve(path.join(webBuild, 'site-e2e'));
  book = await serve(path.join(webBuild, 'site'));
  browser = await Browser.launch();
  await browser.allowDownloads(work);
});

after(async () => {
  await browser?.close();
  e2e?.close();
  book?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// ----- helpers -------------------------------------------------------------------------------

async function idle(tab) {
  await tab.waitFor('window.quenmoor && quenmoor.idle()', 15000, 'the reader to be idle');
}

async function atParagraph(tab, paragraph) {
  await tab.waitFor(`quenmoor.paragraph() === ${paragraph} && quenmoor.specialPage() === 0`, 15000,
                    `paragraph ${paragraph}`);
  await idle(tab);
}

// Does what turns the page (a click, a key) and waits for the new page to be painted.
async function turn(tab, action) {
  const before = await tab.eval('quenmoor.status.pageTurnsMs.length');
  await action();
  await tab.waitFor(`quenmoor.status.pageTurnsMs.length > ${before}`, 5000, 'the page to turn');
  await idle(tab);
}

const pageButton = (caption) => `.control-page[aria-label=${JSON.stringify(caption)}]:not([hidden])`;
const toolbarButton = (name) => `.tool[aria-label=${JSON.stringify(name)}]`;

async function menu(tab, item) {
  await tab.click('#menu-button');
  const index = await tab.eval(`[...document.querySelectorAll('#menu button')].findIndex((b) => b.textContent === ${JSON.stringify(item)})`);
  assert.ok(index >= 0, `menu item ${item}`);
  await tab.click(`#menu button:nth-of-type(${index + 1})`);
}

async function pressKey(tab, name) { await tab.key(...KEYS[name]); }

// Tabs through the page until the element is focused, then presses Enter.
async function chooseByKey(tab, selector) {
  for (let i = 0; i < 20; i++) {
    await pressKey(tab, 'Tab');
    if (await tab.eval(`document.activeElement === document.querySelector(${JSON.stringify(selector)})`)) {
      await pressKey(tab, 'Enter');
      return;
    }
  }
  assert.fail(`Tab never reached ${selector}`);
}

// The command id of the first page button that is in the page area.
async function choiceInView(tab) {
  return tab.waitFor(`(() => {
    const area = document.querySelector('#page').getBoundingClientRect();
    const inView = [...document.querySelectorAll('.control-page:not([hidden])')].find((b) => {
      const r = b.getBoundingClientRect();
      return r.top >= area.top && r.bottom <= area.bottom;
    });
    return inView && Number(inView.dataset.commandId);
  })()`, 3000, 'a choice in view');
}

async function dialogText(tab) {
  return tab.waitFor(`document.querySelector('#message').open && document.querySelector('#message-text').textContent`,
                     5000, 'a message box');
}

async function answerDialog(tab, label) {
  const index = await tab.eval(`[...document.querySelectorAll('#message-buttons button')].findIndex((b) => b.textContent === ${JSON.stringify(label)})`);
  assert.ok(index >= 0, `dialog button ${label}`);
  await tab.click(`#message-buttons button:nth-of-type(${index + 1})`);
  await tab.waitFor(`!document.querySelector('#message').open && !quenmoor.busy()`, 5000, 'the box to close');
}

// The record as Export saves it (a download into the work directory).
async function exportRecord(tab) {
  const file = path.join(work, 'VRL0quenmoor.dat');
  fs.rmSync(file, { force: true });
  await menu(tab, 'Export progress…');
  const until = Date.now() + 10000;
  while (!(fs.existsSync(file) && fs.statSync(file).size === RECORD_SIZE)) {
    assert.ok(Date.now() < until, 'no exported VRL0quenmoor.dat');
    await new Promise((r) => setTimeout(r, 50));
  }
  return fs.readFileSync(file);
}

async function importRecord(tab, file) {
  const { result } = await tab.send('Runtime.evaluate', { expression: `document.querySelector('#import-file')` });
  await tab.send('DOM.enable');
  await tab.send('DOM.setFileInputFiles', { objectId: result.objectId, files: [file] });
}

// PNG pixels through ImageMagick, as raw RGB.
function pixels(file) {
  const size = execFileSync('/usr/bin/identify', ['-format', '%w %h', file], { encoding: 'utf8' }).split(' ').map(Number);
  return { width: size[0], height: size[1], data: execFileSync('/usr/bin/convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 }) };
}

async function compareWithBaseline(tab, name) {
  const actual = path.join(work, `${name}.png`);
  await tab.screenshot(actual);
  const baseline = path.join(baselines, `${name}.png`);
  if (UPDATE) {
    fs.mkdirSync(baselines, { recursive: true });
    fs.copyFileSync(actual, baseline);
    return;
  }
  const kept = path.join(webBuild, `${name}.actual.png`);
  assert.ok(fs.existsSync(baseline), `no baseline ${baseline}`);
  const a = pixels(actual);
  const b = pixels(baseline);
  if (a.width !== b.width || a.height !== b.height) {
    fs.copyFileSync(actual, kept);
    assert.fail(`${name}: size ${a.width}x${a.height}, baseline ${b.width}x${b.height}`);
  }
  let different = 0;
  for (let i = 0; i < a.data.length; i += 3) {
    if (Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]),
                 Math.abs(a.data[i + 2] - b.data[i + 2])) > CHANNEL_TOLERANCE) different++;
  }
  const allowed = Math.floor(MAX_DIFFERENT_SHARE * a.width * a.height);
  if (different > allowed) {
    fs.copyFileSync(actual, kept);
    assert.fail(`${name}: ${different} pixels differ (at most ${allowed} may); see ${kept}`);
  }
}

// The progress file the terminal reader (the same core, headless) leaves after these lines.
function terminalRecord(lines) {
  const dir = fs.mkdtempSync(path.join(work, 'terminal-'));
  execFileSync(path.join(hostBuild, 'platform', 'terminal', 'quenmoor-text'), [], {
    cwd: dir, input: lines.join('\n') + '\n', stdio: ['pipe', 'ignore', 'ignore'], timeout: 20000,
  });
  return fs.readFileSync(path.join(dir, 'VRL0quenmoor.dat'));
}

function firstDifference(a, b) {
  for (let i = 0; i < Math.max(a.length, b.length); i++) if (a[i] !== b[i]) return `offset ${i}: ${a[i]} vs ${b[i]}`;
  return 'none';
}

// ----- the test book: one reading from the opening pages on ----------------------------------
// The tests below run in order in one tab, as one reader reads.
let tab;

test('the opening pages follow each other on the timer, then Next starts the story', async () => {
  tab = await browser.newTab(e2e.url);
  await tab.waitFor('quenmoor.status.paints > 0', 15000, 'the first paint');
  await idle(tab);
  await compareWithBaseline(tab, 'opening');
  const started = Date.now();
  await tab.waitFor(`quenmoor.specialPage() === ${TITLE_PAGE}`, 5000, 'the title page');
  // The book details page is the one with a command button (Instructions).
  await tab.waitFor(`document.querySelector('.control-command:not([hidden])')`, 5000, 'the book details');
  assert.ok(Date.now() - started >= OPENING_MS - 200, 'the opening pages keep the timer');
  await turn(tab, () => tab.click(toolbarButton('Next')));
  await atParagraph(tab, 2);
  await compareWithBaseline(tab, 'story-picture');
  // The page plays its sound: fetched when first played.
  await tab.waitFor(`performance.getEntriesByType('resource').some((e) => e.name.includes('/sounds/'))`, 5000, 'the page\'s sound');
  // The canvas is a picture to a screen reader; the page's text is also in the document.
  const text = await tab.eval(`document.querySelector('#page-text').textContent`);
  assert.match(text, /^The Quay\nGulls wheel over the harbour and the tide is out\.\n/);
  assert.deepEqual(await tab.eval(`[...document.querySelectorAll('.control-page:not([hidden])')].map((b) => b.getAttribute('aria-label'))`),
                   ['Climb the hill', 'Walk the causeway', 'the causeway at low water (a picture button)']);
});

test('a page button chosen by a click and one chosen by the keyboard', async () => {
  await tab.click(pageButton('Walk the causeway'));
  await atParagraph(tab, 12);
  await chooseByKey(tab, pageButton('Try again'));
  await atParagraph(tab, 10);
  const focused = await tab.eval(`document.activeElement.classList.contains('control-edit')`);
  assert.ok(focused, 'the edit box has the focus');
  await compareWithBaseline(tab, 'edit-box');
});

test('a typed answer with Return goes on to the page it opens', async () => {
  await tab.type('lamp');
  await pressKey(tab, 'Enter');
  await atParagraph(tab, 11);
});

test('the long page scrolls by keys, wheel and scroll bar, and back to the top', async () => {
  assert.equal(await tab.eval('quenmoor.scrollPosition()'), 0);
  await pressKey(tab, 'PageDown');
  await tab.waitFor('quenmoor.scrollPosition() > 0', 3000, 'a scroll by Page Down');
  const afterPageDown = await tab.eval('quenmoor.scrollPosition()');
  await tab.wheel('#client', 100);
  await tab.waitFor(`quenmoor.scrollPosition() > ${afterPageDown}`, 3000, 'a scroll by the wheel');
  await pressKey(tab, 'Home');
  await tab.waitFor('quenmoor.scrollPosition() === 0', 3000, 'Home');
  await tab.click('#scroll-down');
  await tab.waitFor('quenmoor.scrollPosition() > 0', 3000, 'the scroll bar arrow');
  await pressKey(tab, 'End');
  const max = await tab.waitFor(`(() => { const p = quenmoor.scrollPosition(); return p > ${afterPageDown} && p; })()`, 3000, 'End');
  await pressKey(tab, 'PageDown');
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(await tab.eval('quenmoor.scrollPosition()'), max, 'the page stops at its end');
  await pressKey(tab, 'Home');
  await tab.waitFor('quenmoor.scrollPosition() === 0', 3000, 'Home');
});

test('the page is laid out again for a narrower viewport, as on a phone', async () => {
  const lines = () => tab.eval(`document.querySelector('#page-text').textContent.split('\\n').length`);
  const wide = await lines();
  await tab.send('Emulation.setDeviceMetricsOverride', { width: 360, height: 640, deviceScaleFactor: 2, mobile: true });
  try {
    await tab.waitFor(`document.querySelector('#page').getBoundingClientRect().width === 360 - 16`, 5000, 'the narrow page');
    await idle(tab);
    assert.ok(await lines() > wide, 'the text wraps into more lines');
    const right = await tab.eval(`Math.max(...[...document.querySelectorAll('.tool')].map((b) => b.getBoundingClientRect().right))`);
    assert.ok(right <= 360 - 16, `the toolbar fits the page (right edge ${right})`);
    assert.equal(await tab.eval(`document.querySelector('#page').width`), 2 * (360 - 16), 'the canvas has the device pixels');
  } finally {
    await tab.send('Emulation.clearDeviceMetricsOverride');
  }
  await tab.waitFor(`document.querySelector('#page').getBoundingClientRect().width > 360`, 5000, 'the wide page again');
  await idle(tab);
});

test('the information page from the menu, and Return back to the story', async () => {
  await turn(tab, () => menu(tab, 'Information'));
  await tab.click(toolbarButton('Return'));
  await atParagraph(tab, 11);
});

test('the record is stored after a story move and when the page is hidden, only when it changed', async () => {
  await tab.eval(`window.realSetItem = Storage.prototype.setItem; window.stores = 0;
    Storage.prototype.setItem = function (...args) { window.stores++; return window.realSetItem.apply(this, args); }`);
  const hide = () => tab.eval(`Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange')); delete document.visibilityState;`);
  try {
    // The page hidden on a side page and after the move back: the record is what the last
    // save stored (the move itself may store, as the stair's script counts coins each time).
    await turn(tab, () => menu(tab, 'Information'));
    await hide();
    assert.equal(await tab.eval('window.stores'), 0, 'nothing stored on the side page');
    await tab.click(toolbarButton('Return'));
    await atParagraph(tab, 11);
    await tab.eval('window.stores = 0');
    await hide();
    assert.equal(await tab.eval('window.stores'), 0, 'nothing stored after the move\'s own save');
    // The sound option changed and the story page shown again: stored once, at the move.
    for (const sound of [0, 1]) {
      await turn(tab, () => menu(tab, 'Sounds'));
      await tab.click('.control-check:not([hidden]) input');
      await turn(tab, () => tab.click('.control-command:not([hidden])'));
      assert.equal(await tab.eval('window.stores'), 1, `sound ${sound} stored at the move`);
      assert.equal(await tab.eval(`atob(localStorage.getItem('VRL0quenmoor.dat')).charCodeAt(${SOUND_ON})`), sound);
      await hide();
      assert.equal(await tab.eval('window.stores'), 1, 'not stored again when hidden');
      await tab.eval('window.stores = 0');
    }
  } finally {
    await tab.eval('Storage.prototype.setItem = window.realSetItem');
  }
});

test('the Sound check box decides the sound option the record keeps', async () => {
  await turn(tab, () => menu(tab, 'Sounds'));
  assert.equal(await tab.eval(`document.querySelector('.control-check:not([hidden]) input').checked`), true, 'sounds start on');
  await tab.click('.control-check:not([hidden]) input');
  await turn(tab, () => tab.click('.control-command:not([hidden])'));  // Ok
  await atParagraph(tab, 11);
  assert.equal((await exportRecord(tab))[SOUND_ON], 0, 'sound off in the record');
  await turn(tab, () => menu(tab, 'Sounds'));
  assert.equal(await tab.eval(`document.querySelector('.control-check:not([hidden]) input').checked`), false, 'the box shows the option');
  await tab.click('.control-check:not([hidden]) input');
  await turn(tab, () => tab.click('.control-command:not([hidden])'));
  assert.equal((await exportRecord(tab))[SOUND_ON], 1, 'sound on again');
});

test('storage that refuses the record is reported once, Export still has it, and saves it again', async () => {
  await tab.eval(`window.realSetItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); }`);
  try {
    // Each Ok changes the record's sound option, so each would store.
    await menu(tab, 'Sounds');
    await tab.click('.control-check:not([hidden]) input');
    await tab.click('.control-command:not([hidden])');
    assert.match(await dialogText(tab), /could not be saved/);
    await answerDialog(tab, 'OK');
    await atParagraph(tab, 11);
    // The storage still holds sound on; the place reached (sound off) is what Export saves.
    assert.equal((await exportRecord(tab))[SOUND_ON], 0, 'the export is the record the storage refused');
    assert.equal(await tab.eval(`document.querySelector('#message').open`), false, 'no box for the export');
    await turn(tab, () => menu(tab, 'Sounds'));
    await tab.click('.control-check:not([hidden]) input');
    await turn(tab, () => tab.click('.control-command:not([hidden])'));
    await new Promise((r) => setTimeout(r, 200));
    assert.equal(await tab.eval(`document.querySelector('#message').open`), false, 'no second box');
  } finally {
    await tab.eval('Storage.prototype.setItem = window.realSetItem');
  }
  const record = await exportRecord(tab);
  assert.equal(record[SOUND_ON], 1, 'the record as it is now');
  assert.equal(await tab.eval(`localStorage.getItem('VRL0quenmoor.dat') !== null`), true);
});

test('a question is answered in a modal dialog while the reader waits for it', async () => {
  await menu(tab, 'Start at the Beginning');
  assert.match(await dialogText(tab), /start again/);
  assert.equal(await tab.eval('quenmoor.busy()'), true, 'the reader waits inside the question');
  await answerDialog(tab, 'No');
  assert.equal(await tab.eval('quenmoor.paragraph()'), 11, 'No keeps the place');
});

test('a reload resumes where the reader was', async () => {
  await tab.reload();
  await atParagraph(tab, 11);
  assert.equal(await tab.eval('quenmoor.status.messages.length'), 0, 'no message on the way');
});

test('a second tab says the book is open and can take it over', async () => {
  const second = await browser.newTab(e2e.url);
  await second.waitFor(`!document.querySelector('#elsewhere').hidden`, 10000, 'the notice of the second tab');
  assert.equal(await second.eval('quenmoor.started()'), false, 'the second tab does not read meanwhile');
  await second.click('#take-over');
  await tab.waitFor(`quenmoor.closed() && !document.querySelector('#ended').hidden`, 10000, 'the first tab to let go');
  assert.match(await tab.eval(`document.querySelector('#ended-text').textContent`), /another tab/);
  await atParagraph(second, 11);
  await second.close();
  // The lock goes with the closed tab, a moment later.
  await tab.waitFor('navigator.locks.query().then((s) => s.held.length === 0)', 5000, 'the lock to be free');
});

test('Exit from the menu ends the reader with the place kept', async () => {
  await tab.reload();
  await atParagraph(tab, 11);
  await menu(tab, 'Exit');
  await tab.waitFor(`quenmoor.closed() && !document.querySelector('#ended').hidden`, 5000, 'the ended notice');
  await tab.click('#ended-button');
  await tab.waitFor('quenmoor.started()', 10000, 'the reader again');
  await atParagraph(tab, 11);
  await tab.close();
});

// ----- the book: the record is the desktop readers' -------------------------------------------

test('the exported record equals the one the headless core writes for the same moves', async () => {
  const reading = await browser.newTab(book.url);
  await reading.waitFor(`document.querySelector('.control-command:not([hidden])')`, 10000, 'the book details');
  await turn(reading, () => reading.click(toolbarButton('Next')));
  await atParagraph(reading, 2);
  // The choices are below a long page: End brings them into view. The terminal reader numbers
  // a page's choices in page order, as the buttons' ids do.
  const lines = ['n'];
  await pressKey(reading, 'End');
  let choice = await choiceInView(reading);
  lines.push(String(choice - PAGE_BUTTON_BASE + 1));
  await turn(reading, () => reading.click(`[data-command-id="${choice}"]`));
  const first = await reading.eval('quenmoor.paragraph()');
  assert.notEqual(first, 2, 'the first choice turned the page');
  await pressKey(reading, 'End');
  choice = await choiceInView(reading);
  lines.push(String(choice - PAGE_BUTTON_BASE + 1));
  await turn(reading, () => chooseByKey(reading, `[data-command-id="${choice}"]`));
  const second = await reading.eval('quenmoor.paragraph()');
  const exported = await exportRecord(reading);
  const expected = terminalRecord(lines);
  assert.equal(exported.readUInt16LE(0), second, 'the record holds the page reached');
  assert.ok(exported.equals(expected), `the bytes differ from the terminal reader's, first at ${firstDifference(exported, expected)}`);
  await reading.close();
});

test('a record made by the Qt reader imports and resumes, and a foreign file is refused', async () => {
  const reading = await browser.newTab(book.url);
  await reading.waitFor('quenmoor.started()', 10000, 'the reader');
  // A file of another size, and one of the right size without the record's magic number.
  for (const [bytes, refusal] of [[Buffer.alloc(100, 7), /not a progress file of this book \(it has 100 bytes\)/],
                                  [Buffer.alloc(RECORD_SIZE), /not a progress file of this book\.$/]]) {
    const foreign = path.join(work, 'foreign.dat');
    fs.writeFileSync(foreign, bytes);
    await importRecord(reading, foreign);
    assert.match(await dialogText(reading), refusal);
    await answerDialog(reading, 'OK');
  }

  const qtRecord = fs.readFileSync(path.join(fixtures, 'saved-by-qt.dat'));
  await importRecord(reading, path.join(fixtures, 'saved-by-qt.dat'));
  assert.match(await dialogText(reading), /Go on from/);
  const loaded = reading.waitForEvent('Page.loadEventFired');
  await answerDialog(reading, 'Yes').catch(() => {});  // the page reloads at once
  await loaded;
  await atParagraph(reading, qtRecord.readUInt16LE(0));
  const exported = await exportRecord(reading);
  assert.ok(exported.subarray(0, RECORD_HEADER).equals(qtRecord.subarray(0, RECORD_HEADER)),
            `the Qt reader's paragraph and options are kept (${firstDifference(exported, qtRecord)})`);
  await reading.close();
});
