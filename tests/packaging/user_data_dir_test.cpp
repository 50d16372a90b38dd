// The user's data directory of a reader started from the desktop menu: where it is found, and
// that entering it creates what is missing, privately, and fails clearly.
#include "platform/posix/user_data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace qm::posix {
namespace {

namespace fs = std::filesystem;

// An empty optional removes the variable, while an empty string sets it to nothing. The two are
// different inputs for the code under test, so both must be possible here.
void SetOrUnset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

// Copies the value at once, because the pointer from getenv may stop being valid after a later
// setenv or unsetenv. An unset variable comes back as nullopt, so SetOrUnset can restore exactly
// that state.
std::optional<std::string> Get(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Keeps the environment and the current directory of the test program as they were.
class UserDataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedXdg_ = Get("XDG_DATA_HOME");
    savedHome_ = Get("HOME");
    savedCwd_ = fs::current_path();
    // The process id keeps test programs running at the same time apart. Clearing the directory
    // first removes what an interrupted run with the same id may have left.
    scratch_ = fs::temp_directory_path() / ("qm-user-data-" + std::to_string(getpid()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    // Leaves the scratch directory before it is deleted, since the tests make it, or a directory
    // below it, the current one.
    fs::current_path(savedCwd_);
    SetOrUnset("XDG_DATA_HOME", savedXdg_);
    SetOrUnset("HOME", savedHome_);
    fs::remove_all(scratch_);
  }

  fs::path scratch_;

 private:
  std::optional<std::string> savedXdg_, savedHome_;
  fs::path savedCwd_;
};

TEST_F(UserDataDirTest, FollowsXdgDataHomeOrFallsBackToHome) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::string expected;
  };
  // An empty or relative XDG_DATA_HOME counts as unset, and trailing slashes are dropped before
  // the name is appended. A relative HOME is no use either: "home/me" with no XDG_DATA_HOME gives
  // an empty result.
  const Case cases[] = {
      {"/data/me", "/home/me", "/data/me/quenmoor"},
      {"/data/me//", "/home/me", "/data/me/quenmoor"},
      {"relative/dir", "/home/me", "/home/me/.local/share/quenmoor"},  // relative: ignored
      {"", "/home/me", "/home/me/.local/share/quenmoor"},
      {std::nullopt, "/home/me", "/home/me/.local/share/quenmoor"},
      {std::nullopt, "home/me", ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SetOrUnset("XDG_DATA_HOME", c.xdg);
    SetOrUnset("HOME", c.home);
    EXPECT_EQ(UserDataDirectory(), c.expected)
        << "XDG_DATA_HOME=" << c.xdg.value_or("(unset)") << " HOME=" << c.home.value_or("(unset)");
  }
}

TEST_F(UserDataDirTest, EnteringCreatesTheMissingDirectoriesPrivately) {
  const fs::path home = scratch_ / "home";
  fs::create_directory(home);
  SetOrUnset("XDG_DATA_HOME", std::nullopt);
  SetOrUnset("HOME", home.string());

  std::string error;
  ASSERT_TRUE(EnterUserDataDirectory(&error)) << error;
  const fs::path data = home / ".local" / "share" / "quenmoor";
  EXPECT_EQ(fs::current_path(), data);
  // Each level that had to be created is checked, not just the last: the mask 0777 keeps the
  // permission bits, and 0700 leaves access to the owner alone. The home directory is left out
  // because the test made it itself.
  for (const fs::path& created : {home / ".local", home / ".local" / "share", data}) {
    struct stat info {};
    ASSERT_EQ(stat(created.c_str(), &info), 0) << created;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << created;
  }

  // The second start finds it and leaves it as it is.
  fs::current_path(scratch_);
  // The test has stepped back to the scratch directory, so the check below passes only if this
  // second call really changes directory again.
  ASSERT_TRUE(EnterUserDataDirectory(&error)) << error;
  EXPECT_EQ(fs::current_path(), data);
}

TEST_F(UserDataDirTest, AFileInTheWayOrNoHomeIsReportedAndTheDirectoryStays) {
  const fs::path home = scratch_ / "home";
  fs::create_directories(home / ".local");
  // The temporary stream is closed at the end of this statement, so a regular file named "share"
  // is in place before the call and no directory can be created beneath it.
  std::ofstream(home / ".local" / "share") << "not a directory";
  SetOrUnset("XDG_DATA_HOME", std::nullopt);
  SetOrUnset("HOME", home.string());
  fs::current_path(scratch_);

  std::string error;
  EXPECT_FALSE(EnterUserDataDirectory(&error));
  EXPECT_NE(error.find((home / ".local/share/quenmoor").string()), std::string::npos) << error;
  EXPECT_EQ(fs::current_path(), scratch_);

  SetOrUnset("HOME", std::nullopt);
  // Emptied so that the search for "HOME" below sees only the message of the second failure.
  error.clear();
  EXPECT_FALSE(EnterUserDataDirectory(&error));
  EXPECT_NE(error.find("HOME"), std::string::npos) << error;
  EXPECT_EQ(fs::current_path(), scratch_);
}

}  // namespace
}  // namespace qm::posix
