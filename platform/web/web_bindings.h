// platform/web: the functions of the page side that the module calls (web_library.js binds
// them to web_front.js). Texts are UTF-8, NUL-terminated unless a length is given.
#pragma once

#include <cstdint>

extern "C" {

// Message boxes: the dialog is modal and the module waits for its answer (asynchronously,
// the page goes on running).
void qm_js_message(const char* text, const char* caption);
int qm_js_ask_yes_no(const char* text, const char* caption);

// The window: caption, client size, close, timer, posted scroll requests.
void qm_js_create_window(const char* caption);
void qm_js_add_menu_item(const char* text, int commandId);
int qm_js_client_width();
int qm_js_client_height();
int qm_js_screen_height();
void qm_js_close();
void qm_js_post_scroll(int request);
void qm_js_start_timer(int milliseconds);
void qm_js_stop_timer();
double qm_js_now();

// Fonts: characters is the 256 characters of the code page, in byte order, as UTF-8;
// advances gets each one's advance in 1/64 pixels; returns the font's height in pixels.
int qm_js_page_font(int font, int pixelHeight, const char* characters, int32_t* advances);
void qm_js_default_font(int32_t* height, int32_t* averageWidth);

// Painting on the page (between begin and end) or on one page button (between begin_button
// and end_button, in the button's coordinates).
void qm_js_begin_page();
void qm_js_end_page();
void qm_js_begin_button(int control, int width, int height);
void qm_js_end_button();
void qm_js_text(int font, const char* text, int length, int left, int top, int right, int bottom,
                int flags);
void qm_js_invert(int left, int top, int right, int bottom);
void qm_js_bitmap(int resourceId, int x, int y);
// The size of a bitmap from the site's asset list; 0 when there is no such bitmap.
int qm_js_bitmap_size(int resourceId, int32_t* width, int32_t* height);

// Page controls; kind is the ControlKind's value, bitmap the picture of a picture button
// (0 for the others, which have a border).
void qm_js_create_control(int control, int kind, int commandId, const char* text, int left, int top,
                          int right, int bottom, int maxChars, int bitmap);
void qm_js_destroy_control(int control);
void qm_js_move_control(int control, int left, int top, int right, int bottom);
void qm_js_show_control(int control, int visible);
void qm_js_focus_control(int control);
// Copies the control's text as UTF-8 (at most capacity - 1 bytes and a NUL); returns its length.
int qm_js_control_text(int control, char* buffer, int capacity);
int qm_js_get_check(int control);
void qm_js_set_check(int control, int checked);
void qm_js_scroll_controls(int top, int bottom, int dy);

// The toolbar and the scroll bar.
void qm_js_create_toolbar_button(int position, int commandId, const char* text, int bitmapId,
                                 int left, int top, int right, int bottom);
void qm_js_move_toolbar_button(int position, int left, int top, int right, int bottom);
void qm_js_set_toolbar_button(int position, int bitmapId, int enabled);
void qm_js_set_scroll_bar(int max, int page, int pos);

// Sound.
void qm_js_play(const char* name);
void qm_js_stop_sound();

// The progress record in the browser's storage: the stored size (-1 for none) and the bytes.
int qm_js_stored_size();
void qm_js_load_record(uint8_t* buffer, int size);
int qm_js_store_record(const uint8_t* data, int size);
}
