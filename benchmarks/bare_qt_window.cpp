// The yardstick of the Qt reader's start-up: a bare Qt Widgets window that shows one painted
// widget, reporting its first paint on screen as the reader does (QM_TIMING=1).
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

// Started before main runs, as the reader's clock is.
const QElapsedTimer& ProcessClock() {
  static const QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock;
}
[[maybe_unused]] const QElapsedTimer& kStartClock = ProcessClock();

class PaintedWidget : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("A bare window"));
    if (reported_ || !std::getenv("QM_TIMING")) return;
    reported_ = true;
    std::fprintf(stderr, "qm-timing first-paint since-start-ms=%.1f epoch-ms=%lld\n",
                 static_cast<double>(ProcessClock().nsecsElapsed()) / 1e6,
                 static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
  }

 private:
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  PaintedWidget window;
  window.resize(640, 480);
  window.show();
  return QApplication::exec();
}
