// platform/win32: the entry point of the Windows reader.
#include <windows.h>

#include <memory>

#include "book/book.h"
#include "platform/win32/win32_platform.h"
#include "shell/reader.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int showCommand) {
  qm::win32::Win32Platform platform(instance, showCommand);
  platform.log().Line("start epoch_ms=%lld",
                      static_cast<long long>(qm::win32::DebugLog::EpochMilliseconds()));
  auto reader = std::make_unique<qm::Reader>(qm::QuenmoorBook(), platform);
  platform.Attach(reader.get());
  // The progress file cannot be opened: another reader has it (and was brought forward) or
  // the directory cannot be written.
  constexpr int kNotStarted = 1;
  if (!reader->StartUp()) {
    platform.log().Line("exit code=%d", kNotStarted);
    return kNotStarted;
  }
  const int quitCode = platform.RunMessageLoop();
  const int exitCode = platform.ShutDownOnce(quitCode);
  platform.log().Line("exit code=%d", exitCode);
  return exitCode;
}
