// platform/web: the page side of the browser reader. It makes the window (menu bar, page canvas,
// scroll bar, toolbar), the page controls as HTML elements, message boxes as modal dialogs,
// sounds through Web Audio and the progress record in localStorage, and hands every event to
// the module (web_main.cpp). One tab of a browser profile reads at a time (a Web Lock); another
// tab offers to take the book over.
'use strict';

(function () {
  const LOCK_NAME = 'VRL0quenmoor';
  const CHANNEL_NAME = 'VRL0quenmoor';
  const FONT_FAMILY = 'Quenmoor Open Sans';
  const FONT_WEIGHTS = [300, 700];  // PageFont::Normal, PageFont::Bold
  const WINDOW_FONT = { weight: 700, pixels: 11 };  // the window's own font, as on the desktop
  const SUBPIXELS = 64;
  const MENU_BAR_HEIGHT = 28;
  const SCROLL_BAR_WIDTH = 16;
  const PAGE_COLOUR = '#ffffff';
  const INK_COLOUR = '#000000';
  const WHEEL_LINES_PER_NOTCH = 3;
  const WHEEL_NOTCH = 100;  // pixels of a wheel's deltaY per notch
  // DrawText flags and control kinds, as platform.h numbers them.
  const DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_SINGLELINE = 0x20;
  const KIND_EDIT = 0, KIND_PAGE_BUTTON = 1, KIND_COMMAND = 2, KIND_CHECK = 3;
  // Scroll requests and virtual keys, as platform.h numbers them.
  const SB = { lineUp: 0, lineDown: 1, pageUp: 2, pageDown: 3, thumbTrack: 5, endScroll: 8 };
  const WINDOW_KEYS = { PageUp: 0x21, PageDown: 0x22, End: 0x23, Home: 0x24, ArrowUp: 0x26,
                        ArrowDown: 0x28 };
  const EDIT_KEYS = { Tab: 0x09, Enter: 0x0D, ArrowUp: 0x26, ArrowDown: 0x28 };

  const $ = (id) => document.getElementById(id);
  const dpr = () => window.devicePixelRatio || 1;

  // ----- state -----------------------------------------------------------------------------
  let M = null;             // the module, once its runtime is up
  let started = false;      // qm_start has run
  let closed = false;       // the reader ended (Menu > Exit, another tab took over)
  let suspended = false;    // a message box is open: the module waits for its answer
  let replacing = false;    // an imported record replaces the stored one: nothing is saved
  let manifest = null;      // bitmaps { id: [w, h, file] }, sounds { NAME: file }
  const fonts = [];         // per page font: { css, ascent, height }
  let windowFont = null;
  const images = new Map(); // resource id -> HTMLImageElement
  const controls = new Map();
  const toolbar = [];
  const buttonsToDraw = new Set();
  let repaintWanted = false;
  let timer = 0;
  let scrollBar = { max: 0, page: 0, pos: 0 };
  let target = null;        // the 2D context being drawn on
  let storageKey = null;    // the progress file's name, from the module
  let inputAt = -1;         // performance.now() of the input that turns the page
  const status = { firstPaintMs: -1, pageTurnsMs: [], paints: 0, messages: [], loading: 0 };

  // ----- calls into the module ---------------------------------------------------------------
  // Every event reaches the module through here. While a message box is open the module is
  // suspended inside the event that opened it; nothing else may run in it then: input is
  // dropped (the dialog is modal anyway) and the timer comes again.
  function enter(call) {
    if (!started || suspended || closed) return 0;
    const result = call();
    if (M.asyncifySuspended()) {
      suspended = true;
      M.asyncifyDone().then(() => {
        suspended = false;
        afterEvent();
      });
      return 1;
    }
    afterEvent();
    return result;
  }

  function afterEvent() {
    if (closed || suspended) return;
    if (repaintWanted) {
      repaintWanted = false;
      enter(() => M._qm_paint());
    }
    for (const handle of buttonsToDraw) {
      buttonsToDraw.delete(handle);
      const c = controls.get(handle);
      if (c && c.visible) {
        const inset = c.bordered ? 2 : 0;
        enter(() => M._qm_draw_button(handle, c.width - inset, c.height - inset));
      }
    }
  }

  function markInput() { inputAt = performance.now(); }

  // ----- the window ------------------------------------------------------------------------
  const clientWidth = () => Math.max(1, window.innerWidth - SCROLL_BAR_WIDTH);
  const clientHeight = () => Math.max(1, window.innerHeight - MENU_BAR_HEIGHT);

  function sizeCanvas() {
    const canvas = $('page');
    const w = clientWidth(), h = clientHeight();
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.width = Math.round(w * dpr());
    canvas.height = Math.round(h * dpr());
  }

  function createWindow(caption) {
    document.title = caption;
    $('caption').textContent = caption;
    sizeCanvas();
  }

  function addMenuItem(text, id) {
    const item = document.createElement('button');
    item.type = 'button';
    item.setAttribute('role', 'menuitem');
    item.textContent = text;
    item.addEventListener('click', () => {
      closeMenu();
      markInput();
      enter(() => M._qm_command(id));
    });
    $('menu').insertBefore(item, $('menu-separator'));
  }

  function openMenu() {
    $('menu').hidden = false;
    $('menu-button').setAttribute('aria-expanded', 'true');
    $('menu').querySelector('button').focus();
  }

  function closeMenu() {
    if ($('menu').hidden) return;
    $('menu').hidden = true;
    $('menu-button').setAttribute('aria-expanded', 'false');
  }

  function postClose() {
    setTimeout(() => {
      enter(() => M._qm_close());
      endReader('The book is closed. Your place in it is kept.');
    }, 0);
  }

  // The reader in this tab has ended; the page says why and offers to open the book again.
  function endReader(text) {
    closed = true;
    stopTimer();
    stopSound();
    $('ended-text').textContent = text;
    $('ended').hidden = false;
    $('app').inert = true;
  }

  function postScroll(request) {
    setTimeout(() => enter(() => M._qm_scroll(request, scrollBar.pos)), 0);
  }

  function startTimer(ms) {
    stopTimer();
    timer = setInterval(() => enter(() => M._qm_timer()), ms);
  }

  function stopTimer() {
    if (timer) clearInterval(timer);
    timer = 0;
  }

  // ----- message boxes -------------------------------------------------------------------------
  function message(text, caption, yesNo) {
    status.messages.push({ text, caption, yesNo });
    const dialog = $('message');
    $('message-caption').textContent = caption || 'Error';
    $('message-text').textContent = text;
    const buttons = $('message-buttons');
    buttons.replaceChildren();
    return new Promise((resolve) => {
      const add = (label, answer) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.textContent = label;
        b.addEventListener('click', () => {
          dialog.close();
          resolve(answer);
        });
        buttons.appendChild(b);
        return b;
      };
      let first;
      if (yesNo) {
        first = add('Yes', true);
        add('No', false);
      } else {
        first = add('OK', true);
      }
      // Escape answers as the last button does (No, or OK).
      dialog.oncancel = (e) => {
        e.preventDefault();
        dialog.close();
        resolve(!yesNo);
      };
      dialog.showModal();
      first.focus();
    });
  }

  // ----- fonts and drawing ---------------------------------------------------------------------
  function fontCss(weight, pixels) { return `${weight} ${pixels}px "${FONT_FAMILY}"`; }

  function measuringContext(css) {
    const ctx = $('measure').getContext('2d');
    ctx.font = css;
    ctx.fontKerning = 'none';
    return ctx;
  }

  function pageFont(index, pixels, characters) {
    const css = fontCss(FONT_WEIGHTS[index], pixels);
    const ctx = measuringContext(css);
    const advances = new Int32Array(256);
    Array.from(characters).forEach((c, i) => {
      if (i < 256) advances[i] = Math.round(ctx.measureText(c).width * SUBPIXELS);
    });
    const m = ctx.measureText('Hg');
    const ascent = Math.round(m.fontBoundingBoxAscent);
    const height = ascent + Math.round(m.fontBoundingBoxDescent);
    fonts[index] = { css, ascent, height };
    return { advances, height };
  }

  function defaultFont() {
    if (!windowFont) {
      const ctx = measuringContext(fontCss(WINDOW_FONT.weight, WINDOW_FONT.pixels));
      const m = ctx.measureText('x');
      // The average of the small letters, as a desktop font's average character width is.
      const letters = 'abcdefghijklmnopqrstuvwxyz';
      windowFont = {
        height: Math.round(m.fontBoundingBoxAscent) + Math.round(m.fontBoundingBoxDescent),
        averageWidth: Math.round(ctx.measureText(letters).width / letters.length),
      };
    }
    return windowFont;
  }

  // The text drawn on the page, in drawing order, for screen readers (the canvas is a picture
  // to them): one line per row of text.
  let pageLines = [];
  let lastTextTop = null;

  function beginPage() {
    pageLines = [];
    lastTextTop = null;
    target = $('page').getContext('2d');
    target.setTransform(dpr(), 0, 0, dpr(), 0, 0);
    target.fillStyle = PAGE_COLOUR;
    target.fillRect(0, 0, clientWidth(), clientHeight());
  }

  function endPage() {
    target = null;
    $('page-text').textContent = pageLines.join('\n');
    status.paints++;
    const now = performance.now();
    if (status.firstPaintMs < 0) status.firstPaintMs = now;
    if (inputAt >= 0) {
      status.pageTurnsMs.push(now - inputAt);
      inputAt = -1;
    }
  }

  function beginButton(handle, width, height) {
    const c = controls.get(handle);
    if (!c) return;
    const canvas = c.canvas;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.width = Math.max(1, Math.round(width * dpr()));
    canvas.height = Math.max(1, Math.round(height * dpr()));
    target = canvas.getContext('2d');
    target.setTransform(dpr(), 0, 0, dpr(), 0, 0);
    target.fillStyle = c.bordered ? getComputedStyle(c.element).backgroundColor : PAGE_COLOUR;
    target.fillRect(0, 0, width, height);
  }

  function endButton() { target = null; }

  function text(font, str, l, t, r, b, flags) {
    const f = fonts[font];
    if (!target || !f) return;
    if (target.canvas === $('page')) {
      if (t === lastTextTop && pageLines.length) pageLines[pageLines.length - 1] += str;
      else pageLines.push(str);
      lastTextTop = t;
    }
    const ctx = target;
    ctx.save();
    ctx.beginPath();
    ctx.rect(l, t, r - l, b - t);
    ctx.clip();
    ctx.font = f.css;
    ctx.fontKerning = 'none';
    ctx.fillStyle = INK_COLOUR;
    ctx.textBaseline = 'alphabetic';
    const width = ctx.measureText(str).width;
    let x = l;
    if (flags & DT_CENTER) x = l + (r - l - width) / 2;
    else if (flags & DT_RIGHT) x = r - width;
    let y = t;
    if ((flags & DT_SINGLELINE) && (flags & DT_VCENTER)) y = t + Math.floor((b - t - f.height) / 2);
    ctx.fillText(str, x, y + f.ascent);
    ctx.restore();
  }

  function invert(l, t, r, b) {
    if (!target) return;
    target.save();
    target.globalCompositeOperation = 'difference';
    target.fillStyle = '#ffffff';
    target.fillRect(l, t, r - l, b - t);
    target.restore();
  }

  function bitmapSize(id) {
    const entry = manifest.bitmaps[id];
    return entry ? [entry[0], entry[1]] : null;
  }

  // Pictures load when first drawn; the page and its picture buttons are drawn again when
  // one arrives.
  function image(id) {
    let img = images.get(id);
    if (img) return img;
    const entry = manifest.bitmaps[id];
    if (!entry) return null;
    img = new Image();
    img.decoding = 'async';
    status.loading++;
    img.onerror = () => { status.loading--; };
    img.onload = () => {
      status.loading--;
      repaintWanted = true;
      for (const [handle, c] of controls) if (c.bitmap === id) buttonsToDraw.add(handle);
      setTimeout(afterEvent, 0);
    };
    img.src = entry[2];
    images.set(id, img);
    return img;
  }

  function bitmap(id, x, y) {
    const img = image(id);
    if (target && img && img.complete && img.naturalWidth > 0) target.drawImage(img, x, y);
  }

  // ----- page controls -------------------------------------------------------------------------
  function place(c, l, t, r, b) {
    c.left = l; c.top = t; c.width = r - l; c.height = b - t;
    const s = c.element.style;
    s.left = l + 'px';
    s.top = t + 'px';
    s.width = c.width + 'px';
    s.height = c.height + 'px';
    if (c.kind === KIND_EDIT) s.fontSize = Math.max(10, Math.min(16, c.height - 6)) + 'px';
  }

  function createControl(handle, kind, id, caption, l, t, r, b, maxChars, bitmapId) {
    let element;
    const bordered = bitmapId === 0;
    const c = { kind, id, bordered, bitmap: bitmapId, visible: false, canvas: null, input: null };
    if (kind === KIND_EDIT) {
      element = document.createElement('input');
      element.type = 'text';
      element.autocomplete = 'off';
      element.spellcheck = false;
      element.setAttribute('autocapitalize', 'off');
      element.setAttribute('aria-label', 'Your answer');
      if (maxChars > 0) element.maxLength = maxChars;
      element.addEventListener('keydown', (e) => {
        const vk = EDIT_KEYS[e.key];
        if (vk === undefined || e.isComposing) return;
        if (vk === EDIT_KEYS.Tab || vk === EDIT_KEYS.Enter) markInput();
        if (enter(() => M._qm_edit_key(handle, vk))) e.preventDefault();
        e.stopPropagation();
      });
      c.input = element;
    } else if (kind === KIND_CHECK) {
      element = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.addEventListener('click', () => enter(() => M._qm_control_clicked(handle)));
      const span = document.createElement('span');
      span.textContent = caption;
      element.append(box, span);
      c.input = box;
    } else {
      element = document.createElement('button');
      element.type = 'button';
      if (kind === KIND_PAGE_BUTTON) {
        c.canvas = document.createElement('canvas');
        c.canvas.setAttribute('aria-hidden', 'true');
        element.appendChild(c.canvas);
        const picture = manifest.bitmaps[bitmapId];
        element.setAttribute('aria-label', caption || (picture && picture[3]) || 'Picture');
      } else {
        element.textContent = caption;
      }
      element.addEventListener('click', () => {
        markInput();
        enter(() => M._qm_control_clicked(handle));
      });
    }
    element.className = ['control', 'control-' + ['edit', 'page', 'command', 'check'][kind],
                         bordered ? 'bordered' : 'plain'].join(' ');
    element.dataset.commandId = id;
    element.hidden = true;
    c.element = element;
    place(c, l, t, r, b);
    controls.set(handle, c);
    // Before the toolbar, so that Tab reaches the page's controls first.
    $('client').insertBefore(element, toolbar[0] ? toolbar[0].button : null);
  }

  function destroyControl(handle) {
    const c = controls.get(handle);
    if (!c) return;
    controls.delete(handle);
    buttonsToDraw.delete(handle);
    const hadFocus = c.element.contains(document.activeElement);
    c.element.hidden = true;
    // The call may come from inside this element's own click or key handler.
    setTimeout(() => c.element.remove(), 0);
    if (hadFocus) $('client').focus({ preventScroll: true });
  }

  function moveControl(handle, l, t, r, b) {
    const c = controls.get(handle);
    if (!c) return;
    const resized = c.width !== r - l || c.height !== b - t;
    place(c, l, t, r, b);
    if (resized && c.kind === KIND_PAGE_BUTTON) buttonsToDraw.add(handle);
  }

  function showControl(handle, visible) {
    const c = controls.get(handle);
    if (!c) return;
    if (visible && !c.visible && c.kind === KIND_PAGE_BUTTON) buttonsToDraw.add(handle);
    c.visible = visible;
    c.element.hidden = !visible;
  }

  function focusControl(handle) {
    const c = controls.get(handle);
    if (c) (c.input || c.element).focus({ preventScroll: true });
  }

  function controlText(handle) {
    const c = controls.get(handle);
    if (!c) return '';
    if (c.kind === KIND_EDIT) return c.input.value;
    return c.element.textContent;
  }

  function getCheck(handle) {
    const c = controls.get(handle);
    return !!(c && c.kind === KIND_CHECK && c.input.checked);
  }

  function setCheck(handle, checked) {
    const c = controls.get(handle);
    if (c && c.kind === KIND_CHECK) c.input.checked = checked;
  }

  function scrollControls(top, bottom, dy) {
    for (const c of controls.values()) {
      if (c.top < bottom && c.top + c.height > top) place(c, c.left, c.top + dy, c.left + c.width, c.top + dy + c.height);
    }
  }

  // ----- toolbar and scroll bar ----------------------------------------------------------------
  function createToolbarButton(position, id, caption, bitmapId, l, t, r, b) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'tool';
    button.setAttribute('aria-label', caption.replace(/&/g, ''));
    button.title = caption.replace(/&/g, '');
    const img = document.createElement('img');
    img.alt = '';
    button.appendChild(img);
    button.addEventListener('click', () => {
      markInput();
      enter(() => M._qm_command(id));
    });
    const entry = { button, img, bitmap: 0, top: t };
    toolbar[position] = entry;
    moveToolbarButton(position, l, t, r, b);
    setToolbarButton(position, bitmapId, true);
    $('client').appendChild(button);
  }

  function moveToolbarButton(position, l, t, r, b) {
    const entry = toolbar[position];
    if (!entry) return;
    entry.top = t;
    const s = entry.button.style;
    s.left = l + 'px'; s.top = t + 'px'; s.width = (r - l) + 'px'; s.height = (b - t) + 'px';
  }

  function setToolbarButton(position, bitmapId, enabled) {
    const entry = toolbar[position];
    if (!entry) return;
    if (entry.bitmap !== bitmapId) {
      const picture = image(bitmapId);
      if (picture) entry.img.src = picture.src;
      entry.bitmap = bitmapId;
    }
    entry.button.disabled = !enabled;
  }

  function setScrollBar(max, page, pos) {
    scrollBar = { max, page, pos };
    const track = $('scroll-track');
    const thumb = $('scroll-thumb');
    const range = max + 1;
    const usable = page > 0 && page < range;
    thumb.hidden = !usable;
    $('scrollbar').setAttribute('aria-valuemax', String(Math.max(0, max - page + 1)));
    $('scrollbar').setAttribute('aria-valuenow', String(pos));
    if (!usable) return;
    const h = track.clientHeight;
    const thumbHeight = Math.max(12, Math.round(h * page / range));
    const top = Math.round((h - thumbHeight) * pos / Math.max(1, range - page));
    thumb.style.height = thumbHeight + 'px';
    thumb.style.top = top + 'px';
  }

  function scroll(request, position) {
    enter(() => M._qm_scroll(request, position === undefined ? scrollBar.pos : position));
  }

  function wireScrolling() {
    $('scroll-up').addEventListener('click', () => scroll(SB.lineUp));
    $('scroll-down').addEventListener('click', () => scroll(SB.lineDown));
    $('scroll-track').addEventListener('pointerdown', (e) => {
      if (e.target !== $('scroll-track')) return;
      const thumb = $('scroll-thumb').getBoundingClientRect();
      scroll(e.clientY < thumb.top ? SB.pageUp : SB.pageDown);
    });
    // Dragging the thumb tracks the position; the page follows as it moves.
    const thumb = $('scroll-thumb');
    thumb.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      thumb.setPointerCapture(e.pointerId);
      const startY = e.clientY, startPos = scrollBar.pos;
      const track = $('scroll-track').clientHeight - thumb.offsetHeight;
      const perPixel = (scrollBar.max + 1 - scrollBar.page) / Math.max(1, track);
      const move = (m) => scroll(SB.thumbTrack, Math.round(startPos + (m.clientY - startY) * perPixel));
      const up = () => {
        thumb.removeEventListener('pointermove', move);
        thumb.removeEventListener('pointerup', up);
        scroll(SB.endScroll);
      };
      thumb.addEventListener('pointermove', move);
      thumb.addEventListener('pointerup', up);
    });
    // The page area never scrolls by itself (focus moving to a control out of view would do
    // that): the reader scrolls the page so that the control comes into view.
    $('client').addEventListener('scroll', () => { $('client').scrollTop = 0; $('client').scrollLeft = 0; });
    $('client').addEventListener('focusin', (e) => {
      // Only the keyboard's focus: a click's own focus must not move the button it presses.
      const control = e.target.closest('.control');
      if (!control || !e.target.matches(':focus-visible')) return;
      const top = $('page').getBoundingClientRect().top;
      // The page ends where the toolbar begins.
      const bottom = top + (toolbar[0] ? toolbar[0].top : clientHeight());
      const r = control.getBoundingClientRect();
      if (r.top < top) scroll(SB.thumbTrack, scrollBar.pos - Math.ceil(top - r.top));
      else if (r.bottom > bottom) scroll(SB.thumbTrack, scrollBar.pos + Math.ceil(r.bottom - bottom));
    });
    // The wheel scrolls three lines a notch, as on the desktop.
    let wheelRest = 0;
    $('client').addEventListener('wheel', (e) => {
      e.preventDefault();
      const pixels = e.deltaMode === 1 ? e.deltaY * WHEEL_NOTCH / WHEEL_LINES_PER_NOTCH : e.deltaY;
      wheelRest += pixels * WHEEL_LINES_PER_NOTCH / WHEEL_NOTCH;
      while (Math.abs(wheelRest) >= 1) {
        const down = wheelRest > 0;
        wheelRest += down ? -1 : 1;
        scroll(down ? SB.lineDown : SB.lineUp);
      }
    }, { passive: false });
    // A finger drags the page.
    let touch = null;
    $('client').addEventListener('touchstart', (e) => {
      if (e.touches.length !== 1) { touch = null; return; }
      touch = { y: e.touches[0].clientY, pos: scrollBar.pos };
    }, { passive: true });
    $('client').addEventListener('touchmove', (e) => {
      if (!touch || e.touches.length !== 1) return;
      e.preventDefault();
      scroll(SB.thumbTrack, Math.round(touch.pos + touch.y - e.touches[0].clientY));
    }, { passive: false });
    $('client').addEventListener('touchend', () => {
      if (touch) scroll(SB.endScroll);
      touch = null;
    });
  }

  // ----- sound ---------------------------------------------------------------------------------
  let audio = null;
  let playing = null;
  let playRequest = 0;
  const decoded = new Map();

  function audioContext() {
    if (!audio && window.AudioContext) audio = new AudioContext();
    return audio;
  }

  // One sound at a time; the page never waits for one.
  function play(name) {
    stopSound();
    const file = manifest.sounds[name];
    const ctx = audioContext();
    if (!file || !ctx) return;
    const request = ++playRequest;
    if (!decoded.has(name)) {
      decoded.set(name, fetch(file).then((r) => r.arrayBuffer()).then((b) => ctx.decodeAudioData(b)));
    }
    decoded.get(name).then((buffer) => {
      if (request !== playRequest || closed) return;
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(ctx.destination);
      source.start();
      playing = source;
    }).catch(() => decoded.delete(name));
  }

  function stopSound() {
    ++playRequest;
    if (playing) {
      try { playing.stop(); } catch (e) { /* already ended */ }
      playing = null;
    }
  }

  // ----- the progress record ---------------------------------------------------------------------
  function toBase64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]);
    return btoa(s);
  }

  function fromBase64(text) {
    const s = atob(text);
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
    return bytes;
  }

  let stored;  // undefined: not read yet; null: none
  function storedRecord() {
    if (stored === undefined) {
      let text = null;
      try { text = localStorage.getItem(storageKey); } catch (e) { text = null; }
      try { stored = text === null ? null : fromBase64(text); } catch (e) { stored = null; }
    }
    return stored;
  }

  function storeRecord(bytes) {
    // A tab whose reader has ended (another took over) or that is being replaced by an
    // imported record writes nothing. Unchanged bytes are not stored again (the reader's
    // last save writes even an unchanged record, to find a file removed meanwhile).
    if (replacing || closed) return true;
    const old = storedRecord();
    if (old && old.length === bytes.length && old.every((v, i) => v === bytes[i])) return true;
    try {
      localStorage.setItem(storageKey, toBase64(bytes));
    } catch (e) {
      return false;
    }
    stored = bytes;
    return true;
  }

  function saveNow() {
    if (!replacing) enter(() => M._qm_save());
  }

  // The record as the reader holds it: the same as the stored one unless the storage
  // refused it, and then the export is the one copy of the place reached.
  function currentRecord() {
    if (!started || closed) return storedRecord();
    const at = M._qm_current_record();
    return M.HEAPU8.slice(at, at + M._qm_record_size());
  }

  function exportRecord() {
    saveNow();
    const bytes = currentRecord();
    if (!bytes) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = storageKey;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  async function importRecord(file) {
    if (suspended) return;
    // The size is checked before the file is read: anything else is refused unread.
    let verdict = M._qm_check_record(0, file.size);
    const bytes = verdict === 0 ? new Uint8Array(await file.arrayBuffer()) : null;
    if (bytes) {
      const pointer = M._malloc(bytes.length);
      M.HEAPU8.set(bytes, pointer);
      verdict = M._qm_check_record(pointer, bytes.length);
      M._free(pointer);
    }
    if (verdict !== 0) {
      await message(verdict === 1
        ? `${file.name} is not a progress file of this book (it has ${file.size} bytes).`
        : `${file.name} is not a progress file of this book.`, 'Import', false);
      return;
    }
    if (!(await message('Go on from the place saved in ' + file.name +
                        '? Where you are now is replaced.', 'Import', true))) {
      return;
    }
    replacing = true;
    try {
      localStorage.setItem(storageKey, toBase64(bytes));
    } catch (e) {
      replacing = false;
      await message('The browser refused to store the progress.', 'Import', false);
      return;
    }
    location.reload();
  }

  // ----- keys ----------------------------------------------------------------------------------
  function wireKeys() {
    document.addEventListener('keydown', (e) => {
      if (e.target && (e.target.tagName === 'INPUT' || e.target.closest('dialog'))) return;
      if (!$('menu').hidden) {
        if (e.key === 'Escape') { closeMenu(); $('menu-button').focus(); }
        return;
      }
      const vk = WINDOW_KEYS[e.key];
      if (vk === undefined || e.altKey || e.ctrlKey || e.metaKey) return;
      if (enter(() => M._qm_key(vk))) e.preventDefault();
    });
    // Web Audio may start only after the reader has touched the page.
    const unlock = () => { const ctx = audioContext(); if (ctx && ctx.state === 'suspended') ctx.resume(); };
    document.addEventListener('pointerdown', unlock, true);
    document.addEventListener('keydown', unlock, true);
  }

  function wireMenu() {
    $('menu-button').addEventListener('click', () => ($('menu').hidden ? openMenu() : closeMenu()));
    document.addEventListener('pointerdown', (e) => {
      if (!$('menu').hidden && !e.target.closest('#menubar')) closeMenu();
    });
    $('menu-export').addEventListener('click', () => { closeMenu(); exportRecord(); });
    $('menu-import').addEventListener('click', () => { closeMenu(); $('import-file').click(); });
    $('import-file').addEventListener('change', () => {
      const file = $('import-file').files[0];
      $('import-file').value = '';
      if (file) importRecord(file);
    });
  }

  // ----- one reader per browser profile ----------------------------------------------------------
  // The tab that holds the lock reads; another tab shows a notice and can take the book over:
  // it asks the holder to save and let go, then waits for the lock.
  let channel = null;
  let releaseLock = null;

  function holdLock(onGranted) {
    if (!navigator.locks) {  // no Web Locks (a page opened from a file): this tab reads
      onGranted();
      return Promise.resolve(true);
    }
    return new Promise((resolve) => {
      navigator.locks.request(LOCK_NAME, { ifAvailable: true }, (lock) => {
        if (!lock) { resolve(false); return undefined; }
        resolve(true);
        onGranted();
        return new Promise((release) => { releaseLock = release; });
      });
    });
  }

  function waitForLock(onGranted) {
    navigator.locks.request(LOCK_NAME, () => {
      onGranted();
      return new Promise((release) => { releaseLock = release; });
    });
  }

  function listenForTakeOver() {
    if (!window.BroadcastChannel) return;
    channel = new BroadcastChannel(CHANNEL_NAME);
    channel.onmessage = (e) => {
      if (!e.data || e.data.type !== 'take-over' || !started || closed) return;
      saveNow();
      enter(() => M._qm_close());
      endReader('The book is now open in another tab.');
      if (releaseLock) releaseLock();
    };
  }

  function showOpenElsewhere(onGranted) {
    $('elsewhere').hidden = false;
    $('app').inert = true;
    $('take-over').focus();
    $('take-over').addEventListener('click', () => {
      $('take-over').disabled = true;
      $('elsewhere-text').textContent = 'Taking the book over…';
      waitForLock(() => {
        $('elsewhere').hidden = true;
        $('app').inert = false;
        onGranted();
      });
      new BroadcastChannel(CHANNEL_NAME).postMessage({ type: 'take-over' });
    }, { once: true });
  }

  // ----- start -----------------------------------------------------------------------------------
  async function loadAssets() {
    manifest = await fetch('assets.json').then((r) => r.json());
    await Promise.all(FONT_WEIGHTS.map((weight, i) => {
      const face = new FontFace(FONT_FAMILY, `url(${manifest.fonts[i]}) format('woff2')`,
                                { weight: String(weight) });
      document.fonts.add(face);
      return face.load();
    }));
  }

  let runtimeReady;
  const runtime = new Promise((resolve) => { runtimeReady = resolve; });

  const front = {
    message, createWindow, addMenuItem, clientWidth, clientHeight,
    screenHeight: () => (window.screen && window.screen.height) || window.innerHeight,
    postClose, postScroll, startTimer, stopTimer, pageFont, defaultFont, beginPage, endPage,
    beginButton, endButton, text, invert, bitmap, bitmapSize, createControl, destroyControl,
    moveControl, showControl, focusControl, controlText, getCheck, setCheck, scrollControls,
    createToolbarButton, moveToolbarButton, setToolbarButton, setScrollBar, play, stopSound,
    storedRecord, storeRecord,
  };

  window.Module = {
    front,
    onRuntimeInitialized: () => runtimeReady(),
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
  };

  // What tests and the curious can read: where the reader is and how fast it was.
  window.quenmoor = {
    status,
    started: () => started,
    closed: () => closed,
    busy: () => suspended,
    paragraph: () => (M ? M._qm_current_paragraph() : 0),
    specialPage: () => (M ? M._qm_special_page() : 0),
    scrollPosition: () => (M ? M._qm_scroll_position() : 0),
    // Every picture asked for has arrived and been drawn.
    idle: () => started && !suspended && status.loading === 0 && !repaintWanted && buttonsToDraw.size === 0,
    goTo: (paragraph) => { markInput(); enter(() => M._qm_debug_go_to(paragraph)); },
  };

  async function start() {
    wireKeys();
    wireMenu();
    wireScrolling();
    $('ended-button').addEventListener('click', () => location.reload());
    const assets = loadAssets();
    const begin = async () => {
      await assets;
      await runtime;
      M = window.Module;
      storageKey = M.UTF8ToString(M._qm_progress_file_name());
      listenForTakeOver();
      started = true;
      if (!enter(() => M._qm_start())) endReader('The book could not be opened.');
    };
    const granted = await holdLock(() => { begin(); });
    if (!granted) showOpenElsewhere(() => { begin(); });
  }

  window.addEventListener('resize', () => {
    if (!started || closed) return;
    sizeCanvas();
    enter(() => M._qm_resize(clientWidth(), clientHeight()));
  });
  // The record is kept when the page goes: closed, reloaded, or hidden on a phone.
  window.addEventListener('pagehide', saveNow);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') saveNow();
  });

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }
})();
