// platform/qt: the widgets of the reader's one window. They hold no reader logic: each user
// action is reported through WindowEvents, which QtPlatform turns into calls of the core.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

#include "platform/platform.h"

class QMenuBar;

namespace qm::qt {

// The colours the platform itself paints with.
inline QColor PageColour() { return Qt::white; }
inline QColor ButtonFaceColour() { return QColor(212, 208, 200); }
inline QColor InkColour() { return Qt::black; }

// What the widgets report.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void ControlClicked(ControlHandle control) = 0;
  // A key in an edit box; true when the reader took it.
  virtual bool EditKey(ControlHandle control, int virtualKey, uint32_t modifiers) = 0;
  virtual void PaintPageButton(ControlHandle control, QWidget* button) = 0;
  virtual void ToolbarClicked(int position) = 0;
  // true when the reader took it; modifiers are the kMod* bits held with the key.
  virtual bool WindowKey(int virtualKey, uint32_t modifiers) = 0;
  // Ctrl+plus (direction 1), Ctrl+minus (-1) and Ctrl+0 (0): the page text size.
  virtual void TextSizeKey(int direction) = 0;
  virtual void ScrollRequest(int request, int trackPosition) = 0;
  virtual void WheelLines(int lines) = 0;  // positive: towards the end of the page
  virtual void MenuCommand(int commandId) = 0;
  virtual void WindowClosing() = 0;
  virtual void ClientPainted() = 0;  // the page image reached the screen
};

// The Win32 virtual-key code of a Qt key, or 0 for a key the reader never looks at.
int VirtualKeyOf(int qtKey);
// The kMod* bits of Qt's modifiers.
uint32_t ModifiersOf(Qt::KeyboardModifiers modifiers);
// Ctrl with plus, minus or 0: true with the text size direction in *direction.
bool IsTextSizeKey(const QKeyEvent* event, int* direction);

// The client area: the page image the core painted, with the page controls and the toolbar
// as children.
class ClientArea : public QWidget {
 public:
  ClientArea(WindowEvents* events, QWidget* parent);
  // The image shown from now on (swapped in, so the previous one can be reused).
  QImage& image() { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  WindowEvents* events_;
  QImage image_;
  int wheelRemainder_ = 0;
};

// The vertical scroll bar: shows the range the core computed and reports every request
// without moving by itself.
class PageScrollBar : public QScrollBar {
 public:
  PageScrollBar(WindowEvents* events, QWidget* parent);
  void Show(const ScrollBarState& state);
  const ScrollBarState& shown() const { return shown_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Action(int action);
  WindowEvents* events_;
  ScrollBarState shown_;
  bool dragged_ = false;
  int wheelRemainder_ = 0;
};

// An owner-drawn page button: the core draws its face. Tab reaches it; Space and Return
// press it.
class PageButton : public QAbstractButton {
 public:
  PageButton(ControlHandle handle, bool bordered, WindowEvents* events, QWidget* parent);
  bool bordered() const { return bordered_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  ControlHandle handle_;
  bool bordered_;
  WindowEvents* events_;
};

// A single-line answer box. Tab, Return and the Up and Down arrows go to the reader first;
// no other key leaves the box.
class EditBox : public QLineEdit {
 public:
  EditBox(ControlHandle handle, WindowEvents* events, QWidget* parent);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ControlHandle handle_;
  WindowEvents* events_;
};

// A toolbar button that shows its picture unscaled. Disabled, it shows the picture greyed on
// the button face, as Windows draws a disabled picture button: the dark strokes grey with a
// white edge below and right of them, the light ground left out.
class ToolbarButton : public QPushButton {
 public:
  ToolbarButton(int position, WindowEvents* events, QWidget* parent);
  void SetPicture(const QImage* picture);
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QImage greyed_;  // made from picture_ when it is first drawn disabled
};

// A picture greyed as a disabled button shows it (transparent where it is light).
QImage GreyedPicture(const QImage& picture);

class ReaderWindow : public QWidget {
 public:
  explicit ReaderWindow(WindowEvents* events);
  // The whole window is width x height: menu bar on top, client area and scroll bar below.
  void Arrange(int width, int height);

  ClientArea* client() const { return client_; }
  PageScrollBar* scrollBar() const { return scrollBar_; }
  QMenuBar* menuBar() const { return menuBar_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  WindowEvents* events_;
  QMenuBar* menuBar_;
  ClientArea* client_;
  PageScrollBar* scrollBar_;
};

}  // namespace qm::qt
