#include "platform/web/web_platform.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/cp1252.h"
#include "platform/utf8.h"
#include "platform/web/web_bindings.h"

namespace qm::web {

namespace {

constexpr int kSubpixels = 64;  // advances are kept in 1/64 pixels
constexpr int kCssPixelsPerInch = 96;
constexpr int kCharacterCount = 256;
// The handle of the progress lock the core holds (the page holds the real one, a Web Lock).
constexpr FileHandle kProgressLock = 1;

int FontIndex(PageFont font) { return font == PageFont::Bold ? 1 : 0; }

// The 256 characters of the code page in byte order, as UTF-8 (the NUL as a space, so that
// the string can be passed whole).
std::string CodePageCharacters() {
  std::string all;
  for (int byte = 0; byte < kCharacterCount; ++byte) {
    AppendUtf8(byte == 0 ? U' ' : cp1252::CharOf(static_cast<unsigned char>(byte)), &all);
  }
  return all;
}

}  // namespace

// ----- Events from the page ------------------------------------------------------------------

void WebPlatform::ControlClicked(ControlHandle control) {
  auto found = controls_.find(control);
  if (found == controls_.end() || !reader_ || closed_) return;
  reader_->OnCommand(found->second.commandId, 0);
}

bool WebPlatform::EditKey(ControlHandle control, int virtualKey) {
  auto found = controls_.find(control);
  if (found == controls_.end() || !reader_ || closed_) return false;
  return reader_->OnEditKey(found->second.commandId, virtualKey);
}

void WebPlatform::DrawButton(ControlHandle control, int width, int height) {
  auto found = controls_.find(control);
  if (found == controls_.end() || !reader_ || drawingButton_) return;
  drawingButton_ = true;
  qm_js_begin_button(control, width, height);
  reader_->OnDrawItem(found->second.commandId, Rect{0, 0, width, height});
  qm_js_end_button();
  drawingButton_ = false;
}

void WebPlatform::Save() {
  // A failure is reported as after a move: once, until a save succeeds again.
  if (reader_ && !closed_) reader_->SaveWhileReading();
}

const uint8_t* WebPlatform::currentRecord() const {
  return reader_ ? reader_->ProgressRecord() : nullptr;
}

// ----- Message boxes -------------------------------------------------------------------------

void WebPlatform::ShowMessage(const char* text, const char* caption) {
  qm_js_message(Utf8(text, static_cast<int>(std::strlen(text))).c_str(), caption ? caption : "");
}

bool WebPlatform::AskYesNo(const char* text, const char* caption) {
  const std::string question = Utf8(text, static_cast<int>(std::strlen(text)));
  return qm_js_ask_yes_no(question.c_str(), caption ? caption : "") != 0;
}

// ----- Main window ---------------------------------------------------------------------------

void WebPlatform::CreateMainWindow(const char*, const char* caption, int, int, int, int) {
  // The page is the window: its size is the viewport's, whatever the desktop would choose.
  qm_js_create_window(Utf8(caption, static_cast<int>(std::strlen(caption))).c_str());
  struct MenuItem {
    const char* text;
    int commandId;
  };
  static constexpr MenuItem kMenuItems[] = {
      {"Start at the Beginning", command::kBeginning},
      {"Information", command::kInformation},
      {"Restart", command::kRestart},
      {"Objective", command::kObjective},
      {"Sounds", command::kSounds},
      {"Hints", command::kHints},
      {"About ...", command::kAbout},
      {"Credits", command::kCredits},
      {"Exit", command::kExit},
  };
  for (const MenuItem& item : kMenuItems) qm_js_add_menu_item(item.text, item.commandId);
  if (!reader_) return;
  reader_->OnCreate();
  const Rect client = ClientRect();
  reader_->OnSize(client.width(), client.height());
}

void WebPlatform::ShowMainWindow() {}

Rect WebPlatform::ClientRect() { return Rect{0, 0, qm_js_client_width(), qm_js_client_height()}; }

void WebPlatform::RepaintNow() {
  if (!reader_ || closed_ || depth_ >= kMaxPaintDepth) return;
  PaintLevel& level = levels_[static_cast<size_t>(depth_)];
  level.ops.clear();
  level.text.clear();
  level.deeperShown = false;
  const bool outerButton = std::exchange(drawingButton_, false);
  ++depth_;
  reader_->OnPaint();
  --depth_;
  drawingButton_ = outerButton;
  // A nested paint that drew nothing (the core declined it) leaves the outer one to be shown;
  // a complete paint nested in this one is newer than this one.
  const bool show = !level.deeperShown && (depth_ == 0 || !level.ops.empty());
  if (!show) return;
  for (int i = 0; i < depth_; ++i) levels_[static_cast<size_t>(i)].deeperShown = true;
  DrawLevel(level);
}

void WebPlatform::DrawLevel(const PaintLevel& level) {
  qm_js_begin_page();
  for (const DrawOp& op : level.ops) {
    switch (op.kind) {
      case DrawOp::Text:
        qm_js_text(FontIndex(op.font), level.text.data() + op.textStart, op.textLength,
                   op.rect.left, op.rect.top, op.rect.right, op.rect.bottom,
                   static_cast<int>(op.flags));
        break;
      case DrawOp::Invert:
        qm_js_invert(op.rect.left, op.rect.top, op.rect.right, op.rect.bottom);
        break;
      case DrawOp::Bitmap:
        qm_js_bitmap(op.bitmap, op.rect.left, op.rect.top);
        break;
    }
  }
  qm_js_end_page();
}

void WebPlatform::PostClose() {
  if (!closed_) qm_js_close();
}

void WebPlatform::Close() {
  if (closed_ || !reader_) return;
  // The page stays; the reader in it ends as a desktop reader's window closes.
  qm_js_stop_timer();
  reader_->OnDestroy();
  if (reader_->HoldsProgressLock()) reader_->ShutDown(0);
  closed_ = true;
}

void WebPlatform::PostScrollRequest(int request) { qm_js_post_scroll(request); }

void WebPlatform::StartTimer(int milliseconds) { qm_js_start_timer(milliseconds); }

void WebPlatform::StopTimer() { qm_js_stop_timer(); }

// ----- Fonts and drawing ---------------------------------------------------------------------

void WebPlatform::CreatePageFonts(int logicalHeight) {
  // A negative height is the character (em) height, which is what a CSS pixel size means.
  const int pixels = logicalHeight < 0 ? -logicalHeight : logicalHeight;
  const std::string characters = CodePageCharacters();
  for (int font = 0; font < 2; ++font) {
    PageFontTable& table = pageFonts_[font];
    table.height = qm_js_page_font(font, pixels, characters.c_str(), table.advances.data());
  }
}

void WebPlatform::DeletePageFonts() {}

int WebPlatform::PixelsPerInchY() { return kCssPixelsPerInch; }

FontMetrics WebPlatform::DefaultFontMetrics() {
  FontMetrics metrics;
  qm_js_default_font(&metrics.height, &metrics.averageCharWidth);
  return metrics;
}

Size WebPlatform::MeasureText(PageFont font, const char* text, int length) {
  const PageFontTable& table = pageFonts_[FontIndex(font)];
  int64_t width = 0;
  for (int i = 0; i < length; ++i) width += table.advances[static_cast<unsigned char>(text[i])];
  return Size{static_cast<int32_t>((width + kSubpixels / 2) / kSubpixels), table.height};
}

const std::string& WebPlatform::Utf8(const char* text, int length) {
  utf8Scratch_.clear();
  cp1252::AppendUtf8(std::string_view(text, static_cast<size_t>(std::max(length, 0))),
                     &utf8Scratch_);
  return utf8Scratch_;
}

WebPlatform::PaintLevel* WebPlatform::Recording() {
  return depth_ > 0 ? &levels_[static_cast<size_t>(depth_ - 1)] : nullptr;
}

void WebPlatform::Record(DrawOp op, const char* text, int length) {
  PaintLevel* level = Recording();
  if (!level) return;
  const std::string& utf8 = Utf8(text, length);
  op.textStart = static_cast<int32_t>(level->text.size());
  op.textLength = static_cast<int32_t>(utf8.size());
  level->text += utf8;
  level->ops.push_back(op);
}

void WebPlatform::DrawPageText(PageFont font, const char* text, int length, const Rect& rect,
                               uint32_t flags) {
  // The text is clipped to its rectangle, so an empty rectangle shows nothing.
  if (length <= 0 || rect.width() <= 0 || rect.height() <= 0) return;
  if (drawingButton_) {
    const std::string& utf8 = Utf8(text, length);
    qm_js_text(FontIndex(font), utf8.data(), static_cast<int>(utf8.size()), rect.left, rect.top,
               rect.right, rect.bottom, static_cast<int>(flags));
    return;
  }
  Record(DrawOp{DrawOp::Text, font, flags, rect, 0, 0, 0}, text, length);
}

void WebPlatform::InvertRect(const Rect& rect) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  if (drawingButton_) {
    qm_js_invert(rect.left, rect.top, rect.right, rect.bottom);
    return;
  }
  Record(DrawOp{DrawOp::Invert, PageFont::Normal, 0, rect, 0, 0, 0});
}

bool WebPlatform::BitmapSize(uint16_t resourceId, Size* size) {
  return qm_js_bitmap_size(resourceId, &size->cx, &size->cy) != 0;
}

void WebPlatform::DrawBitmap(uint16_t resourceId, int x, int y) {
  if (drawingButton_) {
    qm_js_bitmap(resourceId, x, y);
    return;
  }
  Record(DrawOp{DrawOp::Bitmap, PageFont::Normal, 0, Rect{x, y, x, y}, 0, 0, resourceId});
}

// ----- Page controls -------------------------------------------------------------------------

ControlHandle WebPlatform::CreateControl(ControlKind kind, int commandId, const char* text,
                                         const Rect& rect, int maxChars) {
  if (closed_) return kNoControl;
  const ControlHandle handle = nextControl_++;
  // A page button is drawn by the core; the element is named by its text, or by its picture
  // (the page side knows the pictures' descriptions).
  const char* name = text;
  uint16_t bitmap = 0;
  // The page side draws both kinds of page button alike.
  if (kind == ControlKind::PictureButton) kind = ControlKind::PageButton;
  if (kind == ControlKind::PageButton && reader_) {
    const int index = commandId - kPageButtonIdBase;
    if (index >= 0 && index < reader_->ControlCount()) {
      const PageControl control = reader_->Control(index);
      bitmap = control.bitmap;
      name = control.caption;
    }
  }
  qm_js_create_control(handle, static_cast<int>(kind), commandId,
                       Utf8(name, static_cast<int>(strnlen(name, kButtonTextSize))).c_str(),
                       rect.left, rect.top, rect.right, rect.bottom, maxChars, bitmap);
  controls_.emplace(handle, Control{kind, commandId});
  return handle;
}

void WebPlatform::DestroyControl(ControlHandle control) {
  // Forgotten first: whatever the element still reports is dropped (the page removes it
  // after the event that is being handled).
  if (controls_.erase(control) == 0) return;
  qm_js_destroy_control(control);
}

void WebPlatform::MoveControl(ControlHandle control, const Rect& rect) {
  if (controls_.count(control)) {
    qm_js_move_control(control, rect.left, rect.top, rect.right, rect.bottom);
  }
}

void WebPlatform::ShowControl(ControlHandle control, bool visible) {
  if (controls_.count(control)) qm_js_show_control(control, visible ? 1 : 0);
}

void WebPlatform::FocusControl(ControlHandle control) {
  if (controls_.count(control)) qm_js_focus_control(control);
}

int WebPlatform::GetControlText(ControlHandle control, char* buffer, int capacity) {
  if (capacity <= 0) return 0;
  buffer[0] = '\0';
  if (!controls_.count(control)) return 0;
  // A UTF-8 character is at most four bytes; a longer text than fits is cut to the capacity.
  std::string utf8(static_cast<size_t>(capacity) * 4 + 1, '\0');
  const int got = qm_js_control_text(control, utf8.data(), static_cast<int>(utf8.size()));
  std::string_view view(utf8.data(), static_cast<size_t>(std::max(got, 0)));
  int length = 0;
  size_t pos = 0;
  while (pos < view.size() && length < capacity - 1) {
    char32_t cp = 0;
    if (!DecodeUtf8(view, &pos, &cp)) {
      ++pos;
      cp = static_cast<unsigned char>(cp1252::kUnknown);
    }
    buffer[length++] = cp1252::ByteOrUnknown(cp);
  }
  buffer[length] = '\0';
  return length;
}

bool WebPlatform::GetCheck(ControlHandle control) {
  return controls_.count(control) && qm_js_get_check(control) != 0;
}

void WebPlatform::SetCheck(ControlHandle control, bool checked) {
  if (controls_.count(control)) qm_js_set_check(control, checked ? 1 : 0);
}

uint32_t WebPlatform::LastErrorCode() { return 0; }

// ----- Toolbar -------------------------------------------------------------------------------

void WebPlatform::CreateToolbarButton(int position, int commandId, const char* text,
                                      uint16_t bitmapId, const Rect& rect) {
  // The core's short texts name the buttons; a screen reader says these instead.
  struct Name {
    int commandId;
    const char* name;
  };
  static constexpr Name kNames[] = {
      {command::kHelp, "Help"},
      {command::kRestart, "Restart points"},
      {command::kInformation, "Information"},
      {command::kReturn, "Return"},
      {command::kPrev, "Previous"},
      {command::kNext, "Next"},
  };
  const char* name = text;
  for (const Name& entry : kNames) {
    if (entry.commandId == commandId) name = entry.name;
  }
  qm_js_create_toolbar_button(position, commandId, name, bitmapId, rect.left, rect.top, rect.right,
                              rect.bottom);
}

void WebPlatform::MoveToolbarButton(int position, const Rect& rect) {
  qm_js_move_toolbar_button(position, rect.left, rect.top, rect.right, rect.bottom);
}

void WebPlatform::SetToolbarButton(int position, uint16_t bitmapId, bool enabled) {
  qm_js_set_toolbar_button(position, bitmapId, enabled ? 1 : 0);
}

// ----- Scroll bar and scrolling --------------------------------------------------------------

void WebPlatform::SetScrollBar(const ScrollBarState& state) {
  qm_js_set_scroll_bar(state.max, state.page, state.pos);
}

void WebPlatform::ScrollPageArea(const Rect& pageRect, int dy) {
  // The controls move with the page; the canvas is painted whole by the paint that follows.
  if (dy != 0) qm_js_scroll_controls(pageRect.top, pageRect.bottom, dy);
}

// ----- Sound and system ----------------------------------------------------------------------

void WebPlatform::PlayWave(const char* name) { qm_js_play(name); }

void WebPlatform::StopSound() { qm_js_stop_sound(); }

int WebPlatform::ScreenHeight() { return qm_js_screen_height(); }

void WebPlatform::OsVersion(int* major, int* minor) {
  // No operating system shows through a browser page.
  *major = 0;
  *minor = 0;
}

uint32_t WebPlatform::TickCount() { return static_cast<uint32_t>(qm_js_now()); }

// ----- Progress file -------------------------------------------------------------------------
// The page holds the browser profile's one reader lock (a Web Lock) before the module starts,
// so the stored record is this reader's alone. The record is one localStorage item, and
// setting an item replaces it whole or not at all: no new file beside it is needed.

FileHandle WebPlatform::LockProgress(const char*) {
  if (progressLocked_) return kNoFile;
  progressLocked_ = true;
  return kProgressLock;
}

void WebPlatform::UnlockProgress(FileHandle lock) {
  if (lock == kProgressLock) progressLocked_ = false;
}

int WebPlatform::ReadProgress(const char* name, void* buffer, int size) {
  if (std::strcmp(name, kProgressFileName) != 0) return kFileAbsent;
  const int stored = qm_js_stored_size();
  if (stored < 0) return kFileAbsent;
  const int count = std::clamp(stored, 0, std::max(size, 0));
  if (count > 0) qm_js_load_record(static_cast<uint8_t*>(buffer), count);
  return count;
}

bool WebPlatform::ReplaceProgress(const char* name, const char*, const void* data, int size) {
  if (std::strcmp(name, kProgressFileName) != 0 || size < 0) return false;
  // A longer stored record keeps what lies past the new one, as the desktop files do.
  std::vector<uint8_t> record(static_cast<const uint8_t*>(data),
                              static_cast<const uint8_t*>(data) + size);
  const int stored = qm_js_stored_size();
  if (stored > size) {
    std::vector<uint8_t> old(static_cast<size_t>(stored));
    qm_js_load_record(old.data(), stored);
    record.insert(record.end(), old.begin() + size, old.end());
  }
  return qm_js_store_record(record.data(), static_cast<int>(record.size())) != 0;
}

bool WebPlatform::BringRunningReaderForward(const char*) {
  // The page settles which tab reads before the module starts; no other reader is running.
  return false;
}

}  // namespace qm::web
