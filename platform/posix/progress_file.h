// platform/posix: the progress file on POSIX systems, shared by the headless, terminal and Qt
// front ends. A reader holds an flock on the lock file beside the progress file for its whole
// run; the progress file itself is only ever replaced whole (a new file renamed over it).
#pragma once

#include <string>

#include "platform/platform.h"

namespace qm::posix {

// The directory a reader was started in, held open from the first use on, and its files.
// Names are taken relative to it, so the files stay where the reader started even if the
// directory is renamed; when it is removed, nothing can be written any more.
class ProgressFiles {
 public:
  ProgressFiles() = default;
  ~ProgressFiles();
  ProgressFiles(const ProgressFiles&) = delete;
  ProgressFiles& operator=(const ProgressFiles&) = delete;

  // "" is the current directory. Takes effect when the directory is first used.
  void SetDirectory(std::string path) { path_ = std::move(path); }

  // The lock file is opened read-write without following a link, created (0600) when
  // missing; the lock is an exclusive non-blocking flock. kNoFile when either fails.
  FileHandle Lock(const char* lockName);
  void Unlock(FileHandle lock);
  // True when the last Lock failed because another process holds the lock.
  bool heldElsewhere() const { return heldElsewhere_; }

  // Refuses a link and anything but a regular file (a FIFO cannot make it wait).
  int Read(const char* name, void* buffer, int size);
  bool Replace(const char* name, const char* tempName, const void* data, int size);

  // For tests: >= 0 makes the write of a new file fail after this many bytes, as a full
  // disk would.
  int failWriteAfter = -1;

 private:
  int Directory();
  bool CopyTail(const char* name, int from, int out);
  int WriteAll(int fd, const void* data, int size);

  std::string path_;
  int directory_ = -1;
  bool heldElsewhere_ = false;
};

}  // namespace qm::posix
