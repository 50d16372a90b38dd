#include "platform/qt/reader_main.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/qt/qt_platform.h"
#include "shell/reader.h"

namespace qm::qt {

namespace {

constexpr const char* kStyle = "Windows";
constexpr const char* kApplicationName = "quenmoor";

// A termination signal (logoff, Ctrl-C, kill) closes the reader as its window's Close does,
// so the progress is saved: the handler only writes a byte that the event loop then reads.
int signalSocket[2] = {-1, -1};

extern "C" void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(signalSocket[1], &byte, 1);
}

void CloseOnTerminationSignals(QApplication& app, QtPlatform& platform) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) != 0) return;
  auto* notifier = new QSocketNotifier(signalSocket[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&platform] {
    char byte = 0;
    [[maybe_unused]] const ssize_t got = read(signalSocket[0], &byte, 1);
    platform.PostClose();
  });
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool TimingWanted() {
  const char* value = std::getenv(kTimingVariable);
  return value && *value && std::string_view(value) != "0";
}

}  // namespace

int RunReader(int argc, char** argv, const Book& book, PictureDescriber describePicture) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kApplicationName));
  QApplication::setDesktopFileName(QString::fromLatin1(kApplicationName));
  // One look on every desktop: the page is drawn by the reader, the controls by this style.
  QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(kStyle)));

  QtPlatformOptions options;
  options.timing = TimingWanted();
  options.describePicture = std::move(describePicture);
  QtPlatform platform(options);
  Reader reader(book, platform);
  platform.Attach(&reader);
  if (!reader.StartUp()) return EXIT_FAILURE;
  CloseOnTerminationSignals(app, platform);
  const int quitCode = QApplication::exec();
  return reader.ShutDown(quitCode);
}

}  // namespace qm::qt
