/*
 * Plays the platform for a reader in memory: window, control, toolbar, scroll bar and timer state
 * is kept in fields, and drawing and window calls are appended to ops while recording is on. An
 * attached reader is called back synchronously, so creating the window or asking for a repaint
 * runs its handlers before the call returns. Posted requests are only stored, for the caller to
 * deliver. Controls live in reusable slots named by handles that carry a generation, which is how
 * a handle to a destroyed control is told from its successor. The progress record is held in
 * memory or passed to progressFiles_, as progressInMemory says.
 */
#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/posix/progress_file.h"
#include "shell/reader_events.h"

namespace qm {

namespace {

// A control handle: the slot number plus one in the low bits, the slot's generation above.
constexpr int kSlotBits = 16;
constexpr ControlHandle kSlotMask = (1 << kSlotBits) - 1;
constexpr uint16_t kGenerationMask = 0x7fff;  // keeps handles positive

// Slot 0 of generation 1 gives 0x10001, and slot 2 of generation 3 gives 0x30003. Adding one to
// the slot keeps the low half from being zero in a valid handle.
ControlHandle MakeHandle(size_t slot, uint16_t generation) {
  return static_cast<ControlHandle>((static_cast<uint32_t>(generation) << kSlotBits) |
                                    static_cast<uint32_t>(slot + 1));
}

}  // namespace

HeadlessPlatform::HeadlessPlatform() { ops.reserve(4096); }

// The reference points into ops, or to scratch_ when not recording, so callers can fill in fields
// either way. It holds only until the next recorded op, which may move the vector or reset
// scratch_; fill it in before calling anything that records.
HeadlessOp& HeadlessPlatform::Record(HeadlessOp::Type type) {
  HeadlessOp& op = recording ? ops.emplace_back() : (scratch_ = HeadlessOp{});
  op.type = type;
  return op;
}

// Nobody fills in an op without fields, so there is no scratch op to clear when not recording.
void HeadlessPlatform::RecordBare(HeadlessOp::Type type) {
  if (recording) ops.emplace_back().type = type;
}

// Built from ops alone, so messages shown while recording was off are absent.
std::vector<std::string> HeadlessPlatform::Messages() const {
  std::vector<std::string> texts;
  for (const HeadlessOp& op : ops) {
    if (op.type == HeadlessOp::Message || op.type == HeadlessOp::YesNo) texts.push_back(op.text);
  }
  return texts;
}

// Null for a handle that is not positive, names no slot or has an old generation. The pointer goes
// into controls, so creating a control may invalidate it.
const HeadlessControl* HeadlessPlatform::Control(ControlHandle handle) const {
  if (handle <= 0) return nullptr;
  const ControlHandle slotPlusOne = handle & kSlotMask;
  if (slotPlusOne < 1 || slotPlusOne > static_cast<ControlHandle>(controls.size())) return nullptr;
  const auto slot = static_cast<size_t>(slotPlusOne - 1);
  // Once the control behind 0x10001 is destroyed, its slot has generation 2 and rebuilds to
  // 0x20001, so the old handle no longer matches.
  if (MakeHandle(slot, generations_[slot]) != handle) return nullptr;
  return &controls[slot];
}

HeadlessControl* HeadlessPlatform::Control(ControlHandle handle) {
  return const_cast<HeadlessControl*>(std::as_const(*this).Control(handle));
}

// Searches from the highest slot down: of two live controls with the same command id, the one in
// the higher slot wins, which need not be the newer one once slots are reused.
ControlHandle HeadlessPlatform::FindControl(int commandId) const {
  for (size_t i = controls.size(); i-- > 0;) {
    if (controls[i].alive && controls[i].commandId == commandId) {
      return MakeHandle(i, generations_[i]);
    }
  }
  return kNoControl;
}

void HeadlessPlatform::ShowMessage(const char* text, const char* caption) {
  HeadlessOp& op = Record(HeadlessOp::Message);
  op.text = text;
  op.caption = caption ? caption : "";
  if (duringModal) duringModal(HeadlessOp(op));  // a copy: the callback may record more
}

bool HeadlessPlatform::AskYesNo(const char* text, const char* caption) {
  bool answer = false;
  // The answer is taken before duringModal runs, so a question asked from inside the callback gets
  // the next one. With no answer queued the result is no.
  if (!yesNoAnswers.empty()) {
    answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
  }
  HeadlessOp& op = Record(HeadlessOp::YesNo);
  op.text = text;
  op.caption = caption ? caption : "";
  op.flag = answer;
  if (duringModal) duringModal(HeadlessOp(op));  // a copy: the callback may record more
  return answer;
}

void HeadlessPlatform::CreateMainWindow(const char* /*className*/, const char* caption, int x,
                                        int y, int width, int height) {
  windowCreated = true;
  HeadlessOp& op = Record(HeadlessOp::CreateWindow);
  op.text = caption;
  op.rect = Rect{x, y, x + width, y + height};
  // Only a zero size is derived from the outer size less the frame; a client size set beforehand
  // or left by an earlier window is kept.
  if (clientWidth == 0) clientWidth = width - frameWidth;
  if (clientHeight == 0) clientHeight = height - frameHeight;
  // The reader must be attached by now to get these events. OnCreate precedes OnSize, and their
  // ops follow the CreateWindow op.
  if (reader_) {
    reader_->OnCreate();
    reader_->OnSize(clientWidth, clientHeight);
  }
}

void HeadlessPlatform::ShowMainWindow() { RecordBare(HeadlessOp::ShowWindow); }

Rect HeadlessPlatform::ClientRect() { return Rect{0, 0, clientWidth, clientHeight}; }

// The Repaint op precedes whatever the paint draws. With no reader attached nothing is painted,
// which the page script fuzz target uses to keep a move from rebuilding the page.
void HeadlessPlatform::RepaintNow() {
  RecordBare(HeadlessOp::Repaint);
  if (beforeRepaint) beforeRepaint();
  if (reader_) reader_->OnPaint();
}

void HeadlessPlatform::PostClose() {
  closePosted = true;
  RecordBare(HeadlessOp::Close);
}

void HeadlessPlatform::PostScrollRequest(int request) {
  postedScrolls.push_back(request);
  Record(HeadlessOp::PostScroll).value = request;
}

// No clock runs here, so no tick is delivered. Starting a running timer replaces its interval and
// counts again in timerStarts.
void HeadlessPlatform::StartTimer(int milliseconds) {
  timerRunning = true;
  timerMs = milliseconds;
  ++timerStarts;
  Record(HeadlessOp::TimerStart).value = milliseconds;
}

void HeadlessPlatform::StopTimer() {
  timerRunning = false;
  RecordBare(HeadlessOp::TimerStop);
}

// The height is only recorded; measured widths follow charWidth whatever fonts were created.
void HeadlessPlatform::CreatePageFonts(int logicalHeight) {
  Record(HeadlessOp::Fonts).value = logicalHeight;
}

void HeadlessPlatform::DeletePageFonts() { RecordBare(HeadlessOp::FontsDeleted); }

Size HeadlessPlatform::MeasureText(PageFont /*font*/, const char* /*text*/, int length) {
  return Size{length * charWidth, lineHeight};
}

namespace {

// Widths that fall with the prefix (a negative charWidth) are measured word by word, kept off
// the fixed-width path.
[[gnu::cold, gnu::noinline]] LineFit FitFallingWidths(Platform& platform, PageFont font,
                                                      const char* text, int length, bool complete,
                                                      int32_t maxExtent) {
  return FitLineWordByWord(platform, font, text, length, complete, maxExtent);
}

}  // namespace

// Prefix n is n * charWidth wide.
LineFit HeadlessPlatform::FitLine(PageFont font, const char* text, int length, bool complete,
                                  int32_t maxExtent) {
  if (charWidth < 0) return FitFallingWidths(*this, font, text, length, complete, maxExtent);
  // Not even the empty line fits a negative extent, and the division below would give a negative
  // count.
  if (maxExtent < 0) return LineFit{};
  // The whole text mostly fits: the division is left for the text that does not.
  const bool wholeFits = static_cast<int64_t>(length) * charWidth <= maxExtent;
  // With 13 characters of width 8 and an extent of 75, 104 is too wide and 75 / 8 leaves 9. A
  // charWidth of 0 makes wholeFits true, so it is never a divisor.
  int fit = wholeFits ? length : std::min(length, maxExtent / charWidth);
  // A cut line, or a piece whose text goes on, must end after a space: 9 characters of "the old
  // house" fall back to 8, the space included in the width. Without a space the fit is 0.
  if (fit < length || !complete) {
    while (fit > 0 && text[fit - 1] != ' ') --fit;
  }
  return LineFit{fit, fit * charWidth, lineHeight};
}

void HeadlessPlatform::DrawPageText(PageFont font, const char* text, int length, const Rect& rect,
                                    uint32_t flags) {
  HeadlessOp& op = Record(HeadlessOp::DrawText);
  // Leaves before the text is copied, which would be wasted on the scratch op.
  if (!recording) return;
  op.font = font;
  op.text.assign(text, static_cast<size_t>(length > 0 ? length : 0));
  op.rect = rect;
  op.flags = flags;
  op.id = drawingButton;
}

void HeadlessPlatform::InvertRect(const Rect& rect) { Record(HeadlessOp::Invert).rect = rect; }

// On an unknown id *size is left untouched, so callers must test the result before reading it.
bool HeadlessPlatform::BitmapSize(uint16_t resourceId, Size* size) {
  auto found = bitmaps.find(resourceId);
  if (found == bitmaps.end()) return false;
  *size = found->second;
  return true;
}

void HeadlessPlatform::DrawBitmap(uint16_t resourceId, int x, int y) {
  Size size;
  bool known = BitmapSize(resourceId, &size);
  HeadlessOp& op = Record(HeadlessOp::Bitmap);
  op.id = resourceId;
  op.bitmap = resourceId;
  // A bitmap of unknown size is still recorded, with an empty rectangle at its position.
  op.rect = Rect{x, y, x + (known ? size.cx : 0), y + (known ? size.cy : 0)};
  // Here drawingButton goes into value, since id already holds the resource; DrawPageText puts it
  // in id.
  op.value = drawingButton;
}

ControlHandle HeadlessPlatform::CreateControl(ControlKind kind, int commandId, const char* text,
                                              const Rect& rect, int maxChars) {
  if (failControls) return kNoControl;
  HeadlessControl control{kind, commandId, text ? text : "", rect, maxChars};
  // A new slot goes at the end unless a freed one is waiting. The highest is 65534, as slot plus
  // one must fit in 16 bits.
  size_t slot = controls.size();
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
    controls[slot] = std::move(control);
  } else if (slot < static_cast<size_t>(kSlotMask)) {
    controls.push_back(std::move(control));
    generations_.push_back(1);
  } else {
    return kNoControl;  // more live controls than a handle can name
  }
  const ControlHandle handle = MakeHandle(slot, generations_[slot]);
  HeadlessOp& op = Record(HeadlessOp::CreateControl);
  op.control = handle;
  op.kind = kind;
  op.id = commandId;
  if (recording) op.text = text ? text : "";
  op.rect = rect;
  op.value = maxChars;
  return handle;
}

void HeadlessPlatform::DestroyControl(ControlHandle control) {
  if (HeadlessControl* c = Control(control); c && c->alive) {
    // The entry stays in controls as a dead one, because erasing it would shift the slots that
    // other handles name.
    c->alive = false;
    c->text.clear();
    c->text.shrink_to_fit();
    // Generations run from 1 to 32767 and then return to 1 (32767 % 32767 + 1), so an old handle
    // could match again only after its slot was freed 32767 times.
    const auto slot = static_cast<size_t>((control & kSlotMask) - 1);
    // The next control in this slot gets handles of a new generation.
    generations_[slot] = static_cast<uint16_t>((generations_[slot] % kGenerationMask) + 1);
    freeSlots_.push_back(slot);
  }
  // Recorded even when the handle was stale and nothing was destroyed, so ops shows the calls
  // made, not their effect.
  Record(HeadlessOp::DestroyControl).control = control;
}

void HeadlessPlatform::MoveControl(ControlHandle control, const Rect& rect) {
  // A stale handle changes no control, yet the op below is still recorded; ShowControl and
  // SetCheck do the same.
  if (HeadlessControl* c = Control(control)) c->rect = rect;
  HeadlessOp& op = Record(HeadlessOp::MoveControl);
  op.control = control;
  op.rect = rect;
}

void HeadlessPlatform::ShowControl(ControlHandle control, bool visible) {
  if (HeadlessControl* c = Control(control)) c->visible = visible;
  HeadlessOp& op = Record(HeadlessOp::ShowControl);
  op.control = control;
  op.flag = visible;
}

void HeadlessPlatform::FocusControl(ControlHandle control) {
  Record(HeadlessOp::FocusControl).control = control;
}

// The capacity includes the closing NUL, and an unknown control reads as empty text. With capacity
// 0 or less the buffer is not touched.
int HeadlessPlatform::GetControlText(ControlHandle control, char* buffer, int capacity) {
  if (capacity <= 0) return 0;
  HeadlessControl* c = Control(control);
  int length = 0;
  if (c) {
    int limit = capacity - 1;
    // The box's limit is applied on reading, since CreateControl stores its text uncut: "lantern"
    // with maxChars 4 and capacity 10 reads as "lant", length 4.
    if (c->kind == ControlKind::EditBox && c->maxChars > 0 && c->maxChars < limit) {
      limit = c->maxChars;
    }
    for (; length < limit && length < static_cast<int>(c->text.size()); ++length) {
      buffer[length] = c->text[static_cast<size_t>(length)];
    }
  }
  buffer[length] = '\0';
  return length;
}

bool HeadlessPlatform::GetCheck(ControlHandle control) {
  HeadlessControl* c = Control(control);
  return c && c->checked;
}

void HeadlessPlatform::SetCheck(ControlHandle control, bool checked) {
  if (HeadlessControl* c = Control(control)) c->checked = checked;
  HeadlessOp& op = Record(HeadlessOp::SetCheck);
  op.control = control;
  op.flag = checked;
}

void HeadlessPlatform::CreateToolbarButton(int position, int commandId, const char* text,
                                           uint16_t bitmapId, const Rect& rect) {
  // Positions outside 0 to 5 have no stored state but are still recorded.
  if (position >= 0 && position < 6) {
    toolbarBitmap[position] = bitmapId;
    toolbarEnabled[position] = true;
    toolbarCommand[position] = commandId;
  }
  HeadlessOp& op = Record(HeadlessOp::ToolbarCreate);
  op.value = position;
  op.id = commandId;
  if (recording) op.text = text;
  op.bitmap = bitmapId;
  op.rect = rect;
}

void HeadlessPlatform::MoveToolbarButton(int position, const Rect& rect) {
  HeadlessOp& op = Record(HeadlessOp::ToolbarMove);
  op.value = position;
  op.rect = rect;
}

void HeadlessPlatform::SetToolbarButton(int position, uint16_t bitmapId, bool enabled) {
  // The command stays as CreateToolbarButton set it; only bitmap and enabled state change.
  if (position >= 0 && position < 6) {
    toolbarBitmap[position] = bitmapId;
    toolbarEnabled[position] = enabled;
  }
  HeadlessOp& op = Record(HeadlessOp::ToolbarSet);
  op.value = position;
  op.bitmap = bitmapId;
  op.flag = enabled;
}

void HeadlessPlatform::SetScrollBar(const ScrollBarState& state) {
  scrollBar = state;
  Record(HeadlessOp::ScrollBar).scroll = state;
}

void HeadlessPlatform::ScrollPageArea(const Rect& pageRect, int dy) {
  // The page controls move with the pixels, as ScrollWindowEx with SW_SCROLLCHILDREN does.
  for (HeadlessControl& c : controls) {
    // Command buttons stay put. For the others dy is added to both edges, so -16 moves a top of
    // 100 to 84, without a MoveControl op.
    if (c.alive && c.kind != ControlKind::CommandButton) {
      c.rect.top += dy;
      c.rect.bottom += dy;
    }
  }
  HeadlessOp& op = Record(HeadlessOp::ScrollArea);
  op.rect = pageRect;
  op.value = dy;
}

void HeadlessPlatform::PlayWave(const char* name) {
  // Kept even when not recording, until the next sound or StopSound, which empties it.
  lastSound = name;
  HeadlessOp& op = Record(HeadlessOp::PlaySound);
  if (recording) op.text = name;
}

void HeadlessPlatform::StopSound() {
  lastSound.clear();
  RecordBare(HeadlessOp::StopSound);
}

void HeadlessPlatform::OsVersion(int* major, int* minor) {
  *major = osMajor;
  *minor = osMinor;
}

// The lock an in-memory progress file hands out: no other process can contend for it.
constexpr FileHandle kMemoryLock = 1;

FileHandle HeadlessPlatform::LockProgress(const char* lockName) {
  // Tested first, so a forced failure also applies to the in-memory file.
  if (failOpen) return kNoFile;
  if (progressInMemory) return kMemoryLock;
  // Passed on before each use, so a change of directory between calls takes effect.
  progressFiles_.SetDirectory(directory);
  return progressFiles_.Lock(lockName);
}

void HeadlessPlatform::UnlockProgress(FileHandle lock) {
  // The memory lock was not issued by progressFiles_ and must not reach it, so progressInMemory
  // must not change while a lock is held.
  if (progressInMemory) return;
  progressFiles_.Unlock(lock);
}

int HeadlessPlatform::ReadProgress(const char* name, void* buffer, int size) {
  if (progressInMemory) {
    // An empty buffer stands for no file, so a file of zero bytes cannot be represented in memory.
    if (memoryProgress_.empty()) return kFileAbsent;
    const int count = std::min(size, static_cast<int>(memoryProgress_.size()));
    std::memcpy(buffer, memoryProgress_.data(), static_cast<size_t>(count));
    return count;
  }
  progressFiles_.SetDirectory(directory);
  return progressFiles_.Read(name, buffer, size);
}

bool HeadlessPlatform::ReplaceProgress(const char* name, const char* tempName, const void* data,
                                       int size) {
  // Counts attempts, including those that then fail on disk.
  ++progressWrites;
  if (progressInMemory) {
    // Bytes past the record are kept, as the file on disk keeps them.
    const auto count = static_cast<size_t>(size);
    // Grows but never shrinks: writing 4 bytes over 10 keeps the last 6.
    if (memoryProgress_.size() < count) memoryProgress_.resize(count);
    std::memcpy(memoryProgress_.data(), data, count);
    return true;
  }
  progressFiles_.SetDirectory(directory);
  progressFiles_.failWriteAfter = failWriteAfter;
  return progressFiles_.Replace(name, tempName, data, size);
}

bool HeadlessPlatform::BringRunningReaderForward(const char* /*className*/) {
  // Set on both outcomes, so a call that finds no running reader clears an earlier true.
  broughtForward = runningReader;
  return runningReader;
}

}  // namespace qm
