// platform/posix: the progress file on POSIX systems, shared by the headless, terminal and Qt
// front ends. The file is held with an exclusive lock for the whole run.
#pragma once

#include "platform/platform.h"

namespace qm::posix {

bool FileExists(const char* name);
// Opens name read-write, refusing a symbolic link (O_NOFOLLOW) and anything but a regular
// file (a FIFO or device), creating it (mode 0600, O_EXCL) when create is set, and takes an
// exclusive non-blocking flock held until CloseFile; kNoFile when any step fails.
FileHandle OpenExclusive(const char* name, bool create);
int ReadFile(FileHandle file, void* buffer, int size);
bool SeekToStart(FileHandle file);
int WriteFile(FileHandle file, const void* data, int size);
bool FlushFile(FileHandle file);
bool CloseFile(FileHandle file);

}  // namespace qm::posix
