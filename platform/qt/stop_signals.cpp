/*
 * Carries stop signals into the event loop through a socket pair. The byte written by the handler
 * wakes the notifier, and Received then runs the callback as ordinary code, free of the limits on
 * what a signal handler may call.
 */
#include "platform/qt/stop_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace qm::qt {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler only writes a byte, which the event loop then reads.
int stopSocket[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(stopSocket[1], &byte, 1);
  errno = saved;
}

void SetHandlers(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

StopSignals::StopSignals(std::function<void()> onStop, QObject* parent)
    : QObject(parent), onStop_(std::move(onStop)) {
  if (stopSocket[0] >= 0) return;  // one watcher at a time
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, stopSocket) != 0) return;
  notifier_ = new QSocketNotifier(stopSocket[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::Received);
  // Installed last, so the handler never runs before the socket it writes to exists; the
  // destructor removes it first for the same reason.
  SetHandlers(OnStopSignal);
}

StopSignals::~StopSignals() {
  if (!notifier_) return;
  SetHandlers(SIG_DFL);
  delete notifier_;
  close(stopSocket[0]);
  close(stopSocket[1]);
  stopSocket[0] = stopSocket[1] = -1;
}

void StopSignals::Received() {
  char bytes[16];
  // Empties the non-blocking socket, so three signals already waiting lead to one onStop_ call.
  while (read(stopSocket[0], bytes, sizeof bytes) > 0) {
  }
  if (onStop_) onStop_();
}

}  // namespace qm::qt
