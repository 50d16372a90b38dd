// tests/web: a small driver of headless Chromium over the DevTools protocol: it starts the
// browser with a fresh profile, opens tabs, evaluates script, clicks and types as input
// events, takes screenshots, and serves a directory over HTTP on the loopback interface.
// Talks to the browser through Node's own WebSocket where it has one (Node 22, or Node 20 with
// --experimental-websocket) and otherwise through Debian's node-ws, as on Debian 12's Node 18.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.json': 'application/json', '.wasm': 'application/wasm',
  '.png': 'image/png', '.ogg': 'audio/ogg', '.woff2': 'font/woff2', '.txt': 'text/plain',
};

// Serves dir on 127.0.0.1 (a free port); counts the bytes of every response it sends.
export async function serve(dir) {
  const sent = { bytes: 0, files: [] };
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const file = path.join(dir, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ''));
    const target = file.endsWith(path.sep) ? path.join(file, 'index.html') : file;
    fs.readFile(target, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(target)] || 'application/octet-stream',
                                'Cache-Control': 'no-cache' });
      response.end(data);
      sent.bytes += data.length;
      sent.files.push(url.pathname);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const close = () => {
    server.closeAllConnections();
    server.close();
  };
  return { url: `http://127.0.0.1:${server.address().port}/`, sent, close };
}

// The browser: Debian's chromium on PATH unless CHROMIUM names another.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  throw new Error('chromium not found (scripts/install-deps test installs it)');
}

function webSocketClass() {
  if (typeof globalThis.WebSocket === 'function') return globalThis.WebSocket;
  try {
    return createRequire(import.meta.url)('ws');
  } catch {
    throw new Error('Node has no WebSocket and the ws module is missing (scripts/install-deps test installs node-ws)');
  }
}

export class Browser {
  static async launch({ width = 640, height = 860 } = {}) {
    const Socket = webSocketClass();  // before the browser starts, so that none is left behind
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-chromium-'));
    const args = [
      '--headless=new', '--remote-debugging-port=0', `--user-data-dir=${profile}`,
      `--window-size=${width},${height}`, '--disable-gpu', '--disable-quic', '--no-first-run',
      '--no-default-browser-check', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--disable-extensions', '--mute-audio', '--hide-scrollbars',
      '--force-device-scale-factor=1', '--font-render-hinting=none',
      '--autoplay-policy=no-user-gesture-required', 'about:blank',
    ];
    // Chromium's sandbox cannot start as root; users of the reader are not root.
    if (process.getuid?.() === 0) args.unshift('--no-sandbox');
    const child = spawn(chromiumPath(), args, { stdio: ['ignore', 'ignore', 'pipe'] });
    const endpoint = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error('chromium did not start: ' + text)), 30000);
      child.stderr.on('data', (chunk) => {
        text += chunk;
        const match = text.match(/DevTools listening on (ws:\/\/\S+)/);
        if (match) {
          clearTimeout(timer);
          resolve(match[1]);
        }
      });
      child.on('exit', (code) => reject(new Error(`chromium exited with ${code}: ${text}`)));
    });
    const browser = new Browser(child, profile, new Socket(endpoint));
    await new Promise((resolve, reject) => {
      browser.socket.onopen = resolve;
      browser.socket.onerror = reject;
    });
    return browser;
  }

  constructor(child, profile, socket) {
    this.child = child;
    this.profile = profile;
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.id && this.pending.has(message.id)) {
        const { resolve, reject } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) reject(new Error(message.error.message));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of this.listeners) listener(message);
      }
    };
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    this.socket.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  async newTab(url) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const tab = new Tab(this, targetId, sessionId);
    await tab.send('Page.enable');
    await tab.send('Runtime.enable');
    if (url) await tab.navigate(url);
    return tab;
  }

  async allowDownloads(dir) {
    await this.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]);
    } catch { /* already gone */ }
    const exited = new Promise((resolve) => {
      if (this.child.exitCode !== null || this.child.signalCode !== null) resolve();
      else this.child.once('exit', resolve);
      setTimeout(resolve, 5000).unref();
    });
    this.socket.close();
    this.child.kill('SIGKILL');
    await exited;
    try {
      fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    } catch (error) {
      // A browser process still writing its profile must not fail the tests that ran.
      console.warn(`left ${this.profile}: ${error.message}`);
    }
  }
}

export class Tab {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.console = [];
    browser.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.exceptionThrown') this.console.push('exception: ' + m.params.exceptionDetails.text + ' ' + (m.params.exceptionDetails.exception?.description || ''));
      if (m.method === 'Runtime.consoleAPICalled') this.console.push(m.params.args.map((a) => a.value).join(' '));
    });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  waitForEvent(method, timeoutMs = 30000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${method} in ${timeoutMs} ms`)), timeoutMs);
      const listener = (m) => {
        if (m.sessionId === this.sessionId && m.method === method) {
          clearTimeout(timer);
          this.browser.listeners.splice(this.browser.listeners.indexOf(listener), 1);
          resolve(m.params);
        }
      };
      this.browser.listeners.push(listener);
    });
  }

  async navigate(url) {
    const loaded = this.waitForEvent('Page.loadEventFired');
    await this.send('Page.navigate', { url });
    await loaded;
  }

  async reload() {
    const loaded = this.waitForEvent('Page.loadEventFired');
    await this.send('Page.reload');
    await loaded;
  }

  // The value of a script expression (awaited when it is a promise).
  async eval(expression) {
    const result = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) {
      throw new Error(`${expression}: ${result.exceptionDetails.exception?.description || result.exceptionDetails.text}`);
    }
    return result.result.value;
  }

  // Polls the expression until it is truthy; returns its value.
  async waitFor(expression, timeoutMs = 15000, what = expression) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.eval(expression).catch(() => undefined);
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  // The centre of the first element the selector matches (it must be shown).
  async centre(selector) {
    const box = await this.eval(`(() => { const e = document.querySelector(${JSON.stringify(selector)});
      if (!e || e.hidden || !e.getClientRects().length) return null;
      const r = e.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
    if (!box) throw new Error(`no shown element ${selector}`);
    return box;
  }

  async clickAt({ x, y }) {
    for (const type of ['mousePressed', 'mouseReleased']) {
      await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
    }
  }

  async click(selector) { await this.clickAt(await this.centre(selector)); }

  async key(key, code = key, keyCode = 0) {
    const text = key === 'Enter' ? '\r' : undefined;
    await this.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, windowsVirtualKeyCode: keyCode, text });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode });
  }

  async type(text) { await this.send('Input.insertText', { text }); }

  async wheel(selector, deltaY) {
    const { x, y } = await this.centre(selector);
    await this.send('Input.dispatchMouseEvent', { type: 'mouseWheel', x, y, deltaX: 0, deltaY });
  }

  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }

  async close() { await this.browser.send('Target.closeTarget', { targetId: this.targetId }); }
}

export const KEYS = {
  Tab: ['Tab', 'Tab', 9], Enter: ['Enter', 'Enter', 13], PageDown: ['PageDown', 'PageDown', 34],
  PageUp: ['PageUp', 'PageUp', 33], End: ['End', 'End', 35], Home: ['Home', 'Home', 36],
  ArrowDown: ['ArrowDown', 'ArrowDown', 40], ArrowUp: ['ArrowUp', 'ArrowUp', 38],
};
