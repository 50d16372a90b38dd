/*
 * Carries the reader's calls for a window, controls, text, pictures and sound over to Qt, and Qt's
 * events back to the reader. RepaintNow runs OnPaint and records its drawing as a list of
 * operations, which is then drawn into an image that the client area shows; a page button's
 * drawing goes straight to the button through buttonPainter_. Page controls are known by handle
 * and looked up through Find, so a late event from a destroyed one is dropped. Attach has to come
 * before CreateMainWindow, which sends OnCreate and OnSize. Once closing_ is set, input is no
 * longer passed on.
 */
#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSysInfo>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/posix/progress_file.h"
#include "platform/qt/cp1252.h"
#include "platform/qt/font_advances.h"
#include "platform/qt/single_instance.h"
#include "platform/qt/sound_player.h"

namespace qm::qt {

namespace {

constexpr int kWindowFontPixels = 11;  // the window's own font: 15 px high, 7 px on average
constexpr int kPageFontCount = 2;
constexpr int kMetricsProbePixels = 100;
constexpr const char* kDefaultCaption = "Error";
constexpr int kDefaultPixelsPerInch = 96;

// Started before main runs, so the first-paint time includes the program's own start-up.
const QElapsedTimer& ProcessClock() {
  static const QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock;
}
[[maybe_unused]] const QElapsedTimer& kStartClock = ProcessClock();

// Moves the pixels of area (logical coordinates) in image by dy lines.
void ScrollImage(QImage* image, const QRect& area, int dy) {
  const qreal ratio = image->devicePixelRatio();
  const QRect pixels =
      QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toRect();
  // Clipped to the image, so that scanLine is not asked for a row outside it; an area partly off
  // the window moves only its visible part.
  const QRect bounded = pixels & image->rect();
  const int shift = qRound(dy * ratio);
  // When the shift is as tall as the area no row survives it, and the pixels are left for the
  // paint to replace.
  if (bounded.isEmpty() || std::abs(shift) >= bounded.height()) return;
  const int bytesPerPixel = image->depth() / 8;
  const auto rowBytes = static_cast<size_t>(bounded.width() * bytesPerPixel);
  const int offset = bounded.left() * bytesPerPixel;
  const int rows = bounded.height() - std::abs(shift);
  // Copied in the order that never reads a row already overwritten.
  for (int i = 0; i < rows; ++i) {
    // With rows 0 to 99 and a shift of -20, 80 rows are copied from the top down, 20 to 0 first;
    // with +20 from the bottom up, 79 to 99 first.
    const int to = shift < 0 ? bounded.top() + i : bounded.bottom() - i;
    const int from = to - shift;
    std::memmove(image->scanLine(to) + offset, image->constScanLine(from) + offset, rowBytes);
  }
}

int FontIndex(PageFont font) { return font == PageFont::Bold ? 1 : 0; }

QRect ToQRect(const Rect& rect) { return QRect(rect.left, rect.top, rect.width(), rect.height()); }

void Invert(QPainter& painter, const Rect& rect) {
  const QPainter::CompositionMode mode = painter.compositionMode();
  // XOR with white turns each colour into its opposite, so inverting the same rectangle twice
  // restores it. The old mode is put back because the same painter goes on to draw the next
  // operation.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.fillRect(ToQRect(rect), Qt::white);
  painter.setCompositionMode(mode);
}

int TextFlags(uint32_t flags) {
  int qtFlags = 0;
  // Centre wins if both centre and right are set. Centre, vertical centre and single line together
  // give AlignHCenter, AlignVCenter and TextSingleLine; without single line the same text starts
  // at the top.
  if (flags & kDtCenter) {
    qtFlags |= Qt::AlignHCenter;
  } else if (flags & kDtRight) {
    qtFlags |= Qt::AlignRight;
  } else {
    qtFlags |= Qt::AlignLeft;
  }
  const bool singleLine = (flags & kDtSingleLine) != 0;
  // Vertical centring applies to single lines only; otherwise text starts at the top.
  qtFlags |= singleLine && (flags & kDtVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
  if (singleLine) qtFlags |= Qt::TextSingleLine;
  if (!(flags & kDtNoPrefix)) qtFlags |= Qt::TextShowMnemonic;
  return qtFlags;
}

// The pixel (em) size of a font whose cell height (ascent + descent) is cellHeight.
int PixelSizeForCell(const QString& family, int cellHeight) {
  QFont probe(family);
  probe.setPixelSize(kMetricsProbePixels);
  // If the probe at 100 px measures 125 px high, a cell of 20 px gives 20 * 100 / 125 = 16 px.
  const qreal cell = QFontMetricsF(probe).height();
  return cell > 0 ? qRound(cellHeight * kMetricsProbePixels / cell) : cellHeight;
}

}  // namespace

QtPlatform::QtPlatform(QtPlatformOptions options)
    : options_(std::move(options)), sound_(std::make_unique<SoundPlayer>()) {
  // The page fonts and their advance tables are made once, by CreatePageFonts, for the size
  // the page uses. The toolbar's pictures, which every start shows, are read before any font
  // is looked up: the first lookup may wait for fontconfig (see beforeFirstFont).
  for (int id = toolbar::kFirstBitmap; id <= toolbar::kLastBitmap; ++id) {
    bitmaps_.Find(static_cast<uint16_t>(id));
  }
  timer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 100 ms late at 2000 ms
  // timer_ is a member, so the connection ends with it and the lambda cannot outlive this object.
  QObject::connect(&timer_, &QTimer::timeout, [this] { TimerElapsed(); });
}

void QtPlatform::Attach(ReaderEvents* reader) {
  reader_ = reader;
  if (!reader_) return;
  const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromLatin1(kSettingsOrganization),
                           QString::fromLatin1(kSettingsApplication));
  bool valid = false;
  const int percent = settings.value(QString::fromLatin1(kTextSizeSetting)).toInt(&valid);
  // A missing or non-numeric setting leaves valid false, and the reader keeps the size it has.
  if (valid) reader_->SetTextSize(percent);
}

void QtPlatform::TextSizeKey(int direction) {
  if (!reader_ || closing_) return;
  // The percentage stored is the one StepTextSize reports back, and Attach reads it again under
  // the same key at the next start.
  const int percent = reader_->StepTextSize(direction);
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromLatin1(kSettingsOrganization),
                     QString::fromLatin1(kSettingsApplication));
  settings.setValue(QString::fromLatin1(kTextSizeSetting), percent);
}

void QtPlatform::DescribePage() {
  if (!reader_ || !window_) return;
  const ReaderEvents& reader = *reader_;
  // The controls get their names before the page is announced, so a client that looks into the
  // page on the announcement finds them. A command id is its kind's base plus the index on the
  // page: base + 2 is button 2.
  for (const auto& [handle, control] : controls_) {
    if (!control.widget) continue;
    if (control.kind == ControlKind::PageButton || control.kind == ControlKind::PictureButton) {
      const int index = control.commandId - kPageButtonIdBase;
      control.widget->setAccessibleName(ButtonName(reader, index, options_.describePicture));
    } else if (control.kind == ControlKind::EditBox) {
      control.widget->setAccessibleName(EditBoxPrompt(reader, control.commandId - kEditBoxIdBase));
    }
  }
  AnnouncePage(window_->client(), window_->windowTitle(), PageHeading(reader),
               PageReadingText(reader, options_.describePicture));
}

void QtPlatform::TimerElapsed() {
  if (reader_ && !closing_) reader_->OnTimer(kOpeningTimerId);
}

QtPlatform::~QtPlatform() {
  // Page controls are children of the window and go with it.
  controls_.clear();
  // Destroyed here, while the other members still exist: an event that a dying widget sends
  // reaches an empty controls_, where Find returns null.
  window_.reset();
}

// ----- For tests -----------------------------------------------------------------------------

const QtPlatform::Control* QtPlatform::Find(ControlHandle control) const {
  // A control whose widget has gone counts as unknown, so callers test one pointer. Handles are
  // counted up by CreateControl and not used again, so an old handle cannot reach a newer control.
  auto found = controls_.find(control);
  return found == controls_.end() || !found->second.widget ? nullptr : &found->second;
}

QWidget* QtPlatform::ControlWidget(ControlHandle control) const {
  const Control* c = Find(control);
  return c ? c->widget.data() : nullptr;
}

QWidget* QtPlatform::FindControl(int commandId) const {
  QWidget* newest = nullptr;
  ControlHandle newestHandle = kNoControl;
  for (const auto& [handle, control] : controls_) {
    if (control.widget && control.commandId == commandId && handle > newestHandle) {
      newest = control.widget;
      newestHandle = handle;
    }
  }
  return newest;
}

ToolbarButton* QtPlatform::toolbarButton(int position) const {
  if (position < 0 || position >= toolbar::kButtonCount) return nullptr;
  return toolbar_[static_cast<size_t>(position)];
}

uint16_t QtPlatform::toolbarBitmap(int position) const {
  if (position < 0 || position >= toolbar::kButtonCount) return 0;
  return toolbarBitmaps_[static_cast<size_t>(position)];
}

const QFont& QtPlatform::pageFont(PageFont font) const { return FontOf(font); }

void QtPlatform::MarkInput() {
  // Starts the measurement that ClientPainted reports. shownSinceInput_ is cleared so that a
  // repaint of the old picture does not count as the answer; DrawPage or DrawStrip sets it again.
  inputClock_.start();
  inputPending_ = true;
  shownSinceInput_ = false;
}

// ----- Message boxes -------------------------------------------------------------------------

int QtPlatform::RunBox(QMessageBox& box) {
  box.setTextFormat(Qt::PlainText);
  // exec runs an event loop of its own, so a second box can open on top of the first. The inner
  // exec returns first, so the last entry is the one to remove.
  openBoxes_.emplace_back(&box);
  const int result = box.exec();
  openBoxes_.pop_back();
  // The close waits until the code that opened the boxes has seen them end.
  if (stopping_ && openBoxes_.empty()) PostClose();
  return result;
}

void QtPlatform::ShowMessage(const char* text, const char* caption) {
  if (stopping_) return;
  // No owner window: the box stands on its own, as the reader's error messages do.
  QMessageBox box(QMessageBox::NoIcon,
                  caption ? FromCp1252(caption) : QString::fromLatin1(kDefaultCaption),
                  FromCp1252(text), QMessageBox::Ok);
  RunBox(box);
}

bool QtPlatform::AskYesNo(const char* text, const char* caption) {
  // Once stopping, the answer is no without asking, the same answer that Stop gives to a box
  // already open.
  if (stopping_) return false;
  QMessageBox box(QMessageBox::NoIcon, FromCp1252(caption), FromCp1252(text),
                  QMessageBox::Yes | QMessageBox::No, window_.get());
  box.setDefaultButton(QMessageBox::Yes);
  return RunBox(box) == QMessageBox::Yes;
}

void QtPlatform::Stop() {
  // Set before the boxes are ended, so that the code they return to cannot open another one.
  stopping_ = true;
  // Each box's loop ends; the code that opened it goes on (a page build to its end), and the
  // close posted once the last box is gone ends the main loop.
  for (const QPointer<QMessageBox>& box : openBoxes_) {
    if (box) box->done(QMessageBox::No);
  }
  if (openBoxes_.empty()) PostClose();
}

// ----- Main window ---------------------------------------------------------------------------

void QtPlatform::CreateMainWindow(const char* className, const char* caption, int x, int y,
                                  int width, int height) {
  window_ = std::make_unique<ReaderWindow>(static_cast<WindowEvents*>(this));
  window_->setObjectName(QString::fromLatin1(className));
  window_->setWindowTitle(FromCp1252(caption));
  window_->setWindowIcon(ProgramIcon());
  QFont windowFont(PageFamily());
  windowFont.setPixelSize(kWindowFontPixels);
  windowFont.setWeight(QFont::Bold);
  window_->client()->setFont(windowFont);
  window_->Arrange(width, height);
  window_->move(x, y);
  // This reader holds the progress file: from now on it answers readers started after it.
  instanceServer_ = std::make_unique<InstanceServer>(
      className, [this] { BringForward(); }, nullptr);
  if (!reader_) return;
  // OnCreate comes before the first OnSize. The size is read back from the client after Arrange,
  // the same size that ClientRect reports and DrawPage fills.
  reader_->OnCreate();
  const QSize client = window_->client()->size();
  reader_->OnSize(client.width(), client.height());
}

void QtPlatform::ShowMainWindow() {
  if (!window_) return;
  window_->show();
  window_->client()->setFocus(Qt::ActiveWindowFocusReason);
}

Rect QtPlatform::ClientRect() {
  if (!window_) return Rect{};
  const QSize size = window_->client()->size();
  return Rect{0, 0, size.width(), size.height()};
}

void QtPlatform::RepaintNow() {
  if (!reader_ || !window_ || depth_ >= kMaxPaintDepth) return;
  // The strip is taken before OnPaint, so a scroll during the paint starts a strip of its own, and
  // a nested paint without one draws the full page. The return above leaves the strip for a later
  // paint.
  const std::optional<QRect> strip = std::exchange(scrolledStrip_, std::nullopt);
  PaintLevel& level = levels_[static_cast<size_t>(depth_)];
  level.ops.clear();
  level.text.clear();
  level.deeperShown = false;
  QPainter* outerButton = buttonPainter_;
  // A repaint can start while a button is being painted; with its painter still set, the page
  // would be drawn into the button instead of being recorded.
  buttonPainter_ = nullptr;
  const bool rebuild = depth_ == 0 && reader_->RebuildPending();
  ++depth_;
  ++corePaints_;
  reader_->OnPaint();
  --depth_;
  buttonPainter_ = outerButton;
  // A rebuild was pending before OnPaint and is not after it, so the paint has rebuilt the page.
  // The new page is then described to assistive technology once, not at each repaint.
  if (rebuild && !reader_->RebuildPending()) DescribePage();
  // A nested paint that drew nothing (the core declined it) leaves the outer one to be shown;
  // a complete paint nested in this one is newer than this one.
  const bool show = !level.deeperShown && (depth_ == 0 || !level.ops.empty());
  // depth_ is back at this paint's own depth. If a nested paint recorded drawing, it has marked
  // this level and this older picture is dropped; if it recorded nothing, this one is shown. At
  // depth 0 an empty list still shows, as bare page colour.
  if (!show) return;
  for (int i = 0; i < depth_; ++i) levels_[static_cast<size_t>(i)].deeperShown = true;
  if (strip) {
    DrawStrip(level, *strip);
  } else {
    DrawPage(level);
  }
}

void QtPlatform::DrawStrip(const PaintLevel& level, const QRect& strip) {
  QImage& image = window_->client()->image();
  if (image.isNull()) {
    DrawPage(level);
    return;
  }
  QPainter painter(&image);
  painter.setClipRect(strip);
  painter.fillRect(strip, PageColour());
  // The complete list is replayed and the clip confines it to the strip, leaving the scrolled
  // pixels outside as they are.
  DrawOps(painter, level);
  painter.end();
  shownSinceInput_ = true;
  window_->client()->update(strip);
}

void QtPlatform::DrawPage(const PaintLevel& level) {
  // The whole client area is erased and drawn: the paint covers all of it.
  const qreal ratio = window_->devicePixelRatioF();
  // A 600 x 400 client area at ratio 1.5 gets an image of 900 x 600 pixels. With the ratio set on
  // the image, drawing keeps to window coordinates.
  const QSize pixels = window_->client()->size() * ratio;
  if (back_.size() != pixels || back_.devicePixelRatio() != ratio) {
    back_ = QImage(pixels, QImage::Format_RGB32);
    back_.setDevicePixelRatio(ratio);
  }
  back_.fill(PageColour());
  QPainter painter(&back_);
  DrawOps(painter, level);
  painter.end();
  // The finished picture replaces the shown one in a single step, so the client does not show a
  // half-drawn page. The painter must have ended by then. back_ now holds the former picture,
  // whose size is checked before it is reused.
  window_->client()->image().swap(back_);
  shownSinceInput_ = true;
  window_->client()->update();
}

void QtPlatform::PostClose() {
  if (!window_) return;
  // A zero timer fires from the event loop, after the current call has unwound. With the window as
  // context it is dropped if the window is destroyed first.
  QTimer::singleShot(0, window_.get(), [this] {
    if (window_) window_->close();
  });
}

void QtPlatform::PostScrollRequest(int request) {
  if (!window_) return;
  QTimer::singleShot(0, window_.get(), [this, request] {
    // The position is read when the request runs, not when it is posted, since the bar may have
    // moved in between.
    if (reader_ && !closing_) reader_->OnVScroll(request, window_->scrollBar()->shown().pos);
  });
}

void QtPlatform::StartTimer(int milliseconds) { timer_.start(milliseconds); }

void QtPlatform::StopTimer() { timer_.stop(); }

// ----- Fonts and drawing ---------------------------------------------------------------------

void QtPlatform::CreatePageFonts(int logicalHeight) {
  // A negative height is the character (em) height, which is what a pixel size means here.
  const int pixels =
      logicalHeight < 0 ? -logicalHeight : PixelSizeForCell(PageFamily(), logicalHeight);
  // A height of -16 gives 16 px directly, a positive one goes through PixelSizeForCell. Zero stays
  // zero, and the font then keeps its default size, because Qt takes only sizes above zero.
  for (int i = 0; i < kPageFontCount; ++i) {
    QFont font(PageFamily());
    if (pixels > 0) font.setPixelSize(pixels);
    font.setWeight(i == FontIndex(PageFont::Bold) ? QFont::Bold : QFont::Light);
    SetPageFont(pageFonts_[i], font);
  }
}

void QtPlatform::SetPageFont(PageFontTable& table, const QFont& requested) {
  table.font = requested;
  // Without kerning a text is as wide as the sum of its characters, as the book's layout
  // expects (the platform it was made for did not kern either).
  table.font.setKerning(false);
  table.metrics.height = QFontMetrics(table.font).height();
  // Measured from table.font after kerning is off, the same font that DrawText uses, so that
  // layout and drawing agree on widths.
  MeasureAdvances(table.font, AdvanceTable::kSubpixels, &table.metrics.advances);
}

const QString& QtPlatform::PageFamily() {
  if (!pageFamily_) {
    // The hook runs once, just before the first lookup; later calls return the stored name.
    if (options_.beforeFirstFont) options_.beforeFirstFont();
    pageFamily_ = PageFontFamily();
  }
  return *pageFamily_;
}

void QtPlatform::DeletePageFonts() {
  // Qt fonts hold no system resources; the tables stay valid for measuring after the window.
}

const QFont& QtPlatform::FontOf(PageFont font) const { return pageFonts_[FontIndex(font)].font; }

int QtPlatform::PixelsPerInchY() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInchY()) : kDefaultPixelsPerInch;
}

FontMetrics QtPlatform::DefaultFontMetrics() {
  const QFontMetrics metrics(window_ ? window_->client()->font() : QApplication::font());
  return FontMetrics{metrics.height(), metrics.averageCharWidth()};
}

Size QtPlatform::MeasureText(PageFont font, const char* text, int length) {
  const AdvanceTable& metrics = pageFonts_[FontIndex(font)].metrics;
  return Size{metrics.Width(text, length), metrics.height};
}

LineFit QtPlatform::FitLine(PageFont font, const char* text, int length, bool complete,
                            int32_t maxExtent) {
  return pageFonts_[FontIndex(font)].metrics.Fit(text, length, complete, maxExtent);
}

QtPlatform::PaintLevel* QtPlatform::Recording() {
  // RepaintNow raises depth_ before it calls OnPaint, so the current level is one below it.
  // Outside a paint there is none, and Record drops the drawing.
  return depth_ > 0 ? &levels_[static_cast<size_t>(depth_ - 1)] : nullptr;
}

void QtPlatform::Record(DrawOp op, const char* text, int length) {
  PaintLevel* level = Recording();
  if (!level) return;
  // The text is copied, because the operations are drawn after OnPaint returns, when the caller's
  // buffer may have changed. An offset is kept, not a pointer, since the string can move as it
  // grows: after a text of 5 bytes the next starts at 5.
  op.textStart = static_cast<int32_t>(level->text.size());
  op.textLength = length;
  if (length > 0) level->text.append(text, static_cast<size_t>(length));
  level->ops.push_back(op);
}

void QtPlatform::DrawOps(QPainter& painter, const PaintLevel& level) {
  // The order matters: an inversion acts on what was drawn beneath it.
  for (const DrawOp& op : level.ops) {
    switch (op.kind) {
      case DrawOp::Text:
        DrawText(painter, op.font, level.text.data() + op.textStart, op.textLength, op.rect,
                 op.flags);
        break;
      case DrawOp::Invert:
        Invert(painter, op.rect);
        break;
      case DrawOp::Bitmap:
        if (const QImage* image = bitmaps_.Find(op.bitmap)) {
          painter.drawImage(QPoint(op.rect.left, op.rect.top), *image);
        }
        break;
    }
  }
}

void QtPlatform::DrawText(QPainter& painter, PageFont font, const char* text, int length,
                          const Rect& rect, uint32_t flags) {
  FromCp1252(text, length, &textScratch_);
  painter.setFont(FontOf(font));
  painter.setPen(InkColour());
  painter.drawText(ToQRect(rect), TextFlags(flags), textScratch_);
}

void QtPlatform::DrawPageText(PageFont font, const char* text, int length, const Rect& rect,
                              uint32_t flags) {
  // The text is clipped to its rectangle, so an empty rectangle shows nothing.
  if (length <= 0 || rect.width() <= 0 || rect.height() <= 0) return;
  if (buttonPainter_) {
    DrawText(*buttonPainter_, font, text, length, rect, flags);
    return;
  }
  Record(DrawOp{DrawOp::Text, font, flags, rect, 0, 0, 0}, text, length);
}

void QtPlatform::InvertRect(const Rect& rect) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  if (buttonPainter_) {
    Invert(*buttonPainter_, rect);
    return;
  }
  Record(DrawOp{DrawOp::Invert, PageFont::Normal, 0, rect, 0, 0, 0});
}

bool QtPlatform::BitmapSize(uint16_t resourceId, Size* size) {
  const QImage* image = bitmaps_.Find(resourceId);
  // On false, size is left unwritten.
  if (!image) return false;
  *size = Size{image->width(), image->height()};
  return true;
}

void QtPlatform::DrawBitmap(uint16_t resourceId, int x, int y) {
  if (buttonPainter_) {
    if (const QImage* image = bitmaps_.Find(resourceId)) {
      buttonPainter_->drawImage(QPoint(x, y), *image);
    }
    return;
  }
  // The rectangle holds only the corner; DrawOps takes the size from the picture.
  Record(DrawOp{DrawOp::Bitmap, PageFont::Normal, 0, Rect{x, y, x, y}, 0, 0, resourceId});
}

// ----- Page controls -------------------------------------------------------------------------

ControlHandle QtPlatform::CreateControl(ControlKind kind, int commandId, const char* text,
                                        const Rect& rect, int maxChars) {
  if (!window_) return kNoControl;
  const ControlHandle handle = nextControl_++;
  QWidget* parent = window_->client();
  QWidget* widget = nullptr;
  switch (kind) {
    case ControlKind::EditBox: {
      auto* box = new EditBox(handle, this, parent);
      if (maxChars > 0) box->setMaxLength(maxChars);
      widget = box;
      break;
    }
    case ControlKind::PageButton:
    case ControlKind::PictureButton:
      // A picture button shows only its picture; a text button has a thin border.
      widget = new PageButton(handle, kind == ControlKind::PageButton, this, parent);
      break;
    case ControlKind::CommandButton: {
      auto* button = new QPushButton(FromCp1252(text), parent);
      // Without focus, a click leaves the keyboard where it was, for example in an answer box.
      button->setFocusPolicy(Qt::NoFocus);
      // The handler holds the handle, not the widget; after DestroyControl the lookup fails and
      // the click is ignored.
      QObject::connect(button, &QAbstractButton::clicked,
                       [this, handle] { ControlClicked(handle); });
      widget = button;
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(FromCp1252(text), parent);
      box->setFocusPolicy(Qt::NoFocus);
      box->setAutoFillBackground(true);  // on the button face, as check boxes are elsewhere
      QObject::connect(box, &QAbstractButton::clicked, [this, handle] { ControlClicked(handle); });
      widget = box;
      break;
    }
  }
  widget->setGeometry(ToQRect(rect));
  widget->hide();
  controls_.emplace(handle, Control{widget, kind, commandId});
  return handle;
}

void QtPlatform::DestroyControl(ControlHandle control) {
  auto found = controls_.find(control);
  if (found == controls_.end()) return;
  QPointer<QWidget> widget = found->second.widget;
  // Forgotten first: whatever this widget still reports is dropped (see Find).
  controls_.erase(found);
  if (!widget) return;
  // Asked before hide, because hiding a focused widget passes its focus on. Without the last line
  // the keyboard could end up in another control.
  const bool hadFocus = widget->hasFocus();
  widget->hide();
  // The call may come from inside this very widget's click or key handler.
  widget->deleteLater();
  if (hadFocus && window_) window_->client()->setFocus(Qt::OtherFocusReason);
}

void QtPlatform::MoveControl(ControlHandle control, const Rect& rect) {
  if (const Control* c = Find(control)) c->widget->setGeometry(ToQRect(rect));
}

void QtPlatform::ShowControl(ControlHandle control, bool visible) {
  if (const Control* c = Find(control)) c->widget->setVisible(visible);
}

void QtPlatform::FocusControl(ControlHandle control) {
  if (const Control* c = Find(control)) c->widget->setFocus(Qt::OtherFocusReason);
}

int QtPlatform::GetControlText(ControlHandle control, char* buffer, int capacity) {
  if (capacity <= 0) return 0;
  QString text;
  if (const Control* c = Find(control)) {
    if (auto* box = qobject_cast<QLineEdit*>(c->widget.data())) {
      text = box->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(c->widget.data())) {
      text = button->text();
    }
  }
  return ToCp1252(text, buffer, capacity);
}

bool QtPlatform::GetCheck(ControlHandle control) {
  const Control* c = Find(control);
  auto* button = c ? qobject_cast<QAbstractButton*>(c->widget.data()) : nullptr;
  return button && button->isChecked();
}

void QtPlatform::SetCheck(ControlHandle control, bool checked) {
  const Control* c = Find(control);
  if (auto* button = c ? qobject_cast<QAbstractButton*>(c->widget.data()) : nullptr) {
    // setChecked does not emit clicked, so setting the box from here sends no command back to the
    // reader.
    button->setChecked(checked);
  }
}

uint32_t QtPlatform::LastErrorCode() { return 0; }

void QtPlatform::PaintPageButton(ControlHandle control, QWidget* button) {
  const Control* c = Find(control);
  if (!c || !reader_) return;
  const bool bordered = static_cast<PageButton*>(button)->bordered();
  QPainter painter(button);
  painter.fillRect(button->rect(), ButtonFaceColour());
  // The border is the frame of the button; the core draws inside it, in its own coordinates.
  const QRect inside = bordered ? button->rect().adjusted(1, 1, -1, -1) : button->rect();
  painter.save();
  painter.translate(inside.topLeft());
  // Set after the translation, so the clip is in the core's coordinates: in a bordered button of
  // 80 x 24 the core draws from 0, 0 in an area of 78 x 22, one pixel inside.
  painter.setClipRect(QRect(QPoint(0, 0), inside.size()));
  // Saved and put back rather than cleared, so a button painted during another button's drawing
  // does not lose that one's painter.
  QPainter* outer = buttonPainter_;
  buttonPainter_ = &painter;
  reader_->OnDrawItem(c->commandId, Rect{0, 0, inside.width(), inside.height()},
                      button->hasFocus());
  buttonPainter_ = outer;
  // The clip and the shift must go before the border is drawn, since the border lies outside the
  // clip.
  painter.restore();
  if (bordered) {
    painter.setPen(InkColour());
    // A one-pixel outline reaches one pixel past the rectangle's size, hence the -1: for 80 x 24,
    // a rectangle of 79 x 23 covers columns 0 to 79 and rows 0 to 23.
    painter.drawRect(button->rect().adjusted(0, 0, -1, -1));
  }
}

// ----- Toolbar -------------------------------------------------------------------------------

void QtPlatform::CreateToolbarButton(int position, int commandId, const char* text,
                                     uint16_t bitmapId, const Rect& rect) {
  if (!window_ || position < 0 || position >= toolbar::kButtonCount) return;
  const auto slot = static_cast<size_t>(position);
  auto* button = new ToolbarButton(position, this, window_->client());
  button->setAccessibleName(FromCp1252(text));  // identifies the button; the picture shows
  button->setGeometry(ToQRect(rect));
  button->SetPicture(bitmaps_.Find(bitmapId));
  button->show();
  toolbar_[slot] = button;
  toolbarBitmaps_[slot] = bitmapId;
  toolbarCommands_[slot] = commandId;
}

void QtPlatform::MoveToolbarButton(int position, const Rect& rect) {
  if (ToolbarButton* button = toolbarButton(position)) button->setGeometry(ToQRect(rect));
}

void QtPlatform::SetToolbarButton(int position, uint16_t bitmapId, bool enabled) {
  ToolbarButton* button = toolbarButton(position);
  if (!button) return;
  // Every rebuild sets all three; most leave them as they were, and a repaint costs.
  uint16_t& shown = toolbarBitmaps_[static_cast<size_t>(position)];
  // shown refers to the array entry itself, so the comparison must come before the assignment
  // below.
  if (shown != bitmapId) button->SetPicture(bitmaps_.Find(bitmapId));
  shown = bitmapId;
  button->setEnabled(enabled);
}

void QtPlatform::ToolbarClicked(int position) {
  if (!reader_ || closing_ || position < 0 || position >= toolbar::kButtonCount) return;
  MarkInput();
  reader_->OnCommand(toolbarCommands_[static_cast<size_t>(position)], 0);
}

// ----- Scroll bar and scrolling --------------------------------------------------------------

void QtPlatform::SetScrollBar(const ScrollBarState& state) {
  if (window_) window_->scrollBar()->Show(state);
}

void QtPlatform::ScrollPageArea(const Rect& pageRect, int dy) {
  if (!window_ || dy == 0) return;
  const QRect area = ToQRect(pageRect) & window_->client()->rect();
  for (auto& [handle, control] : controls_) {
    // Negative dy moves the page up. Controls that touch the area move with it; those elsewhere
    // stay.
    if (control.widget && control.widget->geometry().intersects(area)) {
      control.widget->move(control.widget->pos() + QPoint(0, dy));
    }
  }
  // The drawn pixels move too; the paint that follows draws only the strip they uncovered.
  QImage& image = window_->client()->image();
  if (!image.isNull()) ScrollImage(&image, area, dy);
  QRect strip = area;
  // For an area of rows 0 to 399, dy = -20 uncovers rows 380 to 399 and dy = 20 rows 0 to 19. A
  // move of the full height or more uncovers the area entirely.
  if (std::abs(dy) < area.height()) {
    strip = dy < 0 ? QRect(area.left(), area.bottom() + 1 + dy, area.width(), -dy)
                   : QRect(area.left(), area.top(), area.width(), dy);
  }
  scrolledStrip_ = scrolledStrip_ ? scrolledStrip_->united(strip) : strip;
  window_->client()->update(area);
}

// ----- Sound and system ----------------------------------------------------------------------

void QtPlatform::PlayWave(const char* name) { sound_->Play(QString::fromLatin1(name)); }

void QtPlatform::StopSound() { sound_->Stop(); }

int QtPlatform::ScreenHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

void QtPlatform::OsVersion(int* major, int* minor) {
  // The kernel's version, "6.1.0-18-amd64" giving 6 and 1.
  const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
  *major = parts.size() > 0 ? parts[0].toInt() : 0;
  *minor = parts.size() > 1 ? parts[1].section(QLatin1Char('-'), 0, 0).toInt() : 0;
}

uint32_t QtPlatform::TickCount() {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  // The count wraps after 2^32 ms, about 49.7 days, so compare two ticks by unsigned subtraction,
  // not by order. The steady clock is not moved by changes to the system time.
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ----- Progress file -------------------------------------------------------------------------

FileHandle QtPlatform::LockProgress(const char* lockName) { return progressFiles_.Lock(lockName); }

void QtPlatform::UnlockProgress(FileHandle lock) { progressFiles_.Unlock(lock); }

int QtPlatform::ReadProgress(const char* name, void* buffer, int size) {
  return progressFiles_.Read(name, buffer, size);
}

bool QtPlatform::ReplaceProgress(const char* name, const char* tempName, const void* data,
                                 int size) {
  return progressFiles_.Replace(name, tempName, data, size);
}

bool QtPlatform::BringRunningReaderForward(const char* className) {
  // False means that no running reader answered. className has to match the name that
  // CreateMainWindow gives to InstanceServer.
  if (!AskRunningReaderForward(className)) return false;
  // Said before this reader exits 1, so that one started from a shell knows why.
  std::fprintf(stderr, "Quenmoor is already open in this folder; showing it\n");
  return true;
}

void QtPlatform::BringForward() {
  ++raiseRequests_;
  if (!window_) return;
  if (window_->isMinimized()) window_->showNormal();
  // Changing the window's flags hides it: show it again, above every other window.
  if (!(window_->windowFlags() & Qt::WindowStaysOnTopHint)) {
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
  window_->client()->update();
}

// ----- Events from the window ----------------------------------------------------------------

void QtPlatform::ControlClicked(ControlHandle control) {
  const Control* c = Find(control);
  if (!c || !reader_ || closing_) return;
  MarkInput();
  reader_->OnCommand(c->commandId, 0);
}

bool QtPlatform::EditKey(ControlHandle control, int virtualKey, uint32_t modifiers) {
  const Control* c = Find(control);
  if (!c || !reader_ || closing_) return false;
  if (virtualKey == kVkReturn || virtualKey == kVkTab) MarkInput();
  return reader_->OnEditKey(c->commandId, virtualKey, modifiers);
}

bool QtPlatform::WindowKey(int virtualKey, uint32_t modifiers) {
  return reader_ && !closing_ && reader_->OnKeyDown(virtualKey, modifiers);
}

void QtPlatform::ScrollRequest(int request, int trackPosition) {
  if (reader_ && !closing_) reader_->OnVScroll(request, trackPosition);
}

void QtPlatform::WheelLines(int lines) {
  const int request = lines > 0 ? kSbLineDown : kSbLineUp;
  for (int i = 0; i < std::abs(lines); ++i) {
    // A count of 3 sends three line-down requests, -2 two line-up ones, 0 none. The position is
    // read again for each, since the one before may have moved the bar.
    ScrollRequest(request, window_ ? window_->scrollBar()->shown().pos : 0);
  }
}

void QtPlatform::MenuCommand(int commandId) {
  if (!reader_ || closing_) return;
  MarkInput();
  reader_->OnCommand(commandId, 0);
}

void QtPlatform::WindowClosing() {
  if (closing_) return;
  // Set first, so that input set off by OnDestroy finds closing_ true and is not sent to the
  // reader, and a second close does nothing. Quit comes last, when OnDestroy has returned.
  closing_ = true;
  timer_.stop();
  if (reader_) reader_->OnDestroy();
  Quit(0);
}

void QtPlatform::Quit(int code) {
  if (options_.quit) {
    options_.quit(code);
  } else {
    QCoreApplication::exit(code);
  }
}

void QtPlatform::ClientPainted() {
  if (!soundPreloadPosted_) {
    soundPreloadPosted_ = true;
    // Once the first page is on the screen the sound module is loaded, in the first idle
    // moment, so that the first sound does not wait for it.
    QTimer::singleShot(0, window_.get(), [this] {
      // Asked when the timer fires, not when it is posted: the reader may be detached or its sound
      // switched off by then.
      if (reader_ && reader_->SoundOn()) {
        sound_->Preload();
      }
    });
  }
  if (!options_.timing) return;
  if (!firstPaintReported_) {
    firstPaintReported_ = true;
    std::fprintf(stderr, "qm-timing first-paint since-start-ms=%.1f epoch-ms=%lld\n",
                 static_cast<double>(ProcessClock().nsecsElapsed()) / 1e6,
                 static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
  }
  // Both flags are needed: a paint that shows the old picture again leaves the input pending.
  // Clearing it gives at most one line per input.
  if (inputPending_ && shownSinceInput_) {
    inputPending_ = false;
    std::fprintf(stderr, "qm-timing page-turn ms=%.3f paragraph=%d\n",
                 static_cast<double>(inputClock_.nsecsElapsed()) / 1e6,
                 reader_ ? reader_->Position().currentParagraph : 0);
  }
}

}  // namespace qm::qt
