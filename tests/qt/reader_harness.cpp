/*
 * Runs a reader on the real Qt platform inside the test process, feeds it synthetic input, and
 * judges its pictures against stored images. A harness is built, started, driven, then closed; the
 * exit code stored on closing makes a later close harmless. Input helpers that settle deliver the
 * posted events before returning, so a test can check the reader's state straight away. Message
 * boxes block their caller, so the object that answers one must exist before the call that opens
 * it.
 */
#include "reader_harness.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QTimer>

namespace qm::qt::test {

namespace {

constexpr int kAnswerPollMs = 10;
constexpr int kChannelTolerance = 24;  // anti-aliasing may differ a little between builds
constexpr double kMaxDifferentShare = 0.002;
constexpr const char* kUpdateVariable = "QM_UPDATE_BASELINES";

struct FixtureBitmap {
  uint16_t id;
  int width;
  int height;
  QRgb colour;
};
// The fixture book's pictures: logo, title picture and one story picture.
constexpr FixtureBitmap kFixtureBitmaps[] = {
    {1100, 200, 120, qRgb(40, 90, 160)},
    {1828, 420, 280, qRgb(150, 60, 40)},
    {1702, 120, 80, qRgb(30, 130, 80)},
};

// The largest of the three channel differences, alpha ignored: (10, 20, 30) against (10, 50, 25)
// gives 30, which is over the tolerance.
int ChannelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

ReaderHarness::ReaderHarness(const Book& book, const QString& directory)
    : previousDirectory_(QDir::currentPath()) {
  if (directory.isEmpty()) {
    temporary_ = std::make_unique<QTemporaryDir>();
    directory_ = temporary_->path();
  } else {
    directory_ = directory;
  }
  QDir::setCurrent(directory_);
  QtPlatformOptions options;
  // Quitting only records the code, so the test process keeps running; Close passes it to
  // ShutDown.
  options.quit = [this](int code) { quitCode_ = code; };
  platform_ = std::make_unique<QtPlatform>(options);
  reader_ = std::make_unique<Reader>(book, *platform_);
  platform_->Attach(reader_.get());
}

// The reset order matters: by declaration order the reader would go first, but here the platform
// goes while the reader pointer it was given is still valid. The old directory is restored before
// the temporary one is removed, which happens when the members are destroyed after this body.
ReaderHarness::~ReaderHarness() {
  if (platform_->window() && !closed()) Close();
  platform_.reset();
  reader_.reset();
  Settle();
  QDir::setCurrent(previousDirectory_);
}

bool ReaderHarness::Start() { return reader_->StartUp(); }

int ReaderHarness::Close() {
  if (exitCode_) return *exitCode_;
  window().close();
  Settle();
  // -1 stands for a window that closed without the platform reporting a quit.
  exitCode_ = reader_->ShutDown(quitCode_.value_or(-1));
  return *exitCode_;
}

QString ReaderHarness::progressPath() const {
  return QDir(directory_).filePath(QString::fromLatin1(kProgressFileName));
}

QByteArray ReaderHarness::ReadProgressFile() const {
  QFile file(progressPath());
  // A file that cannot be opened gives the same empty array as an empty file.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QWidget* ReaderHarness::Control(int commandId) { return platform_->FindControl(commandId); }

void ReaderHarness::Click(int commandId) {
  QWidget* widget = Control(commandId);
  // A missing control is no error here; the test notices through its own checks afterwards.
  if (!widget) return;
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  Settle();
}

void ReaderHarness::ClickToolbar(int position) {
  ToolbarButton* button = platform_->toolbarButton(position);
  if (!button) return;
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  Settle();
}

// Looks one level deep, not into submenus. An item without data reads as 0, so 0 is no usable id.
QAction* ReaderHarness::MenuAction(int commandId) {
  for (QAction* menuAction : window().menuBar()->actions()) {
    if (!menuAction->menu()) continue;
    for (QAction* item : menuAction->menu()->actions()) {
      if (item->data().toInt() == commandId) return item;
    }
  }
  return nullptr;
}

void ReaderHarness::Menu(int commandId) {
  if (QAction* item = MenuAction(commandId)) {
    // Returns only after any modal box the command opens has been answered.
    item->trigger();
    Settle();
  }
}

void ReaderHarness::WindowKey(Qt::Key key) {
  // The key goes straight to the client area, even when another widget has the focus.
  QTest::keyClick(window().client(), key);
  Settle();
}

void ReaderHarness::Type(int editId, const QString& text) {
  QWidget* box = Control(editId);
  if (!box) return;
  // One key event per character, carrying its text (QTest's key tables know only ASCII).
  for (QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

void ReaderHarness::Submit(int editId, Qt::Key key) {
  if (QWidget* box = Control(editId)) QTest::keyClick(box, key);
  Settle();
}

void ReaderHarness::Settle() {
  QCoreApplication::processEvents();
  // processEvents alone can leave deleteLater objects alive, so they are flushed explicitly; the
  // second pass delivers what their destruction posted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

QImage ReaderHarness::Grab() { return window().grab().toImage(); }

MessageBoxAnswer::MessageBoxAnswer(QMessageBox::StandardButton button) {
  auto* poll = new QTimer(qApp);
  poll_ = poll;
  poll->setInterval(kAnswerPollMs);
  // The box's own modal loop keeps this timer firing while the opening call is blocked.
  QObject::connect(poll, &QTimer::timeout, [this, poll, button] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    caption_ = box->windowTitle();
    text_ = box->text();
    buttons_ = box->standardButtons();
    answered_ = true;
    // Stopped before the press, so one answer object never answers a second box.
    poll->stop();
    poll->deleteLater();
    if (QAbstractButton* pressed = box->button(button)) {
      pressed->click();
    } else {
      // The box lacks the wanted button: it is dismissed so the blocked call can return.
      // answered() is still true, so tests should compare buttons() too.
      box->reject();
    }
  });
  poll->start();
}

MessageBoxAnswer::~MessageBoxAnswer() { delete poll_; }  // a box never opened: stop looking

QString CompareWithBaseline(const QImage& actualImage, const QString& name) {
  const QImage actual = actualImage.convertToFormat(QImage::Format_RGB32);
  const QString path = QStringLiteral(QM_QT_BASELINES "/%1.png").arg(name);
  if (qEnvironmentVariableIntValue(kUpdateVariable) == 1) {
    return actual.save(path) ? QString() : QStringLiteral("cannot write ") + path;
  }
  const QImage baseline = QImage(path).convertToFormat(QImage::Format_RGB32);
  const QString actualPath =
      QStringLiteral("%1/%2.actual.png").arg(QCoreApplication::applicationDirPath(), name);
  if (baseline.isNull()) {
    actual.save(actualPath);
    return QStringLiteral("no baseline ") + path;
  }
  // The pixel loop indexes both images by the actual size, so the sizes must match first.
  if (baseline.size() != actual.size()) {
    actual.save(actualPath);
    return QStringLiteral("size %1x%2, baseline %3x%4")
        .arg(actual.width())
        .arg(actual.height())
        .arg(baseline.width())
        .arg(baseline.height());
  }
  qint64 different = 0;
  for (int y = 0; y < actual.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(baseline.constScanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      if (ChannelDistance(a[x], b[x]) > kChannelTolerance) ++different;
    }
  }
  // The fraction is dropped: a 529x706 window has 373474 pixels, so 746 may differ; below 500
  // pixels none may.
  const qint64 allowed = static_cast<qint64>(kMaxDifferentShare * actual.width() * actual.height());
  if (different <= allowed) return {};
  actual.save(actualPath);
  return QStringLiteral("%1 pixels differ (at most %2 may); see %3")
      .arg(different)
      .arg(allowed)
      .arg(actualPath);
}

void AddFixtureBitmaps(QtPlatform& platform) {
  for (const FixtureBitmap& picture : kFixtureBitmaps) {
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    image.fill(picture.colour);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 3));
    // drawRect's right and bottom lines fall one pixel beyond the QRect, so -5 leaves the same
    // margin as 4: at width 120 the lines are centred on x = 4 and x = 115.
    painter.drawRect(image.rect().adjusted(4, 4, -5, -5));
    painter.drawLine(image.rect().topLeft(), image.rect().bottomRight());
    painter.end();
    platform.bitmaps().Override(picture.id, image);
  }
}

}  // namespace qm::qt::test
