#include "platform/posix/progress_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qm::posix {

bool FileExists(const char* name) {
  struct stat info;
  return lstat(name, &info) == 0;
}

FileHandle OpenExclusive(const char* name, bool create) {
  int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
  if (create) flags |= O_CREAT | O_EXCL;
  // O_NONBLOCK: a FIFO planted under the name must not hang the open; it is refused below.
  int fd = open(name, flags | O_NONBLOCK, 0600);
  if (fd < 0) return kNoFile;
  struct stat info;
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!regular || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return kNoFile;
  }
  // Reads and writes of the record itself may block as usual.
  const int status = fcntl(fd, F_GETFL);
  if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    close(fd);
    return kNoFile;
  }
  return fd;
}

int ReadFile(FileHandle file, void* buffer, int size) {
  auto* bytes = static_cast<char*>(buffer);
  int total = 0;
  while (total < size) {
    ssize_t n = read(static_cast<int>(file), bytes + total, static_cast<size_t>(size - total));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return total > 0 ? total : -1;
    if (n == 0) break;
    total += static_cast<int>(n);
  }
  return total;
}

bool SeekToStart(FileHandle file) { return lseek(static_cast<int>(file), 0, SEEK_SET) == 0; }

int WriteFile(FileHandle file, const void* data, int size) {
  const auto* bytes = static_cast<const char*>(data);
  int total = 0;
  while (total < size) {
    ssize_t n = write(static_cast<int>(file), bytes + total, static_cast<size_t>(size - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return total > 0 ? total : -1;
    total += static_cast<int>(n);
  }
  return total;
}

bool FlushFile(FileHandle file) { return fsync(static_cast<int>(file)) == 0; }

bool CloseFile(FileHandle file) { return close(static_cast<int>(file)) == 0; }

}  // namespace qm::posix
