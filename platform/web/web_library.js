// platform/web: binds the functions of web_bindings.h to the page side (Module.front, made by
// web_front.js before the module starts). Pointers become strings and typed views here, so
// the page side deals in plain values.
mergeInto(LibraryManager.library, {
  qm_js_message__sig: 'vii',
  qm_js_message: function (text, caption) {
    return Asyncify.handleAsync(function () {
      return Module.front.message(UTF8ToString(text), UTF8ToString(caption), false);
    });
  },
  qm_js_ask_yes_no__sig: 'iii',
  qm_js_ask_yes_no: function (text, caption) {
    return Asyncify.handleAsync(function () {
      return Module.front.message(UTF8ToString(text), UTF8ToString(caption), true)
        .then(function (yes) { return yes ? 1 : 0; });
    });
  },
  qm_js_create_window: function (caption) { Module.front.createWindow(UTF8ToString(caption)); },
  qm_js_add_menu_item: function (text, id) { Module.front.addMenuItem(UTF8ToString(text), id); },
  qm_js_client_width: function () { return Module.front.clientWidth(); },
  qm_js_client_height: function () { return Module.front.clientHeight(); },
  qm_js_screen_height: function () { return Module.front.screenHeight(); },
  qm_js_close: function () { Module.front.postClose(); },
  qm_js_post_scroll: function (request) { Module.front.postScroll(request); },
  qm_js_start_timer: function (ms) { Module.front.startTimer(ms); },
  qm_js_stop_timer: function () { Module.front.stopTimer(); },
  qm_js_now: function () { return performance.now(); },

  qm_js_page_font: function (font, pixels, characters, advances) {
    var widths = Module.front.pageFont(font, pixels, UTF8ToString(characters));
    HEAP32.set(widths.advances, advances >> 2);
    return widths.height;
  },
  qm_js_default_font: function (height, average) {
    var metrics = Module.front.defaultFont();
    HEAP32[height >> 2] = metrics.height;
    HEAP32[average >> 2] = metrics.averageWidth;
  },

  qm_js_begin_page: function () { Module.front.beginPage(); },
  qm_js_end_page: function () { Module.front.endPage(); },
  qm_js_begin_button: function (control, w, h) { Module.front.beginButton(control, w, h); },
  qm_js_end_button: function () { Module.front.endButton(); },
  qm_js_text: function (font, text, length, l, t, r, b, flags) {
    Module.front.text(font, UTF8ToString(text, length), l, t, r, b, flags);
  },
  qm_js_invert: function (l, t, r, b) { Module.front.invert(l, t, r, b); },
  qm_js_bitmap: function (id, x, y) { Module.front.bitmap(id, x, y); },
  qm_js_bitmap_size: function (id, width, height) {
    var size = Module.front.bitmapSize(id);
    if (!size) return 0;
    HEAP32[width >> 2] = size[0];
    HEAP32[height >> 2] = size[1];
    return 1;
  },

  qm_js_create_control: function (control, kind, id, text, l, t, r, b, maxChars, bitmap) {
    Module.front.createControl(control, kind, id, UTF8ToString(text), l, t, r, b, maxChars, bitmap);
  },
  qm_js_destroy_control: function (control) { Module.front.destroyControl(control); },
  qm_js_move_control: function (control, l, t, r, b) { Module.front.moveControl(control, l, t, r, b); },
  qm_js_show_control: function (control, visible) { Module.front.showControl(control, visible !== 0); },
  qm_js_focus_control: function (control) { Module.front.focusControl(control); },
  qm_js_control_text: function (control, buffer, capacity) {
    return stringToUTF8(Module.front.controlText(control), buffer, capacity);
  },
  qm_js_get_check: function (control) { return Module.front.getCheck(control) ? 1 : 0; },
  qm_js_set_check: function (control, checked) { Module.front.setCheck(control, checked !== 0); },
  qm_js_scroll_controls: function (top, bottom, dy) { Module.front.scrollControls(top, bottom, dy); },

  qm_js_create_toolbar_button: function (position, id, text, bitmap, l, t, r, b) {
    Module.front.createToolbarButton(position, id, UTF8ToString(text), bitmap, l, t, r, b);
  },
  qm_js_move_toolbar_button: function (position, l, t, r, b) {
    Module.front.moveToolbarButton(position, l, t, r, b);
  },
  qm_js_set_toolbar_button: function (position, bitmap, enabled) {
    Module.front.setToolbarButton(position, bitmap, enabled !== 0);
  },
  qm_js_set_scroll_bar: function (max, page, pos) { Module.front.setScrollBar(max, page, pos); },

  qm_js_play: function (name) { Module.front.play(UTF8ToString(name)); },
  qm_js_stop_sound: function () { Module.front.stopSound(); },

  qm_js_stored_size: function () {
    var record = Module.front.storedRecord();
    return record ? record.length : -1;
  },
  qm_js_load_record: function (buffer, size) {
    HEAPU8.set(Module.front.storedRecord().subarray(0, size), buffer);
  },
  qm_js_store_record: function (data, size) {
    return Module.front.storeRecord(HEAPU8.slice(data, data + size)) ? 1 : 0;
  },
});
