// quenmoor-text: the linked-in book in a terminal. The progress file is the desktop
// readers' VRL0quenmoor.dat in the current directory.
//   quenmoor-text [--width N] [--plain] [--user-data]    quenmoor-text --version
// --width sets the wrapping width (default: the terminal's, else COLUMNS, else 80); --plain
// turns bold off; --user-data reads and saves the progress in the user's data directory, as
// the desktop reader started from the menu does. The end of the input, Ctrl-C, the terminal
// closing and a polite kill all quit with the place saved, whatever the reader is doing (a
// question open included).
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/user_data_dir.h"
#include "platform/terminal/picture_table.h"
#include "platform/terminal/terminal_reader.h"
#include "quenmoor_version.h"

namespace {

constexpr int kDefaultWidth = 80;
constexpr int kMinWidth = 20;    // narrower, a choice's number and a word no longer fit
constexpr int kMaxWidth = 1000;  // wider, no terminal shows a line at once
constexpr int kUsageStatus = 2;
constexpr const char* kProgram = "quenmoor-text";

// A whole decimal number from minimum to maximum; false for anything else.
bool ParseNumber(const char* text, int minimum, int maximum, int* number) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < minimum || value > maximum) return false;
  *number = static_cast<int>(value);
  return true;
}

// The terminal's width (less the last column, which would wrap on some terminals), else
// COLUMNS, else the default. False with a message when COLUMNS is set to nonsense.
bool TerminalWidth(int* width) {
  winsize size{};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    const int columns = size.ws_col - 1;
    *width = columns < kMinWidth ? kMinWidth : columns > kMaxWidth ? kMaxWidth : columns;
    return true;
  }
  const char* columns = std::getenv("COLUMNS");
  if (columns == nullptr || *columns == '\0') {
    *width = kDefaultWidth;
    return true;
  }
  int n = 0;
  if (!ParseNumber(columns, kMinWidth + 1, kMaxWidth + 1, &n)) {
    std::fprintf(stderr,
                 "%s: COLUMNS is \"%s\": it must be a whole number from %d to %d (or give "
                 "--width N)\n",
                 kProgram, columns, kMinWidth + 1, kMaxWidth + 1);
    return false;
  }
  *width = n - 1;
  return true;
}

bool BoldWanted() {
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr && term != nullptr &&
         std::strcmp(term, "dumb") != 0;
}

// Ctrl-C, a closed terminal or a polite kill end the reading as q does, saving the place. The
// handler only writes a byte into a pipe that the reader waits on together with its input,
// so the stop is seen whatever the reader is doing when it arrives.
int stopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int /*signal*/) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(stopPipe[1], &byte, 1);
  errno = saved;
}

bool StopOnSignals() {
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGHUP, SIGTERM}) sigaction(signal, &action, nullptr);
  // A closed terminal or pipe makes writes fail instead of ending the reader unsaved.
  signal(SIGPIPE, SIG_IGN);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: %s [--width N] [--plain] [--user-data] | --version   (N from %d to %d)\n",
               kProgram, kMinWidth, kMaxWidth);
  return kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
  qm::terminal::TerminalOptions options;
  options.style.bold = BoldWanted();
  // Commands that do not come from a terminal are repeated, so the output reads as a
  // transcript.
  options.echo = !isatty(STDIN_FILENO);
  bool widthGiven = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc) {
      if (!ParseNumber(argv[++i], kMinWidth, kMaxWidth, &options.style.width)) {
        std::fprintf(stderr, "%s: --width %s: the width must be a whole number from %d to %d\n",
                     kProgram, argv[i], kMinWidth, kMaxWidth);
        return kUsageStatus;
      }
      widthGiven = true;
    } else if (std::strcmp(argv[i], "--plain") == 0) {
      options.style.bold = false;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("quenmoor-text %s\n", QM_VERSION);
      return EXIT_SUCCESS;
    } else if (std::strcmp(argv[i], qm::posix::kUserDataOption) == 0) {
      std::string error;
      if (!qm::posix::EnterUserDataDirectory(&error)) {
        std::fprintf(stderr, "quenmoor-text: %s\n", error.c_str());
        return EXIT_FAILURE;
      }
    } else {
      return Usage();
    }
  }
  if (!widthGiven && !TerminalWidth(&options.style.width)) return kUsageStatus;
  if (!StopOnSignals()) {
    std::fprintf(stderr, "%s: cannot watch for signals: %s\n", kProgram, std::strerror(errno));
    return 1;
  }
  options.stopFd = stopPipe[0];
  qm::terminal::PictureNames pictures;
  for (const auto& p : qm::terminal::BookPictureDescriptions()) {
    if (p.description[0] != '\0') pictures[p.resourceId] = p.description;
  }
  qm::terminal::TerminalReader reader(qm::QuenmoorBook(), pictures, stdin, stdout, stderr, options);
  return reader.Run();
}
