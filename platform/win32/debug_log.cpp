#include "platform/win32/debug_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace qm::win32 {

namespace {
constexpr const char* kLogVariable = "QUENMOOR_DEBUG_LOG";
// FILETIME counts 100 ns steps from 1601; the Unix epoch is this many steps later.
constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;
constexpr int64_t kFileTimeStepsPerMs = 10000;
}  // namespace

DebugLog::DebugLog() {
  const char* path = std::getenv(kLogVariable);
  if (path && *path) file_ = std::fopen(path, "wb");  // binary: lines end in LF alone
}

DebugLog::~DebugLog() {
  if (file_) std::fclose(static_cast<FILE*>(file_));
}

void DebugLog::Line(const char* format, ...) {
  if (!file_) return;
  FILE* out = static_cast<FILE*>(file_);
  va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
  std::fputc('\n', out);
  std::fflush(out);
}

int64_t DebugLog::EpochMilliseconds() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const int64_t steps =
      (static_cast<int64_t>(now.dwHighDateTime) << 32) | static_cast<int64_t>(now.dwLowDateTime);
  return (steps - kFileTimeUnixEpoch) / kFileTimeStepsPerMs;
}

}  // namespace qm::win32
