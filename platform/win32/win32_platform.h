// platform/win32: the Windows front end. Win32Platform carries out the core's requests with
// USER32, GDI32, KERNEL32 and WINMM calls and hands every message of the main window, its page
// controls and its toolbar to the one qm::Reader. It holds no story logic.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/debug_log.h"

namespace qm {
class ReaderEvents;
}

namespace qm::win32 {

class Win32Platform final : public Platform {
 public:
  Win32Platform(HINSTANCE instance, int showCommand);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  void Attach(ReaderEvents* reader) { reader_ = reader; }
  DebugLog& log() { return log_; }

  // Runs the message loop until the quit message; returns its code.
  int RunMessageLoop();
  // Writes the progress back once: at the end of the loop or at a logoff, whichever is first.
  int ShutDownOnce(int quitCode);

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
  int PixelsPerInchY() override;
  FontMetrics DefaultFontMetrics() override;
  Size MeasureText(PageFont font, const char* text, int length) override;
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
  uint32_t LastErrorCode() override;
  void CreateToolbarButton(int position, int commandId, const char* text, uint16_t bitmapId,
                           const Rect& rect) override;
  void MoveToolbarButton(int position, const Rect& rect) override;
  void SetToolbarButton(int position, uint16_t bitmapId, bool enabled) override;
  void SetScrollBar(const ScrollBarState& state) override;
  void ScrollPageArea(const Rect& pageRect, int dy) override;
  void PlayWave(const char* name) override;
  void StopSound() override;
  int ScreenHeight() override;
  void OsVersion(int* major, int* minor) override;
  uint32_t TickCount() override;
  FileHandle LockProgress(const char* lockName) override;
  void UnlockProgress(FileHandle lock) override;
  int ReadProgress(const char* name, void* buffer, int size) override;
  bool ReplaceProgress(const char* name, const char* tempName, const void* data, int size) override;
  bool BringRunningReaderForward(const char* className) override;

 private:
  // A page control. A destroyed control is first only hidden and marked dead, because the
  // core may destroy it from inside its own click or key; the window goes away later.
  struct ControlSlot {
    HWND window = nullptr;
    ControlKind kind = ControlKind::PageButton;
    int commandId = 0;
    bool dead = false;
    bool loggedVisible = false;
    RECT loggedRect{};
  };
  static constexpr int kToolbarButtons = 6;

  static LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK EditBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMainMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // True when the core took the edit box's message and the edit control must not see it.
  bool HandleEditKey(HWND window, UINT message, WPARAM wParam);
  void OnPaintMessage(HWND window);
  void OnDrawItemMessage(const DRAWITEMSTRUCT& item);
  void OnCommandMessage(WPARAM wParam, LPARAM lParam);
  void DestroyDeadControls();

  ControlSlot* Slot(ControlHandle control);
  ControlSlot* LiveSlotOf(HWND window);  // nullptr for a dead or unknown window
  bool IsToolbarButton(HWND window) const;
  HFONT FontOf(PageFont font) const { return font == PageFont::Bold ? boldFont_ : normalFont_; }
  HBITMAP ToolbarBitmap(uint16_t resourceId);
  void LoadEmbeddedFonts();
  void LogControls();
  void LogToolbar();
  void LogTopmost();

  HINSTANCE instance_;
  int showCommand_;
  HWND window_ = nullptr;
  ReaderEvents* reader_ = nullptr;
  DebugLog log_;
  bool lockHeldElsewhere_ = false;  // the last LockProgress met another reader's lock

  HFONT boldFont_ = nullptr;
  HFONT normalFont_ = nullptr;
  HDC measureDc_ = nullptr;  // a screen-compatible memory context for MeasureText
  // The prefix extents one FitLine call measures; longer texts are measured word by word.
  static constexpr int kFitExtents = 512;
  INT fitExtents_[kFitExtents] = {};
  bool fontsLoaded_ = false;
  char boldFace_[LF_FACESIZE] = {};
  char lightFace_[LF_FACESIZE] = {};

  HDC drawDc_ = nullptr;  // where the drawing calls go: the paint or the button being drawn
  int paintDepth_ = 0;
  bool repaintDeferred_ = false;
  bool scrolledStrip_ = false;  // ScrollPageArea left an uncovered strip to paint
  bool drewText_ = false;       // the core drew text on the button being drawn (a text button)
  bool sawSize_ = false;
  bool deadControls_ = false;      // some control is dead and waits for DestroyDeadControls
  bool drawingItem_ = false;       // OnDrawItemMessage is running
  HWND drawItemWindow_ = nullptr;  // the button it draws
  bool shutDown_ = false;
  int exitCode_ = 0;
  int paintCount_ = 0;
  bool loggedTopmost_ = false;

  std::vector<ControlSlot> slots_;  // handle = index + 1
  std::vector<int> freeSlots_;
  HWND toolbar_[kToolbarButtons] = {};
  int toolbarIds_[kToolbarButtons] = {};
  std::map<uint16_t, HBITMAP> toolbarBitmaps_;  // loaded once, kept for the process
};

}  // namespace qm::win32
