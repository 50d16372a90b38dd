/*
 * Derives a per-user directory from the environment, creates the missing parts of its path and
 * makes it the process's current directory. Relative names used afterwards therefore resolve
 * there, so entering has to come before any of them is opened.
 */
#include "platform/posix/user_data_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qm::posix {

namespace {

constexpr const char* kBookDirectory = "quenmoor";
constexpr const char* kDefaultDataHome = "/.local/share";  // below $HOME
constexpr mode_t kPrivateDirectory = 0700;

std::string AbsoluteOrEmpty(const char* path) {
  return path != nullptr && path[0] == '/' ? std::string(path) : std::string();
}

// mkdir -p with private new directories; existing ones are left as they are.
bool MakeDirectories(const std::string& path) {
  // Starting at index 1 skips the root slash. "/a/b" makes "/a" first, then finds no further
  // slash, so substr takes the whole path and the loop ends after "/a/b".
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    // EEXIST is also reported for a plain file; the next mkdir below it, or the caller's chdir,
    // then fails.
    if (mkdir(prefix.c_str(), kPrivateDirectory) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string UserDataDirectory() {
  std::string base = AbsoluteOrEmpty(std::getenv("XDG_DATA_HOME"));
  if (base.empty()) {
    const std::string home = AbsoluteOrEmpty(std::getenv("HOME"));
    if (home.empty()) return {};
    base = home + kDefaultDataHome;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/" + kBookDirectory;
}

bool EnterUserDataDirectory(std::string* error) {
  const std::string directory = UserDataDirectory();
  if (directory.empty()) {
    *error = "No data directory: neither XDG_DATA_HOME nor HOME is an absolute path.";
    return false;
  }
  if (!MakeDirectories(directory) || chdir(directory.c_str()) != 0) {
    *error = "Cannot use the data directory " + directory + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace qm::posix
