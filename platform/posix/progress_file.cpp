#include "platform/posix/progress_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qm::posix {

namespace {

constexpr mode_t kFileMode = 0600;
constexpr int kCopyBufferSize = 4096;

bool IsRegular(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Opens a regular file of the directory for reading; O_NONBLOCK keeps a FIFO planted under
// the name from hanging the open. -1 with errno set otherwise (EINVAL: not a regular file).
int OpenRegular(int directory, const char* name) {
  const int fd = openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!IsRegular(fd)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

int ReadAll(int fd, char* bytes, int size) {
  int total = 0;
  while (total < size) {
    const ssize_t n = read(fd, bytes + total, static_cast<size_t>(size - total));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    total += static_cast<int>(n);
  }
  return total;
}

}  // namespace

ProgressFiles::~ProgressFiles() {
  if (directory_ >= 0) close(directory_);
}

int ProgressFiles::Directory() {
  if (directory_ < 0) {
    directory_ = open(path_.empty() ? "." : path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  return directory_;
}

FileHandle ProgressFiles::Lock(const char* lockName) {
  heldElsewhere_ = false;
  const int directory = Directory();
  if (directory < 0) return kNoFile;
  const int fd = openat(directory, lockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        kFileMode);
  if (fd < 0) return kNoFile;
  if (!IsRegular(fd)) {
    close(fd);
    return kNoFile;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    close(fd);
    return kNoFile;
  }
  return fd;
}

void ProgressFiles::Unlock(FileHandle lock) {
  if (lock != kNoFile) close(static_cast<int>(lock));
}

int ProgressFiles::Read(const char* name, void* buffer, int size) {
  const int directory = Directory();
  if (directory < 0) return kFileUnreadable;
  const int fd = OpenRegular(directory, name);
  if (fd < 0) return errno == ENOENT ? kFileAbsent : kFileUnreadable;
  const int got = ReadAll(fd, static_cast<char*>(buffer), size);
  close(fd);
  return got < 0 ? kFileUnreadable : got;
}

int ProgressFiles::WriteAll(int fd, const void* data, int size) {
  const auto* bytes = static_cast<const char*>(data);
  int total = 0;
  while (total < size) {
    size_t chunk = static_cast<size_t>(size - total);
    if (failWriteAfter >= 0) {
      if (total >= failWriteAfter) {
        errno = ENOSPC;
        return -1;
      }
      if (chunk > static_cast<size_t>(failWriteAfter - total)) {
        chunk = static_cast<size_t>(failWriteAfter - total);
      }
    }
    const ssize_t n = write(fd, bytes + total, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    total += static_cast<int>(n);
  }
  return total;
}

// An older, longer file keeps what lies past the record.
bool ProgressFiles::CopyTail(const char* name, int from, int out) {
  const int in = OpenRegular(directory_, name);
  if (in < 0) return true;  // no old file (or none worth keeping): nothing follows the record
  bool ok = lseek(in, from, SEEK_SET) == from;
  char buffer[kCopyBufferSize];
  while (ok) {
    const int got = ReadAll(in, buffer, kCopyBufferSize);
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = WriteAll(out, buffer, got) == got;
  }
  close(in);
  return ok;
}

bool ProgressFiles::Replace(const char* name, const char* tempName, const void* data, int size) {
  const int directory = Directory();
  if (directory < 0) return false;
  // A new file left by a save that was cut off is of no use.
  unlinkat(directory, tempName, 0);
  const int out =
      openat(directory, tempName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (out < 0) return false;
  bool ok = WriteAll(out, data, size) == size && CopyTail(name, size, out);
  ok = ok && fsync(out) == 0;
  ok = close(out) == 0 && ok;
  ok = ok && renameat(directory, tempName, directory, name) == 0;
  if (!ok) {
    unlinkat(directory, tempName, 0);
    return false;
  }
  // The rename itself is on disk only once the directory is.
  return fsync(directory) == 0;
}

}  // namespace qm::posix
