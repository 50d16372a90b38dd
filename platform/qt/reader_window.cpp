#include "platform/qt/reader_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWheelEvent>

#include "shell/menu.h"
#include "shell/reader_events.h"

namespace qm::qt {

namespace {

// A menu of the window's own beside the reader's menu: the keys, where a reader looks for help.
constexpr const char* kHelpMenuTitle = "&Help";
constexpr const char* kKeysItem = "&Keys";
constexpr const char* kKeysCaption = "Keys";
constexpr const char* kKeysText =
    "1 to 9: choose the page's first to ninth button (its digit is at its left)\n"
    "Tab: the next button; Space or Return: press it\n"
    "Return in an answer box: give the answer\n"
    "Backspace or Ctrl+Z: take the last choice back\n"
    "F1: help; Ctrl+I: information\n"
    "Alt+Left: Return; Alt+Up: Prev; Alt+Down: Next\n"
    "Page Up, Page Down, Home, End, Up, Down: scroll\n"
    "Ctrl+plus, Ctrl+minus, Ctrl+0: larger, smaller, normal text";

constexpr int kWheelNotch = 120;   // angle delta of one wheel step
constexpr int kLinesPerNotch = 3;  // the usual desktop setting

int WheelLines(QWheelEvent* event, int* remainder) {
  *remainder += event->angleDelta().y();
  const int notches = *remainder / kWheelNotch;
  *remainder -= notches * kWheelNotch;
  return -notches * kLinesPerNotch;  // wheel away from the user scrolls towards the top
}

}  // namespace

int VirtualKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return kVkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kVkReturn;
    case Qt::Key_PageUp:
      return kVkPrior;
    case Qt::Key_PageDown:
      return kVkNext;
    case Qt::Key_End:
      return kVkEnd;
    case Qt::Key_Home:
      return kVkHome;
    case Qt::Key_Up:
      return kVkUp;
    case Qt::Key_Down:
      return kVkDown;
    case Qt::Key_Left:
      return kVkLeft;
    case Qt::Key_Right:
      return kVkRight;
    case Qt::Key_Backspace:
      return kVkBack;
    case Qt::Key_Space:
      return kVkSpace;
    case Qt::Key_F1:
      return kVkF1;
    default:
      break;
  }
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return kVkDigit0 + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return kVkLetterA + (qtKey - Qt::Key_A);
  return 0;
}

uint32_t ModifiersOf(Qt::KeyboardModifiers modifiers) {
  uint32_t bits = 0;
  if (modifiers & Qt::ShiftModifier) bits |= kModShift;
  if (modifiers & Qt::ControlModifier) bits |= kModControl;
  if (modifiers & Qt::AltModifier) bits |= kModAlt;
  return bits;
}

bool IsTextSizeKey(const QKeyEvent* event, int* direction) {
  if (!(event->modifiers() & Qt::ControlModifier) || (event->modifiers() & Qt::AltModifier)) {
    return false;
  }
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:  // the plus key without Shift
      *direction = 1;
      return true;
    case Qt::Key_Minus:
      *direction = -1;
      return true;
    case Qt::Key_0:
      *direction = 0;
      return true;
    default:
      return false;
  }
}

// ----- ClientArea ----------------------------------------------------------------------------

ClientArea::ClientArea(WindowEvents* events, QWidget* parent) : QWidget(parent), events_(events) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);  // the page image covers the whole area
}

void ClientArea::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (image_.isNull()) {
    painter.fillRect(event->rect(), PageColour());
  } else {
    painter.drawImage(event->rect(), image_, event->rect());
  }
  painter.end();
  events_->ClientPainted();
}

void ClientArea::keyPressEvent(QKeyEvent* event) {
  int direction = 0;
  if (IsTextSizeKey(event, &direction)) {
    events_->TextSizeKey(direction);
    event->accept();
    return;
  }
  const int key = VirtualKeyOf(event->key());
  if (key != 0 && events_->WindowKey(key, ModifiersOf(event->modifiers()))) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ClientArea::wheelEvent(QWheelEvent* event) {
  const int lines = WheelLines(event, &wheelRemainder_);
  if (lines != 0) events_->WheelLines(lines);
  event->accept();
}

// ----- PageScrollBar -------------------------------------------------------------------------

PageScrollBar::PageScrollBar(WindowEvents* events, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent), events_(events) {
  setFocusPolicy(Qt::NoFocus);
  setSingleStep(kScrollLine);
  connect(this, &QAbstractSlider::actionTriggered, this, &PageScrollBar::Action);
  Show(shown_);
}

void PageScrollBar::Show(const ScrollBarState& state) {
  shown_ = state;
  // The platform's rule: with a range 0..max and a page p the position runs to max - p + 1.
  const int last = state.max - state.page + 1;
  const QSignalBlocker blocker(this);
  setEnabled(last > 0);
  setRange(0, last > 0 ? last : 0);
  setPageStep(state.page > 0 ? state.page : 1);
  setValue(state.pos);
  setSliderPosition(state.pos);
}

void PageScrollBar::Action(int action) {
  int request = -1;
  switch (action) {
    case SliderSingleStepAdd:
      request = kSbLineDown;
      break;
    case SliderSingleStepSub:
      request = kSbLineUp;
      break;
    case SliderPageStepAdd:
      request = kSbPageDown;
      break;
    case SliderPageStepSub:
      request = kSbPageUp;
      break;
    case SliderToMinimum:
      request = kSbTop;
      break;
    case SliderToMaximum:
      request = kSbBottom;
      break;
    case SliderMove:
      request = kSbThumbTrack;
      dragged_ = true;
      break;
    default:
      return;
  }
  const int track = sliderPosition();
  // The bar moves only when the core says so (Show); undo the step the slider took itself.
  setSliderPosition(shown_.pos);
  events_->ScrollRequest(request, track);
}

void PageScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  QScrollBar::mouseReleaseEvent(event);
  if (dragged_) {
    dragged_ = false;
    events_->ScrollRequest(kSbThumbPosition, shown_.pos);
  }
  events_->ScrollRequest(kSbEndScroll, shown_.pos);
}

void PageScrollBar::wheelEvent(QWheelEvent* event) {
  const int lines = WheelLines(event, &wheelRemainder_);
  if (lines != 0) events_->WheelLines(lines);
  event->accept();
}

// ----- PageButton ----------------------------------------------------------------------------

PageButton::PageButton(ControlHandle handle, bool bordered, WindowEvents* events, QWidget* parent)
    : QAbstractButton(parent), handle_(handle), bordered_(bordered), events_(events) {
  // Tab only: a click leaves the focus where it was, so the page keeps its keys.
  setFocusPolicy(Qt::TabFocus);
  connect(this, &QAbstractButton::clicked, this, [this] { events_->ControlClicked(handle_); });
}

void PageButton::paintEvent(QPaintEvent* /*event*/) { events_->PaintPageButton(handle_, this); }

void PageButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier) {
    click();  // the click may rebuild the page: this button is then hidden, awaiting deletion
    return;
  }
  // Space is the button's own; other keys (digits, the toolbar's) go on to the page.
  QAbstractButton::keyPressEvent(event);
}

void PageButton::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  update();  // the focus mark
}

void PageButton::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  update();
}

// ----- EditBox -------------------------------------------------------------------------------

EditBox::EditBox(ControlHandle handle, WindowEvents* events, QWidget* parent)
    : QLineEdit(parent), handle_(handle), events_(events) {
  // A plain white box with a thin black border, as the page's edit controls look elsewhere.
  setStyleSheet(
      QStringLiteral("QLineEdit { border: 1px solid black; background: white;"
                     " color: black; padding: 0px 1px; }"));
}

bool EditBox::event(QEvent* event) {
  // Tab must be seen before the widget's focus chain takes it.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    int direction = 0;
    if (IsTextSizeKey(key, &direction)) {
      events_->TextSizeKey(direction);
      return true;
    }
    const int code = VirtualKeyOf(key->key());
    const uint32_t modifiers = ModifiersOf(key->modifiers());
    // The box's own keys stay with it; Tab, Return, the arrows and the toolbar's keys (with
    // Ctrl or Alt, or F1) go to the reader first.
    const bool reader = code == kVkTab || code == kVkReturn || code == kVkUp || code == kVkDown ||
                        code == kVkF1 || (modifiers & (kModControl | kModAlt)) != 0;
    if (code != 0 && reader && events_->EditKey(handle_, code, modifiers)) {
      // The command may have rebuilt the page: this box is hidden and awaits deletion.
      return true;
    }
  }
  return QLineEdit::event(event);
}

void EditBox::keyPressEvent(QKeyEvent* event) {
  QLineEdit::keyPressEvent(event);
  event->accept();  // Page Up, Page Down and the like stay in the box
}

// ----- ToolbarButton -------------------------------------------------------------------------

ToolbarButton::ToolbarButton(int position, WindowEvents* events, QWidget* parent)
    : QPushButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QAbstractButton::clicked, this,
          [events, position] { events->ToolbarClicked(position); });
}

void ToolbarButton::SetPicture(const QImage* picture) {
  picture_ = picture ? *picture : QImage();
  greyed_ = QImage();
  update();
}

QImage GreyedPicture(const QImage& picture) {
  constexpr int kDarkBelow = 128;  // lightness of the pixels that are strokes
  const QColor shadow(128, 128, 128);
  const QColor highlight(Qt::white);
  QImage greyed(picture.size(), QImage::Format_ARGB32);
  greyed.fill(Qt::transparent);
  const auto dark = [&](int x, int y) { return picture.pixelColor(x, y).lightness() < kDarkBelow; };
  // The white edge first, one pixel down and right, then the grey strokes over it.
  for (int y = 0; y + 1 < picture.height(); ++y) {
    for (int x = 0; x + 1 < picture.width(); ++x) {
      if (dark(x, y)) greyed.setPixelColor(x + 1, y + 1, highlight);
    }
  }
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (dark(x, y)) greyed.setPixelColor(x, y, shadow);
    }
  }
  return greyed;
}

void ToolbarButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  option.icon = QIcon();
  style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
  if (picture_.isNull()) return;
  // Centred at its natural size.
  QPoint origin((width() - picture_.width()) / 2, (height() - picture_.height()) / 2);
  if (isDown()) origin += QPoint(1, 1);
  if (isEnabled()) {
    painter.drawImage(origin, picture_);
    return;
  }
  if (greyed_.isNull()) greyed_ = GreyedPicture(picture_);
  painter.drawImage(origin, greyed_);
}

// ----- ReaderWindow --------------------------------------------------------------------------

ReaderWindow::ReaderWindow(WindowEvents* events)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      events_(events),
      menuBar_(new QMenuBar(this)),
      client_(new ClientArea(events, this)),
      scrollBar_(new PageScrollBar(events, this)) {
  menuBar_->setNativeMenuBar(false);  // the menu takes its row in the window on every desktop
  BuildMenu();
  // The classic face colour, which the toolbar pictures are drawn on.
  setPalette(QPalette(ButtonFaceColour()));
}

void ReaderWindow::BuildMenu() {
  QMenu* popup = menuBar_->addMenu(QString::fromLatin1(menu::kTitle));
  for (const menu::Item& item : menu::kItems) {
    if (menu::IsSeparator(item)) {
      popup->addSeparator();
      continue;
    }
    const int id = item.command;
    QAction* action = popup->addAction(QString::fromLatin1(item.caption), this,
                                       [this, id] { events_->MenuCommand(id); });
    action->setData(id);
  }
  QMenu* help = menuBar_->addMenu(QString::fromLatin1(kHelpMenuTitle));
  help->addAction(QString::fromLatin1(kKeysItem), this, [this] {
    QMessageBox::information(this, QString::fromLatin1(kKeysCaption),
                             QString::fromLatin1(kKeysText));
  });
}

void ReaderWindow::Arrange(int width, int height) {
  setFixedSize(width, height);
  const int menuHeight = menuBar_->sizeHint().height();
  const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar_);
  const int clientHeight = height - menuHeight;
  menuBar_->setGeometry(0, 0, width, menuHeight);
  client_->setGeometry(0, menuHeight, width - barWidth, clientHeight);
  scrollBar_->setGeometry(width - barWidth, menuHeight, barWidth, clientHeight);
}

void ReaderWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  events_->WindowClosing();
}

}  // namespace qm::qt
