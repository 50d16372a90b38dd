#include "platform/qt/reader_main.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/qt/qt_platform.h"
#include "platform/qt/reader_style.h"
#include "platform/qt/stop_signals.h"
#include "shell/reader.h"

namespace qm::qt {

namespace {

constexpr const char* kApplicationName = "quenmoor";

bool TimingWanted() {
  const char* value = std::getenv(kTimingVariable);
  return value && *value && std::string_view(value) != "0";
}

// Fontconfig reads its configuration and the list of the system's fonts on the first font
// lookup, the largest single cost of a start. Read in a thread of its own while QApplication
// connects to the display (which looks up no font), it is ready when the first font is made.
class FontconfigStart {
 public:
  FontconfigStart() : thread_([] { FcInit(); }) {}
  ~FontconfigStart() { Wait(); }
  FontconfigStart(const FontconfigStart&) = delete;
  FontconfigStart& operator=(const FontconfigStart&) = delete;

  // Before the first font lookup: Qt would otherwise read the configuration a second time.
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace

int RunReader(int argc, char** argv, const Book& book, PictureDescriber describePicture) {
  FontconfigStart fontconfig;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kApplicationName));
  QApplication::setDesktopFileName(QString::fromLatin1(kApplicationName));
  QApplication::setStyle(CreateReaderStyle());

  QtPlatformOptions options;
  options.timing = TimingWanted();
  options.describePicture = std::move(describePicture);
  // Whatever the start does before its first font runs beside fontconfig's reading.
  options.beforeFirstFont = [&fontconfig] { fontconfig.Wait(); };
  QtPlatform platform(options);
  Reader reader(book, platform);
  platform.Attach(&reader);
  // A termination signal (logoff, Ctrl-C, kill) ends the reader as its window's Close does,
  // whatever is open, so the progress is saved.
  StopSignals stopSignals([&platform] { platform.Stop(); }, &app);
  if (!reader.StartUp()) return EXIT_FAILURE;
  // A signal that came while the first page was built (in one of its message boxes) has
  // ended the reading already.
  const int quitCode = platform.stopping() ? 0 : QApplication::exec();
  return reader.ShutDown(quitCode);
}

}  // namespace qm::qt
