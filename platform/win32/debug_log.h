// platform/win32: an optional trace of what the reader shows, for the end-to-end test and for
// debugging. Enabled by the environment variable QUENMOOR_DEBUG_LOG=<file>; without it every
// call returns at once. One line per event, "<event> key=value ...", flushed at once so that a
// test can follow the program while it runs.
#pragma once

#include <cstdint>

// The program is built with __USE_MINGW_ANSI_STDIO, whose printf follows the C standard.
#if defined(__MINGW32__)
#define QM_LOG_FORMAT(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define QM_LOG_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QM_LOG_FORMAT(fmt, args)
#endif

namespace qm::win32 {

class DebugLog {
 public:
  DebugLog();
  ~DebugLog();
  DebugLog(const DebugLog&) = delete;
  DebugLog& operator=(const DebugLog&) = delete;

  bool enabled() const { return file_ != nullptr; }
  // printf-style; a line feed is added.
  void Line(const char* format, ...) QM_LOG_FORMAT(2, 3);

  // Wall-clock milliseconds since 1970, the clock a test script on the same machine reads.
  static int64_t EpochMilliseconds();

 private:
  void* file_ = nullptr;  // FILE*, kept out of the header
};

}  // namespace qm::win32
