// quenmoor-qt: the Linux desktop reader.
#include <QApplication>
#include <QStyleFactory>
#include <cstdlib>
#include <string_view>

#include "book/book.h"
#include "platform/qt/qt_platform.h"
#include "shell/reader.h"

namespace {
// Set (to anything but 0) to print start-up and page-turn times to stderr.
constexpr const char* kTimingVariable = "QM_TIMING";
constexpr const char* kStyle = "Fusion";

bool TimingWanted() {
  const char* value = std::getenv(kTimingVariable);
  return value && *value && std::string_view(value) != "0";
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quenmoor"));
  QApplication::setDesktopFileName(QStringLiteral("quenmoor"));
  // One look on every desktop: the page is drawn by the reader, the controls by this style.
  QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(kStyle)));

  qm::qt::QtPlatformOptions options;
  options.timing = TimingWanted();
  qm::qt::QtPlatform platform(options);
  qm::Reader reader(qm::QuenmoorBook(), platform);
  platform.Attach(&reader);
  if (!reader.StartUp()) return EXIT_FAILURE;
  const int quitCode = QApplication::exec();
  return reader.ShutDown(quitCode);
}
