// platform/qt: finding the reader that already runs in this directory and bringing it forward.
//
// The progress file lock decides which reader runs; the running one listens on a local socket
// whose name is made of the window class, the user and the canonical path of the current
// directory, so readers started in different directories never meet.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace qm::qt {

QString InstanceSocketName(const char* className);

class InstanceServer : public QObject {
 public:
  // onRaise runs on the event loop each time another reader asks.
  InstanceServer(const char* className, std::function<void()> onRaise, QObject* parent);
  bool listening() const;

 private:
  void Accept();
  QLocalServer* server_;
  std::function<void()> onRaise_;
};

// Asks the running reader to come forward. True when it answered; retries for a short while
// because the first reader takes its lock a moment before it starts listening.
bool AskRunningReaderForward(const char* className);

}  // namespace qm::qt
