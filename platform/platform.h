// platform: the narrow interface between the portable reader core and a front end.
// The core calls Platform; a front end implements it and feeds its events to the reader
// through ReaderEvents (shell/reader_events.h).
#pragma once

#include <cstdint>

namespace qm {

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

struct Size {
  int32_t cx = 0;
  int32_t cy = 0;
};

// The prefix of a text a line takes, with its extent (see Platform::FitLine).
struct LineFit {
  int count = 0;  // characters
  int32_t width = 0;
  int32_t height = 0;
};

struct FontMetrics {
  int32_t height = 0;            // text height of the window's default font
  int32_t averageCharWidth = 0;  // its average character width
};

// DrawText flags, with the values of the Win32 DT_ constants they stand for.
inline constexpr uint32_t kDtLeft = 0x0;
inline constexpr uint32_t kDtCenter = 0x1;
inline constexpr uint32_t kDtRight = 0x2;
inline constexpr uint32_t kDtVCenter = 0x4;
inline constexpr uint32_t kDtSingleLine = 0x20;
inline constexpr uint32_t kDtNoPrefix = 0x800;

// Scroll requests (the low word of WM_VSCROLL).
inline constexpr int kSbLineUp = 0;
inline constexpr int kSbLineDown = 1;
inline constexpr int kSbPageUp = 2;
inline constexpr int kSbPageDown = 3;
inline constexpr int kSbThumbPosition = 4;
inline constexpr int kSbThumbTrack = 5;
inline constexpr int kSbTop = 6;
inline constexpr int kSbBottom = 7;
inline constexpr int kSbEndScroll = 8;

// Keys the core reacts to, with the values of the Win32 virtual-key codes.
inline constexpr int kVkTab = 0x09;
inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkPrior = 0x21;
inline constexpr int kVkNext = 0x22;
inline constexpr int kVkEnd = 0x23;
inline constexpr int kVkHome = 0x24;
inline constexpr int kVkUp = 0x26;
inline constexpr int kVkDown = 0x28;
inline constexpr int kVkBack = 0x08;
inline constexpr int kVkSpace = 0x20;
inline constexpr int kVkLeft = 0x25;
inline constexpr int kVkRight = 0x27;
inline constexpr int kVkDigit0 = 0x30;   // '0' to '9' are 0x30 to 0x39
inline constexpr int kVkLetterA = 0x41;  // 'A' to 'Z' are 0x41 to 0x5A
inline constexpr int kVkNumpad0 = 0x60;  // the keypad's digits are 0x60 to 0x69
inline constexpr int kVkF1 = 0x70;

// Modifier keys held with a key, as a bit set.
inline constexpr uint32_t kModShift = 1;
inline constexpr uint32_t kModControl = 2;
inline constexpr uint32_t kModAlt = 4;

enum class PageFont : uint8_t { Normal, Bold };

enum class ControlKind : uint8_t {
  EditBox,        // single-line text entry with a character limit
  PageButton,     // owner-drawn text button: the core draws it through ReaderEvents::OnDrawItem
  CommandButton,  // a default push button drawn by the platform with its text
  CheckBox,       // an automatic check box with its text
  PictureButton,  // owner-drawn picture button, drawn like a PageButton (last: the web page
                  // numbers the kinds before it)
};

// A platform control; 0 means none.
using ControlHandle = int32_t;
inline constexpr ControlHandle kNoControl = 0;

// The lock a reader holds on its directory's progress file; -1 means none.
using FileHandle = intptr_t;
inline constexpr FileHandle kNoFile = -1;

// What Platform::ReadProgress returns besides a byte count.
inline constexpr int kFileAbsent = -1;      // there is no such file
inline constexpr int kFileUnreadable = -2;  // not a plain file that can be read

struct ScrollBarState {
  int32_t max = 0;   // range is 0..max
  int32_t page = 0;  // page size
  int32_t pos = 0;
};

// What the core needs of the machine. Calls are made on the one thread of the event loop.
class Platform {
 public:
  virtual ~Platform() = default;

  // --- Message boxes (modal; a front end runs a nested event loop while one is open) ---
  // caption nullptr: the system's default caption ("Error" on Windows). No owner window.
  virtual void ShowMessage(const char* text, const char* caption) = 0;
  // Owned by the main window, Yes and No buttons; true for Yes.
  virtual bool AskYesNo(const char* text, const char* caption) = 0;

  // Method names avoid the Win32 macros (MessageBox, DrawText, PlaySound).

  // --- Main window ---
  // Creates the fixed-size main window. The front end calls ReaderEvents::OnCreate and then
  // ReaderEvents::OnSize with the client size before it returns; it does not show the window.
  virtual void CreateMainWindow(const char* className, const char* caption, int x, int y, int width,
                                int height) = 0;
  virtual void ShowMainWindow() = 0;
  virtual Rect ClientRect() = 0;
  // Paints at once: ReaderEvents::OnPaint runs before this returns. The whole client area is
  // invalidated (and erased) first, except right after ScrollPageArea, when only the strip the
  // scroll uncovered is painted and the moved pixels stay as they were drawn.
  virtual void RepaintNow() = 0;
  virtual void PostClose() = 0;                     // the reader closes after the current event
  virtual void PostScrollRequest(int request) = 0;  // delivered later as ReaderEvents::OnVScroll
  virtual void StartTimer(int milliseconds) = 0;    // the one timer (id 1); restart replaces
  virtual void StopTimer() = 0;

  // --- Fonts and drawing ---
  // Fonts and MeasureText may be used at any time after CreatePageFonts; the drawing calls
  // only inside ReaderEvents::OnPaint (they draw on the page) or ReaderEvents::OnDrawItem (they
  // draw on that button, in its own coordinates). The two page fonts, bold (700) and light (300),
  // with a pixel height (negative: the character height, as a Win32 LOGFONT height).
  virtual void CreatePageFonts(int logicalHeight) = 0;
  virtual void DeletePageFonts() = 0;
  virtual int PixelsPerInchY() = 0;
  virtual FontMetrics DefaultFontMetrics() = 0;  // the window's own font, no page font
  virtual Size MeasureText(PageFont font, const char* text, int length) = 0;
  // Where a line of text at most maxExtent wide ends, in one measuring pass (widths grow with
  // the prefix): after the longest prefix that ends in a space, or after the whole text when
  // `complete` says the text ends there and all of it is that narrow; none (count 0) when no
  // such prefix fits. The width and height are those MeasureText gives the prefix taken.
  // FitLineWordByWord does it with MeasureText alone.
  virtual LineFit FitLine(PageFont font, const char* text, int length, bool complete,
                          int32_t maxExtent) = 0;
  // Draws length characters (Windows-1252) into rect with kDt* flags.
  virtual void DrawPageText(PageFont font, const char* text, int length, const Rect& rect,
                            uint32_t flags) = 0;
  virtual void InvertRect(const Rect& rect) = 0;
  // The size of a bitmap resource; false when it cannot be loaded.
  virtual bool BitmapSize(uint16_t resourceId, Size* size) = 0;
  // Copies a bitmap at its natural size with its top-left corner at (x, y).
  virtual void DrawBitmap(uint16_t resourceId, int x, int y) = 0;

  // --- Page controls (children of the page area) ---
  // Created hidden at rect; returns kNoControl on failure. maxChars applies to edit boxes.
  virtual ControlHandle CreateControl(ControlKind kind, int commandId, const char* text,
                                      const Rect& rect, int maxChars) = 0;
  // Safe to call while the control's own click or key is being handled: the front end
  // hides it at once and frees it later; no event of it reaches the core afterwards.
  virtual void DestroyControl(ControlHandle control) = 0;
  virtual void MoveControl(ControlHandle control, const Rect& rect) = 0;
  virtual void ShowControl(ControlHandle control, bool visible) = 0;
  virtual void FocusControl(ControlHandle control) = 0;
  // Copies at most capacity - 1 characters (Windows-1252) and a terminator; returns length.
  virtual int GetControlText(ControlHandle control, char* buffer, int capacity) = 0;
  virtual bool GetCheck(ControlHandle control) = 0;
  virtual void SetCheck(ControlHandle control, bool checked) = 0;
  virtual uint32_t LastErrorCode() = 0;

  // --- Toolbar (six bitmap push buttons along the bottom) ---
  virtual void CreateToolbarButton(int position, int commandId, const char* text, uint16_t bitmapId,
                                   const Rect& rect) = 0;
  virtual void MoveToolbarButton(int position, const Rect& rect) = 0;
  virtual void SetToolbarButton(int position, uint16_t bitmapId, bool enabled) = 0;

  // --- Scroll bar and scrolling ---
  // Shows the state the core computed (the core clamps; the bar only displays it).
  virtual void SetScrollBar(const ScrollBarState& state) = 0;
  // Moves the pixels of pageRect and the page controls in it by dy, invalidating the strip
  // that is uncovered; the core then calls RepaintNow.
  virtual void ScrollPageArea(const Rect& pageRect, int dy) = 0;

  // --- Sound ---
  virtual void PlayWave(const char* name) = 0;  // asynchronous; replaces a playing sound
  virtual void StopSound() = 0;

  // --- System ---
  virtual int ScreenHeight() = 0;
  virtual void OsVersion(int* major, int* minor) = 0;
  virtual uint32_t TickCount() = 0;  // milliseconds

  // --- Progress file ---
  // The progress file and its lock file are in the directory the reader was started in
  // (names are relative to it, even if it is renamed meanwhile).
  // Takes the lock on the lock file, creating the file when there is none, without waiting.
  // It holds until UnlockProgress or the end of the process (a crash included), so exactly
  // one of the readers started in a directory gets it. kNoFile when another reader holds it
  // or the lock file cannot be made.
  virtual FileHandle LockProgress(const char* lockName) = 0;
  virtual void UnlockProgress(FileHandle lock) = 0;
  // Reads up to size bytes from the start of the file: the count read, kFileAbsent or
  // kFileUnreadable (a link, a FIFO, a directory, no permission).
  virtual int ReadProgress(const char* name, void* buffer, int size) = 0;
  // Replaces the file whole or not at all: writes data to tempName beside it, followed by
  // the old file's bytes past size (which are kept), flushes it to disk, moves it over name
  // and flushes the directory. False when a step failed; name then holds what it held.
  virtual bool ReplaceProgress(const char* name, const char* tempName, const void* data,
                               int size) = 0;
  // Finds the main window of a running reader by class name and brings it to the front,
  // topmost; false when there is none.
  virtual bool BringRunningReaderForward(const char* className) = 0;
};

// Platform::FitLine from MeasureText, measured at each space, word after word, until a word
// ends beyond the extent.
inline LineFit FitLineWordByWord(Platform& platform, PageFont font, const char* text, int length,
                                 bool complete, int32_t maxExtent) {
  LineFit fit;
  int end = 0;
  while (end < length) {
    while (end < length && text[end] != ' ') ++end;
    if (end == length && !complete) break;  // a word the text goes on with
    end = end < length ? end + 1 : length;
    const Size extent = platform.MeasureText(font, text, end);
    if (extent.cx > maxExtent) break;
    fit = LineFit{end, extent.cx, extent.cy};
  }
  return fit;
}

}  // namespace qm
