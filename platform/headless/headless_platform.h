// platform/headless: a Platform without a screen, for tests and tools. It records every call
// in order, measures text deterministically and answers message boxes from a script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/progress_file.h"

namespace qm {

class ReaderEvents;

// One recorded platform call.
struct HeadlessOp {
  enum Type {
    Message,       // text, caption (empty for the default caption)
    YesNo,         // text, caption, flag = the answer given
    CreateWindow,  // text = caption, rect = position and size
    ShowWindow,
    Repaint,
    Close,       // PostClose
    PostScroll,  // value = request
    TimerStart,  // value = milliseconds
    TimerStop,
    Fonts,  // value = logical height
    FontsDeleted,
    DrawText,        // font, text, rect, flags; id = button id when drawn on a button
    Invert,          // rect
    Bitmap,          // id = resource id, rect.left/top = position, width/height in rect
    CreateControl,   // control = handle, kind, id = command id, text, rect, value = maxChars
    DestroyControl,  // control
    MoveControl,     // control, rect
    ShowControl,     // control, flag = visible
    FocusControl,    // control
    SetCheck,        // control, flag
    ToolbarCreate,   // value = position, id = command id, text, bitmap, rect
    ToolbarMove,     // value = position, rect
    ToolbarSet,      // value = position, bitmap, flag = enabled
    ScrollBar,       // scroll
    ScrollArea,      // rect, value = dy
    PlaySound,       // text = name
    StopSound,
  };
  Type type = Repaint;
  std::string text;
  std::string caption;
  Rect rect;
  uint32_t flags = 0;
  PageFont font = PageFont::Normal;
  ControlKind kind = ControlKind::PageButton;
  ControlHandle control = kNoControl;
  int id = 0;
  int value = 0;
  uint16_t bitmap = 0;
  bool flag = false;
  ScrollBarState scroll;
};

// A control as the headless platform holds it.
struct HeadlessControl {
  ControlKind kind;
  int commandId;
  std::string text;  // window text, or the typed text of an edit box
  Rect rect;
  int maxChars = 0;
  bool visible = false;
  bool checked = false;
  bool alive = true;
};

class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform();

  // Set before ReaderEvents::StartUp when the test needs the synchronous paint.
  void Attach(ReaderEvents* reader) { reader_ = reader; }

  // --- What tests set ---
  int charWidth = 7;  // every character's width in both page fonts
  int lineHeight = 16;
  FontMetrics defaultFont{16, 7};
  int screenHeight = 768;
  int pixelsPerInch = 96;
  int osMajor = 6;
  int osMinor = 1;
  uint32_t tickCount = 0;
  int clientWidth = 0;  // 0: the main window's size minus the frame below
  int clientHeight = 0;
  int frameWidth = 6;     // outer size minus client size, as a Win32 frame with caption
  int frameHeight = 48;   // and menu would take
  bool recording = true;  // false: record nothing (allocation tests)
  bool failControls = false;
  bool failOpen = false;
  bool runningReader = false;  // BringRunningReaderForward finds one
  // Known bitmap sizes; others cannot be loaded.
  std::unordered_map<uint16_t, Size> bitmaps;
  std::deque<bool> yesNoAnswers;  // answers for AskYesNo; No when empty
  std::string directory;          // files are looked up here ("" = current directory)
  // The progress file kept in memory instead of the directory: tools that play the book many
  // times over save at every story move and need neither the disk nor its flushes.
  bool progressInMemory = false;
  // Runs inside every message box (ShowMessage, AskYesNo) after it is recorded, as the box's
  // modal loop would: a test delivers the events that arrive while the box is open.
  std::function<void(const HeadlessOp&)> duringModal;
  // Runs at every RepaintNow before the reader paints (a tool sees the state a rebuild
  // starts from).
  std::function<void()> beforeRepaint;

  // --- What tests read ---
  std::vector<HeadlessOp> ops;
  // The control slots. A destroyed control's slot is taken by a later one, so a long run
  // holds only the controls of the page it shows; a handle names a slot and the slot's
  // generation, and a stale handle names no control.
  std::vector<HeadlessControl> controls;
  std::deque<int> postedScrolls;
  bool closePosted = false;
  bool timerRunning = false;
  int timerMs = 0;
  int timerStarts = 0;  // StartTimer calls so far (a restart replaces the pending period)
  bool windowCreated = false;
  bool broughtForward = false;
  ScrollBarState scrollBar;
  uint16_t toolbarBitmap[6] = {};
  bool toolbarEnabled[6] = {};
  int toolbarCommand[6] = {};  // the command id each toolbar position sends
  std::string lastSound;

  std::vector<std::string> Messages() const;       // texts of every message box, in order
  HeadlessControl* Control(ControlHandle handle);  // nullptr for a handle of no slot
  const HeadlessControl* Control(ControlHandle handle) const;
  // The live controls with this command id (page button, edit box, command button).
  ControlHandle FindControl(int commandId) const;
  void ClearOps() { ops.clear(); }

  // --- Platform ---
  void ShowMessage(const char* text, const char* caption) override;
  bool AskYesNo(const char* text, const char* caption) override;
  void CreateMainWindow(const char* className, const char* caption, int x, int y, int width,
                        int height) override;
  void ShowMainWindow() override;
  Rect ClientRect() override;
  void RepaintNow() override;
  void PostClose() override;
  void PostScrollRequest(int request) override;
  void StartTimer(int milliseconds) override;
  void StopTimer() override;
  void CreatePageFonts(int logicalHeight) override;
  void DeletePageFonts() override;
  int PixelsPerInchY() override { return pixelsPerInch; }
  FontMetrics DefaultFontMetrics() override { return defaultFont; }
  Size MeasureText(PageFont font, const char* text, int length) override;
  // From charWidth without a measuring pass; a platform that measures otherwise overrides
  // this too.
  LineFit FitLine(PageFont font, const char* text, int length, bool complete,
                  int32_t maxExtent) override;
  void DrawPageText(PageFont font, const char* text, int length, const Rect& rect,
                    uint32_t flags) override;
  void InvertRect(const Rect& rect) override;
  bool BitmapSize(uint16_t resourceId, Size* size) override;
  void DrawBitmap(uint16_t resourceId, int x, int y) override;
  ControlHandle CreateControl(ControlKind kind, int commandId, const char* text, const Rect& rect,
                              int maxChars) override;
  void DestroyControl(ControlHandle control) override;
  void MoveControl(ControlHandle control, const Rect& rect) override;
  void ShowControl(ControlHandle control, bool visible) override;
  void FocusControl(ControlHandle control) override;
  int GetControlText(ControlHandle control, char* buffer, int capacity) override;
  bool GetCheck(ControlHandle control) override;
  void SetCheck(ControlHandle control, bool checked) override;
  uint32_t LastErrorCode() override { return 0x8; }
  void CreateToolbarButton(int position, int commandId, const char* text, uint16_t bitmapId,
                           const Rect& rect) override;
  void MoveToolbarButton(int position, const Rect& rect) override;
  void SetToolbarButton(int position, uint16_t bitmapId, bool enabled) override;
  void SetScrollBar(const ScrollBarState& state) override;
  void ScrollPageArea(const Rect& pageRect, int dy) override;
  void PlayWave(const char* name) override;
  void StopSound() override;
  int ScreenHeight() override { return screenHeight; }
  void OsVersion(int* major, int* minor) override;
  uint32_t TickCount() override { return tickCount; }
  FileHandle LockProgress(const char* lockName) override;
  void UnlockProgress(FileHandle lock) override;
  int ReadProgress(const char* name, void* buffer, int size) override;
  bool ReplaceProgress(const char* name, const char* tempName, const void* data, int size) override;
  bool BringRunningReaderForward(const char* className) override;

  int failWriteAfter = -1;  // >= 0: the new progress file's write fails after this many bytes
  int progressWrites = 0;   // ReplaceProgress calls so far
  int drawingButton = 0;    // command id while OnDrawItem runs (0 = the page)
  // True when the last LockProgress failed because another process holds the lock.
  bool lockHeldElsewhere() const { return progressFiles_.heldElsewhere(); }

 private:
  HeadlessOp& Record(HeadlessOp::Type type);
  // Records an op that has no more than its type.
  void RecordBare(HeadlessOp::Type type);
  std::vector<uint16_t> generations_;  // per slot, part of its handles
  std::vector<size_t> freeSlots_;      // slots of destroyed controls, reused last in first
  posix::ProgressFiles progressFiles_;
  std::vector<uint8_t> memoryProgress_;  // the file while progressInMemory; empty: none yet
  ReaderEvents* reader_ = nullptr;
  HeadlessOp scratch_;
};

}  // namespace qm
