// platform/web: the Platform of the browser reader, compiled to WebAssembly with Emscripten.
//
// The page side (web_front.js) owns the canvas, the HTML controls, the storage and the event
// handlers; this class turns the core's requests into calls of that side (web_bindings.h) and
// the page's events into Reader events (web_main.cpp exports them).
//
// Painting: the core paints a whole page inside RepaintNow and may repaint once more from
// inside a paint. Each paint's drawing calls are recorded; the last complete one is drawn on
// the canvas, whole (the canvas keeps nothing between paints).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "book/story.h"
#include "platform/platform.h"
#include "shell/reader_events.h"

namespace qm::web {

class WebPlatform final : public Platform {
 public:
  // The reader whose events this platform delivers; set before ReaderEvents::StartUp.
  void Attach(ReaderEvents* reader) { reader_ = reader; }

  // --- Events from the page ---
  void ControlClicked(ControlHandle control);
  bool EditKey(ControlHandle control, int virtualKey);
  void DrawButton(ControlHandle control, int width, int height);
  // The page is being hidden or closed, or the record is exported: the record is stored if
  // it changed. The core itself saves after every story move; this catches the rest (a side
  // page's changes) before the browser may end the page without another event.
  void Save();
  // Ends the reader after the close it posted: the progress is saved, no event acts any more.
  void Close();
  // The record as the reader holds it now, whether or not the storage took it.
  const uint8_t* currentRecord() const;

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
                  int32_t maxExtent) override {
    return FitLineWordByWord(*this, font, text, length, complete, maxExtent);
  }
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
  // A drawing call of a page paint, kept until the paint is known to be shown.
  struct DrawOp {
    enum Kind : uint8_t { Text, Invert, Bitmap } kind;
    PageFont font;
    uint32_t flags;
    Rect rect;          // Bitmap: left and top are the position
    int32_t textStart;  // in the level's text, already UTF-8
    int32_t textLength;
    uint16_t bitmap;
  };
  struct PaintLevel {
    std::vector<DrawOp> ops;
    std::string text;
    bool deeperShown = false;  // a paint nested in this one has been shown
  };
  static constexpr int kMaxPaintDepth = 4;

  // A page font: the advance of each of the 256 characters in 1/64 pixels, and its height.
  // Measuring is summing them, with no call out of the module.
  struct PageFontTable {
    std::array<int32_t, 256> advances{};
    int32_t height = 0;
  };

  struct Control {
    ControlKind kind;
    int commandId;
  };

  PaintLevel* Recording();
  void Record(DrawOp op, const char* text = nullptr, int length = 0);
  void DrawLevel(const PaintLevel& level);
  const std::string& Utf8(const char* text, int length);  // Windows-1252 to UTF-8, reused

  ReaderEvents* reader_ = nullptr;
  PageFontTable pageFonts_[2];
  std::unordered_map<ControlHandle, Control> controls_;
  ControlHandle nextControl_ = 1;
  std::array<PaintLevel, kMaxPaintDepth> levels_;
  int depth_ = 0;
  bool drawingButton_ = false;  // the core draws a page button (straight to its canvas)
  bool closed_ = false;
  std::string utf8Scratch_;
  bool progressLocked_ = false;  // the core holds the progress lock
};

}  // namespace qm::web
