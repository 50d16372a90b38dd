// platform/posix: the user's data directory, where a reader started from the desktop menu
// keeps its progress file (a reader started from a shell keeps it in the current directory).
#pragma once

#include <string>

namespace qm::posix {

// The option that asks a reader to read and save in the user's data directory.
inline constexpr const char* kUserDataOption = "--user-data";

// $XDG_DATA_HOME/quenmoor, or $HOME/.local/share/quenmoor when XDG_DATA_HOME is unset, empty
// or relative (relative values are ignored, as the XDG base directory rules ask). Empty when
// neither gives an absolute path.
std::string UserDataDirectory();

// Creates the user's data directory where it is missing (each new directory private to the
// user, mode 0700) and makes it the current directory. On failure returns false with a
// message for the reader in *error.
bool EnterUserDataDirectory(std::string* error);

}  // namespace qm::posix
