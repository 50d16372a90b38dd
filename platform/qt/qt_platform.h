// platform/qt: the Platform of the Linux desktop reader, made of Qt 6 Widgets.
//
// Painting: the core paints a whole page at a time (RepaintNow must have painted when it
// returns), so each paint of the core draws into an image that the client area then shows.
// Paints may nest (the core repaints once more from inside a paint); each level draws into
// its own image and the last complete one is shown.
#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/advance_table.h"
#include "platform/platform.h"
#include "platform/posix/progress_file.h"
#include "platform/qt/page_accessibility.h"
#include "platform/qt/reader_window.h"
#include "platform/qt/resources.h"
#include "shell/reader_events.h"

namespace qm::qt {

class InstanceServer;
class SoundPlayer;

struct QtPlatformOptions {
  // Called when the window has been destroyed, with the quit code (0). By default the
  // application's event loop ends with it.
  std::function<void(int)> quit;
  // Prints the time to the first painted page and of each page turn to stderr.
  bool timing = false;
  // The book's picture descriptions, the names assistive technology reads for pictures.
  PictureDescriber describePicture;
  // Called once, before the platform first looks up a font.
  std::function<void()> beforeFirstFont;
};

// Where the reader's own settings (the text size) are kept: the user's configuration, never
// the progress file.
inline constexpr const char* kSettingsOrganization = "quenmoor";
inline constexpr const char* kSettingsApplication = "reader";
inline constexpr const char* kTextSizeSetting = "page/textSize";

class QtPlatform final : public Platform, private WindowEvents {
 public:
  explicit QtPlatform(QtPlatformOptions options = {});
  ~QtPlatform() override;
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

  // The reader whose events this platform delivers; set before ReaderEvents::StartUp.
  // The text size the user chose last time is applied to it.
  void Attach(ReaderEvents* reader);

  // --- For tests and tools ---
  void SetPictureDescriber(PictureDescriber describe) {
    options_.describePicture = std::move(describe);
  }
  ReaderWindow* window() const { return window_.get(); }
  // The live page control with this command id (the newest one), or nullptr.
  QWidget* FindControl(int commandId) const;
  QWidget* ControlWidget(ControlHandle control) const;
  int liveControlCount() const { return static_cast<int>(controls_.size()); }
  ToolbarButton* toolbarButton(int position) const;
  uint16_t toolbarBitmap(int position) const;
  BitmapCache& bitmaps() { return bitmaps_; }
  const SoundPlayer& sound() const { return *sound_; }
  const QFont& pageFont(PageFont font) const;
  int raiseRequests() const { return raiseRequests_; }
  bool timerActive() const { return timer_.isActive(); }
  int timerInterval() const { return timer_.interval(); }
  // Delivers the timer's event now instead of waiting for it.
  void FireTimer() { TimerElapsed(); }
  int corePaints() const { return corePaints_; }
  // Marks the time of an input event; the next page painted prints the page-turn time.
  void MarkInput();
  // Ends the reading at once, as the window's Close does, whatever is open: every message
  // box is closed (a question answered No) and no other opens.
  void Stop();
  bool stopping() const { return stopping_; }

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
  // Runs a message box's modal loop; Stop can end it.
  int RunBox(QMessageBox& box);
  struct Control {
    QPointer<QWidget> widget;
    ControlKind kind;
    int commandId;
  };
  // A drawing call of a page paint, kept until the paint is known to be shown.
  struct DrawOp {
    enum Kind : uint8_t { Text, Invert, Bitmap } kind;
    PageFont font;
    uint32_t flags;
    Rect rect;          // Bitmap: left and top are the position
    int32_t textStart;  // in the level's text
    int32_t textLength;
    uint16_t bitmap;
  };
  // One level of (possibly nested) core paint. Its drawing is recorded and drawn into the page
  // image only when it is the paint that is shown: the core often repaints once more at the
  // end of a paint, and the first pass would be drawn for nothing.
  struct PaintLevel {
    std::vector<DrawOp> ops;
    std::string text;
    bool deeperShown = false;  // a paint nested in this one has been shown
  };
  static constexpr int kMaxPaintDepth = 4;

  // --- WindowEvents ---
  void ControlClicked(ControlHandle control) override;
  bool EditKey(ControlHandle control, int virtualKey, uint32_t modifiers) override;
  void PaintPageButton(ControlHandle control, QWidget* button) override;
  void ToolbarClicked(int position) override;
  bool WindowKey(int virtualKey, uint32_t modifiers) override;
  void TextSizeKey(int direction) override;
  void ScrollRequest(int request, int trackPosition) override;
  void WheelLines(int lines) override;
  void MenuCommand(int commandId) override;
  void WindowClosing() override;
  void ClientPainted() override;

  void TimerElapsed();
  // The page's text and the controls' names for assistive technology, after a rebuild.
  void DescribePage();
  const Control* Find(ControlHandle control) const;
  PaintLevel* Recording();  // the paint under way, or nullptr outside page paints
  void Record(DrawOp op, const char* text = nullptr, int length = 0);
  void DrawOps(QPainter& painter, const PaintLevel& level);
  void DrawText(QPainter& painter, PageFont font, const char* text, int length, const Rect& rect,
                uint32_t flags);
  const QFont& FontOf(PageFont font) const;
  void DrawPage(const PaintLevel& level);  // into back_, then shown
  // Only the strip a scroll uncovered: the rest of the page image stays as it was.
  void DrawStrip(const PaintLevel& level, const QRect& strip);
  void BringForward();
  void Quit(int code);

  QtPlatformOptions options_;
  ReaderEvents* reader_ = nullptr;
  std::unique_ptr<ReaderWindow> window_;
  std::unique_ptr<SoundPlayer> sound_;
  std::unique_ptr<InstanceServer> instanceServer_;
  QTimer timer_;
  BitmapCache bitmaps_;

  // A page font and the advance of each of the 256 characters, in 1/64 pixels. Measuring is
  // summing them: the layout measures every prefix of a line that ends in a space, and Qt's
  // text layout for each would cost more than the rest of a page turn together.
  struct PageFontTable {
    QFont font;
    AdvanceTable metrics;
  };
  void SetPageFont(PageFontTable& table, const QFont& font);

  // The page font's family, known from the first font the platform makes.
  const QString& PageFamily();

  std::optional<QString> pageFamily_;
  PageFontTable pageFonts_[2];
  QString textScratch_;  // reused for every drawn text

  std::unordered_map<ControlHandle, Control> controls_;
  ControlHandle nextControl_ = 1;
  std::array<QPointer<ToolbarButton>, toolbar::kButtonCount> toolbar_{};
  std::array<uint16_t, toolbar::kButtonCount> toolbarBitmaps_{};
  std::array<int, toolbar::kButtonCount> toolbarCommands_{};

  std::array<PaintLevel, kMaxPaintDepth> levels_;
  QImage back_;  // the page image being drawn; swapped with the client area's
  std::optional<QRect> scrolledStrip_;  // set by ScrollPageArea for the paint that follows
  int depth_ = 0;
  QPainter* buttonPainter_ = nullptr;  // set while the core draws a page button
  QPoint buttonOrigin_;
  int raiseRequests_ = 0;
  int corePaints_ = 0;
  bool closing_ = false;

  // Timing of the first page on screen and of page turns.
  bool firstPaintReported_ = false;
  bool soundPreloadPosted_ = false;
  bool inputPending_ = false;
  bool shownSinceInput_ = false;
  QElapsedTimer inputClock_;
  posix::ProgressFiles progressFiles_;            // in the current directory
  std::vector<QPointer<QMessageBox>> openBoxes_;  // the message boxes open, innermost last
  bool stopping_ = false;
};

}  // namespace qm::qt
