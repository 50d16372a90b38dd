#include "platform/qt/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace qm::qt {

namespace {

constexpr const char kRaiseRequest[] = "raise\n";
constexpr const char kRaiseReply[] = "ok\n";
constexpr int kHashChars = 24;
constexpr int kAskTotalMs = 2000;  // how long a second reader looks for the first one
constexpr int kConnectMs = 200;
constexpr int kReplyMs = 1000;
constexpr int kRetryPauseMs = 50;

}  // namespace

QString InstanceSocketName(const char* className) {
  const QByteArray directory = QDir::current().canonicalPath().toUtf8();
  const QByteArray hash =
      QCryptographicHash::hash(directory, QCryptographicHash::Sha256).toHex().left(kHashChars);
  return QStringLiteral("%1-%2-%3")
      .arg(QString::fromLatin1(className))
      .arg(static_cast<qulonglong>(getuid()))
      .arg(QString::fromLatin1(hash));
}

InstanceServer::InstanceServer(const char* className, std::function<void()> onRaise,
                               QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), onRaise_(std::move(onRaise)) {
  // The abstract namespace leaves no socket file behind after a crash.
  server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
  server_->listen(InstanceSocketName(className));
  connect(server_, &QLocalServer::newConnection, this, &InstanceServer::Accept);
}

bool InstanceServer::listening() const { return server_->isListening(); }

void InstanceServer::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      const QByteArray line = socket->readLine();
      if (line == kRaiseRequest) {
        socket->write(kRaiseReply);
        socket->flush();
        if (onRaise_) onRaise_();
      }
      socket->disconnectFromServer();
    });
  }
}

bool AskRunningReaderForward(const char* className) {
  const QString name = InstanceSocketName(className);
  QDeadlineTimer deadline(kAskTotalMs);
  while (true) {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    if (socket.waitForConnected(kConnectMs)) {
      socket.write(kRaiseRequest);
      socket.waitForBytesWritten(kReplyMs);
      while (!socket.canReadLine() && socket.waitForReadyRead(kReplyMs)) {
      }
      return socket.canReadLine() && socket.readLine() == kRaiseReply;
    }
    if (deadline.hasExpired()) return false;
    QThread::msleep(kRetryPauseMs);
  }
}

}  // namespace qm::qt
