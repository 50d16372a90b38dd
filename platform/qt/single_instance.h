// platform/qt: finding the reader that already runs in this directory and bringing it forward.
//
// The progress file lock decides which reader runs; the running one listens on a local socket
// (the abstract namespace, so a crash leaves no file behind) whose name is made of the window
// class, the user and the canonical path of the current directory, so readers started in
// different directories never meet. Plain sockets watched by the event loop: nothing more of
// Qt than its core is loaded for it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace qm::qt {

QString InstanceSocketName(const char* className);

class InstanceServer : public QObject {
 public:
  // onRaise runs on the event loop each time another reader asks.
  InstanceServer(const char* className, std::function<void()> onRaise, QObject* parent);
  ~InstanceServer() override;
  bool listening() const { return listener_ >= 0; }

 private:
  struct Connection;
  void Accept();
  void Read(Connection* connection);
  void Close(Connection* connection);

  int listener_ = -1;
  QSocketNotifier* acceptNotifier_ = nullptr;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::function<void()> onRaise_;
};

// Asks the running reader to come forward. True when it answered; retries for a short while
// because the first reader takes its lock a moment before it starts listening.
bool AskRunningReaderForward(const char* className);

}  // namespace qm::qt
