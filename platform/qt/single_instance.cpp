/*
 * Lets a second reader with the same class name, user and directory wake the first over a Unix
 * socket. Both sides build the address with InstanceSocketName, so they meet without sharing a
 * file. The server works from the event loop: it keeps a connection until a line, the end of the
 * stream or an error arrives, then replies, closes it and runs the callback. The asking side
 * blocks its caller and accepts only the exact reply.
 */
#include "platform/qt/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace qm::qt {

namespace {

constexpr const char kRaiseRequest[] = "raise\n";
constexpr const char kRaiseReply[] = "ok\n";
constexpr int kHashChars = 24;
constexpr int kAskTotalMs = 2000;  // how long a second reader looks for the first one
constexpr int kReplyMs = 1000;
constexpr int kRetryPauseMs = 50;
constexpr int kBacklog = 8;
constexpr size_t kMaxRequest = 64;  // a longer request is not one of ours

// The abstract-namespace address of a socket name (a leading NUL, then the name's bytes).
socklen_t AbstractAddress(const QString& name, sockaddr_un* address) {
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  const QByteArray bytes = name.toUtf8();
  const size_t length = std::min(static_cast<size_t>(bytes.size()), sizeof address->sun_path - 1);
  std::memcpy(address->sun_path + 1, bytes.constData(), length);
  // The length is part of an abstract address, so it covers just the bytes used: where sun_path
  // starts at offset 2, a 50-byte name gives 2 + 1 + 50 = 53.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Waits until fd is ready for events or the time is up.
bool WaitFor(int fd, short events, int milliseconds) {
  pollfd watched{fd, events, 0};
  int ready = 0;
  do {
    ready = poll(&watched, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// A stream socket may take only part of the data, so the loop advances by what was sent.
// MSG_NOSIGNAL turns a peer that has gone into a false return instead of a SIGPIPE, which by
// default ends the process.
bool SendAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t sent = send(fd, data, length, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

}  // namespace

QString InstanceSocketName(const char* className) {
  // canonicalPath resolves symbolic links, so one directory reached by two paths gives one name.
  // The hash keeps this part at 24 characters however deep the directory is.
  const QByteArray directory = QDir::current().canonicalPath().toUtf8();
  const QByteArray hash =
      QCryptographicHash::hash(directory, QCryptographicHash::Sha256).toHex().left(kHashChars);
  return QStringLiteral("%1-%2-%3")
      .arg(QString::fromLatin1(className))
      .arg(static_cast<qulonglong>(getuid()))
      .arg(QString::fromLatin1(hash));
}

struct InstanceServer::Connection {
  int fd = -1;
  QSocketNotifier* notifier = nullptr;
  std::string received;
};

InstanceServer::InstanceServer(const char* className, std::function<void()> onRaise,
                               QObject* parent)
    : QObject(parent), onRaise_(std::move(onRaise)) {
  sockaddr_un address;
  const socklen_t size = AbstractAddress(InstanceSocketName(className), &address);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
      listen(fd, kBacklog) != 0) {
    close(fd);
    return;
  }
  listener_ = fd;
  acceptNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(acceptNotifier_, &QSocketNotifier::activated, this, [this] { Accept(); });
}

InstanceServer::~InstanceServer() {
  for (auto& connection : connections_) close(connection->fd);
  if (listener_ >= 0) close(listener_);
}

void InstanceServer::Accept() {
  for (;;) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;  // none waiting (EAGAIN) or a failed one: the next is still heard
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    // raw stays valid when the vector grows, because only the owning pointers move, not the
    // Connection itself.
    Connection* raw = connection.get();
    connect(raw->notifier, &QSocketNotifier::activated, this, [this, raw] { Read(raw); });
    connections_.push_back(std::move(connection));
  }
}

// A connection says one line; the reply goes back before this reader comes forward.
void InstanceServer::Read(Connection* connection) {
  char buffer[kMaxRequest];
  const ssize_t got = recv(connection->fd, buffer, sizeof buffer, 0);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (got > 0) connection->received.append(buffer, static_cast<size_t>(got));
  const size_t end = connection->received.find('\n');
  // Part of a line, such as "rai", waits for more. A newline, 64 collected bytes, the end of the
  // stream or an error ends the wait.
  if (got > 0 && end == std::string::npos && connection->received.size() < kMaxRequest) return;
  // Worked out before Close, which frees the connection and its text.
  const bool asked =
      end != std::string::npos && connection->received.compare(0, end + 1, kRaiseRequest) == 0;
  if (asked) SendAll(connection->fd, kRaiseReply, sizeof kRaiseReply - 1);
  Close(connection);
  if (asked && onRaise_) onRaise_();
}

void InstanceServer::Close(Connection* connection) {
  // This runs inside the notifier's own activated signal, so the notifier must outlive the call
  // and is deleted later. It is switched off first because the system can reuse the descriptor
  // number once it is closed.
  connection->notifier->setEnabled(false);
  connection->notifier->deleteLater();
  close(connection->fd);
  std::erase_if(connections_, [connection](const auto& c) { return c.get() == connection; });
}

bool AskRunningReaderForward(const char* className) {
  sockaddr_un address;
  const socklen_t size = AbstractAddress(InstanceSocketName(className), &address);
  QDeadlineTimer deadline(kAskTotalMs);
  for (;;) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
      std::string reply;
      if (SendAll(fd, kRaiseRequest, sizeof kRaiseRequest - 1)) {
        char buffer[kMaxRequest];
        while (reply.find('\n') == std::string::npos && WaitFor(fd, POLLIN, kReplyMs)) {
          const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
          if (got < 0 && errno == EINTR) continue;
          if (got <= 0) break;
          reply.append(buffer, static_cast<size_t>(got));
        }
      }
      close(fd);
      // Once connected there is no second try: 1000 ms of silence or any other reply returns
      // false.
      return reply == kRaiseReply;
    }
    close(fd);
    // Checked only after a failed connect, so at least one try is made; with 50 ms pauses, 2000 ms
    // leaves room for about 40.
    if (deadline.hasExpired()) return false;
    QThread::msleep(kRetryPauseMs);
  }
}

}  // namespace qm::qt
