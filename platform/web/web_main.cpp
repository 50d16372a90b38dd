// platform/web: the module's entry points. The page (web_front.js) calls them for its events;
// each hands the event to the Reader as a desktop front end's message handler does. The core
// saves the progress record after every story move; the page asks for a save when it is
// hidden or closed and before an export.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>

#include "book/book.h"
#include "platform/web/web_platform.h"
#include "shell/reader.h"

namespace {

qm::web::WebPlatform platform;
std::unique_ptr<qm::Reader> reader;

}  // namespace

extern "C" {

// Starts the reader in a page whose client area the page side reports. 1 when it runs.
EMSCRIPTEN_KEEPALIVE int qm_start() {
  if (reader) return 1;
  reader = std::make_unique<qm::Reader>(qm::QuenmoorBook(), platform);
  platform.Attach(reader.get());
  return reader->StartUp() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void qm_resize(int width, int height) {
  if (!reader) return;
  reader->OnSize(width, height);
  platform.RepaintNow();
}

EMSCRIPTEN_KEEPALIVE void qm_paint() {
  if (reader) platform.RepaintNow();
}

EMSCRIPTEN_KEEPALIVE void qm_command(int id) {
  if (!reader) return;
  reader->OnCommand(id, 0);
}

EMSCRIPTEN_KEEPALIVE void qm_control_clicked(int control) {
  if (!reader) return;
  platform.ControlClicked(control);
}

EMSCRIPTEN_KEEPALIVE int qm_edit_key(int control, int virtualKey) {
  if (!reader) return 0;
  return platform.EditKey(control, virtualKey) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int qm_key(int virtualKey) { return reader && reader->OnKeyDown(virtualKey); }

EMSCRIPTEN_KEEPALIVE void qm_scroll(int request, int trackPosition) {
  if (reader) reader->OnVScroll(request, trackPosition);
}

EMSCRIPTEN_KEEPALIVE void qm_timer() {
  if (!reader) return;
  reader->OnTimer(qm::kOpeningTimerId);
}

EMSCRIPTEN_KEEPALIVE void qm_draw_button(int control, int width, int height) {
  if (reader) platform.DrawButton(control, width, height);
}

// After the close the reader posted (Menu > Exit): the reader ends, the page says so.
EMSCRIPTEN_KEEPALIVE void qm_close() {
  if (reader) platform.Close();
}

// The page is being hidden or closed, or the record is about to be exported.
EMSCRIPTEN_KEEPALIVE void qm_save() {
  if (reader) platform.Save();
}

// The record as the reader holds it after qm_save (kProgressRecordSize bytes), stored or not:
// what Export saves, so a storage that refused it loses nothing.
EMSCRIPTEN_KEEPALIVE const uint8_t* qm_current_record() { return platform.currentRecord(); }
EMSCRIPTEN_KEEPALIVE int qm_record_size() { return qm::kProgressRecordSize; }

// The name an exported record is saved under, the desktop readers' file name.
EMSCRIPTEN_KEEPALIVE const char* qm_progress_file_name() { return qm::kProgressFileName; }

// Whether size bytes at data are a progress record a reader can resume from: 0 when they are,
// 1 for a wrong size, 2 for a record of another program (no magic number). With data null only
// the size is checked, before a file is read.
EMSCRIPTEN_KEEPALIVE int qm_check_record(const uint8_t* data, int size) {
  if (size != qm::kProgressRecordSize) return 1;
  if (!data) return 0;
  return qm::HoldsProgressMagic(data) ? 0 : 2;
}

// For tests and the page's own state line: the story paragraph and the built-in page shown.
EMSCRIPTEN_KEEPALIVE int qm_current_paragraph() {
  return reader ? reader->Position().currentParagraph : 0;
}
EMSCRIPTEN_KEEPALIVE int qm_special_page() { return reader ? reader->Position().specialPage : 0; }
// For measurements: shows a story paragraph as a page turn would.
EMSCRIPTEN_KEEPALIVE void qm_debug_go_to(int paragraph) {
  if (reader) reader->ShowParagraph(static_cast<int16_t>(paragraph));
}
EMSCRIPTEN_KEEPALIVE int qm_scroll_position() { return reader ? reader->ScrollPosition() : 0; }

}  // extern "C"
