// quenmoor-text: the linked-in book in a terminal. The progress file is the desktop
// readers' VRL0quenmoor.dat in the current directory.
//   quenmoor-text [--width N] [--plain] [--user-data]    quenmoor-text --version
// --width sets the wrapping width (default: the terminal's, or 80); --plain turns bold off;
// --user-data reads and saves the progress in the user's data directory, as the desktop
// reader started from the menu does.
// The end of the input, Ctrl-C and the terminal closing all quit with the place saved.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/user_data_dir.h"
#include "platform/terminal/picture_table.h"
#include "platform/terminal/terminal_reader.h"
#include "quenmoor_version.h"

namespace {

constexpr int kDefaultWidth = 80;
constexpr int kUsageStatus = 2;

int TerminalWidth() {
  winsize size{};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col - 1;  // the last column would wrap on some terminals
  }
  if (const char* columns = std::getenv("COLUMNS")) {
    const int n = std::atoi(columns);
    if (n > 0) return n - 1;
  }
  return kDefaultWidth;
}

bool BoldWanted() {
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr && term != nullptr &&
         std::strcmp(term, "dumb") != 0;
}

// Ctrl-C, a closed terminal or a polite kill end the reading as q does, saving the place:
// the handler does nothing, but without SA_RESTART the read it interrupts fails, which the
// reader takes for the end of its input.
void OnStopSignal(int /*signal*/) {}

void StopOnSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGHUP, SIGTERM}) sigaction(signal, &action, nullptr);
}

int Usage() {
  std::fprintf(stderr, "usage: quenmoor-text [--width N] [--plain] [--user-data] | --version\n");
  return kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
  qm::terminal::TerminalOptions options;
  options.style.width = TerminalWidth();
  options.style.bold = BoldWanted();
  // Commands that do not come from a terminal are repeated, so the output reads as a
  // transcript.
  options.echo = !isatty(STDIN_FILENO);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
      options.style.width = std::atoi(argv[++i]);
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
  StopOnSignals();
  qm::terminal::PictureNames pictures;
  for (const auto& p : qm::terminal::BookPictureDescriptions()) {
    if (p.description[0] != '\0') pictures[p.resourceId] = p.description;
  }
  qm::terminal::TerminalReader reader(qm::QuenmoorBook(), pictures, stdin, stdout, stderr, options);
  return reader.Run();
}
