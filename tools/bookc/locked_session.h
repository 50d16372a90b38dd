// A headless session that several threads may make, start and end at once.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/headless/session.h"

namespace bookc {

// Session keeps a process-wide list of the live sessions (a second reader finds the first
// by it) without a lock: tools that run sessions on several threads make, start and end
// them under this mutex. Everything else a session does touches only its own reader and
// platform.
inline std::mutex& SessionListMutex() {
  static std::mutex mutex;
  return mutex;
}

class LockedSession {
 public:
  LockedSession(const qm::Book& book, const std::string& directory) {
    std::lock_guard<std::mutex> lock(SessionListMutex());
    session_ = std::make_unique<qm::Session>(book, directory);
    // Runs save at every story move; on disk, with its flushes, that would cost more than
    // the run itself.
    session_->platform().progressInMemory = true;
  }
  ~LockedSession() {
    std::lock_guard<std::mutex> lock(SessionListMutex());
    session_.reset();
  }
  LockedSession(const LockedSession&) = delete;
  LockedSession& operator=(const LockedSession&) = delete;
  bool Start() {
    std::lock_guard<std::mutex> lock(SessionListMutex());
    return session_->Start();
  }
  qm::Session& operator*() { return *session_; }
  qm::Session* operator->() { return session_.get(); }

 private:
  std::unique_ptr<qm::Session> session_;
};

}  // namespace bookc
