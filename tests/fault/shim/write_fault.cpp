// Preloaded into a reader (LD_PRELOAD) to stand for a disk that fills up: a write(2) to a
// regular file at an offset from QM_FAULT_WRITE_LIMIT on fails with ENOSPC, and a write that
// would cross it writes the bytes before it only. Nothing happens without the variable.
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

long Limit() {
  static const long limit = [] {
    const char* value = std::getenv("QM_FAULT_WRITE_LIMIT");
    return value ? std::atol(value) : -1L;
  }();
  return limit;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  const long limit = Limit();
  struct stat info;
  if (limit < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return real(fd, data, size);
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0) return real(fd, data, size);
  if (at >= limit) {
    errno = ENOSPC;
    return -1;
  }
  const size_t room = static_cast<size_t>(limit - at);
  return real(fd, data, size < room ? size : room);
}
