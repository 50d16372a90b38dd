// A Qt reader run inside the test process: a temporary directory as the current directory (the
// progress file and the single-instance socket live there), the real QtPlatform, and helpers
// that act as the user does (clicks, keys, menu, message boxes) and read what the reader shows.
#pragma once

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>

#include "book/book.h"
#include "platform/qt/qt_platform.h"
#include "shell/reader.h"

namespace qm::qt::test {

class ReaderHarness {
 public:
  // Runs in a fresh temporary directory, or in `directory` when given.
  explicit ReaderHarness(const Book& book, const QString& directory = {});
  ~ReaderHarness();

  bool Start();  // ReaderEvents::StartUp
  // Closes the window as the user does and saves the progress; returns the exit code.
  int Close();
  bool closed() const { return exitCode_.has_value(); }

  Reader& reader() { return *reader_; }
  QtPlatform& platform() { return *platform_; }
  ReaderWindow& window() { return *platform_->window(); }
  QString directory() const { return directory_; }
  QString progressPath() const;
  QByteArray ReadProgressFile() const;

  // The page control with this command id (it must exist and be shown).
  QWidget* Control(int commandId);
  void Click(int commandId);
  void ClickToolbar(int position);
  void Menu(int commandId);
  QAction* MenuAction(int commandId);  // the menu item with this command id, or nullptr
  // A key pressed in the client area; posted scroll requests are delivered before it returns.
  void WindowKey(Qt::Key key);
  void Type(int editId, const QString& text);
  // Presses Return in the edit box.
  void Submit(int editId, Qt::Key key = Qt::Key_Return);
  // Delivers posted events, deferred deletions included.
  static void Settle();
  QImage Grab();

 private:
  std::unique_ptr<QTemporaryDir> temporary_;
  QString directory_;
  QString previousDirectory_;
  std::unique_ptr<QtPlatform> platform_;
  std::unique_ptr<Reader> reader_;
  std::optional<int> quitCode_;
  std::optional<int> exitCode_;
};

// Presses `button` in the next message box that opens (the call that opens it blocks in its
// modal loop); keeps the box's caption and text.
class MessageBoxAnswer {
 public:
  explicit MessageBoxAnswer(QMessageBox::StandardButton button);
  ~MessageBoxAnswer();
  bool answered() const { return answered_; }
  const QString& caption() const { return caption_; }
  const QString& text() const { return text_; }
  QMessageBox::StandardButtons buttons() const { return buttons_; }

 private:
  QPointer<QTimer> poll_;
  bool answered_ = false;
  QString caption_;
  QString text_;
  QMessageBox::StandardButtons buttons_;
};

// Compares an image with tests/qt/baselines/<name>.png. With QM_UPDATE_BASELINES=1 in the
// environment the baseline is written instead. On a difference the image is saved beside the
// test program as <name>.actual.png. Returns an empty string on success, else the reason.
QString CompareWithBaseline(const QImage& actual, const QString& name);

// Deterministic pictures for the fixture book's bitmap ids.
void AddFixtureBitmaps(QtPlatform& platform);

}  // namespace qm::qt::test
