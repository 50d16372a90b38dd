// bookc play BOOKDIR --random N --seed S [--steps M] [--loop-limit L] [--jobs J]
// [--start-restart K]: N random playthroughs of the book with the reader core, on J threads
// (one per processor by default; the report is the same for any J), from paragraph 2 or
// from restart point K, begun from states that earlier random runs recorded there (see
// GatherRecordedStarts); the report goes to stdout. Exit status 1 when a run
// raised an error box or stopped on a dead end that the sources do not mark as an ending.
#include <unistd.h>  // isatty

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/bookc/command_support.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/packing.h"
#include "tools/bookc/play.h"

namespace bookc {

namespace {

constexpr const char* kUsage =
    "play BOOKDIR --random N --seed S [--steps M] [--loop-limit L] [--jobs J] [--start-restart K]\n"
    "  N 1 to 100000000, S 0 or more, M and L 1 to 1000000, J 1 to 256";
// Bounds of the numbers: beyond them a run would not end in any useful time, or the count
// would not fit the int it is kept in.
constexpr long kMaxRuns = 100000000;
constexpr long kMaxSteps = 1000000;
constexpr long kMaxJobs = 256;
constexpr int kBarWidth = 40;
// The bar appears once a run has taken this long, and is redrawn at most this often.
constexpr auto kBarDelay = std::chrono::seconds(1);
constexpr auto kBarInterval = std::chrono::milliseconds(100);

using Clock = std::chrono::steady_clock;

bool ParseCount(const char* text, long minimum, long maximum, long* value) {
  return ParseInteger(text, value) && *value >= minimum && *value <= maximum;
}

bool ParseArguments(int argc, char** argv, PlayOptions* options) {
  bool haveRuns = false;
  bool haveSeed = false;
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 >= argc) return false;
    long value = 0;
    const char* option = argv[i];
    const char* argument = argv[i + 1];
    if (std::strcmp(option, "--random") == 0 && ParseCount(argument, 1, kMaxRuns, &value)) {
      options->runs = static_cast<int>(value);
      haveRuns = true;
    } else if (std::strcmp(option, "--seed") == 0 && ParseCount(argument, 0, LONG_MAX, &value)) {
      options->seed = static_cast<uint64_t>(value);
      haveSeed = true;
    } else if (std::strcmp(option, "--steps") == 0 && ParseCount(argument, 1, kMaxSteps, &value)) {
      options->maxSteps = static_cast<int>(value);
    } else if (std::strcmp(option, "--loop-limit") == 0 &&
               ParseCount(argument, 1, kMaxSteps, &value)) {
      options->loopLimit = static_cast<int>(value);
    } else if (std::strcmp(option, "--jobs") == 0 && ParseCount(argument, 1, kMaxJobs, &value)) {
      options->jobs = static_cast<int>(value);
    } else if (std::strcmp(option, "--start-restart") == 0 &&
               ParseCount(argument, 0, qm::kMaxRestartPoints - 1, &value)) {
      options->startRestart = static_cast<int>(value);
    } else {
      return false;
    }
  }
  return haveRuns && haveSeed;
}

// A progress bar on stderr for long runs at a terminal.
class ProgressBar {
 public:
  explicit ProgressBar(int total) : total_(total), enabled_(isatty(STDERR_FILENO) != 0) {}
  ~ProgressBar() {
    if (shown_) std::fprintf(stderr, "\r%*s\r", kBarWidth + 32, "");
  }
  void Update(int done) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < kBarDelay || (shown_ && now - last_ < kBarInterval)) return;
    last_ = now;
    shown_ = true;
    const int filled = static_cast<int>(static_cast<long long>(done) * kBarWidth / total_);
    std::fprintf(stderr, "\rplaying [%s%*s] %d/%d", std::string(filled, '#').c_str(),
                 kBarWidth - filled, "", done, total_);
    std::fflush(stderr);
  }

 private:
  int total_;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_;
};

}  // namespace

int RunPlayCommand(int argc, char** argv) {
  PlayOptions options;
  if (argc < 3 || !ParseArguments(argc, argv, &options)) return UsageError(kUsage);

  BookSource source;
  CompiledBook compiled;
  if (!CompileBookToRun(argv[2], &source, &compiled)) return kExitFailure;
  const Clock::time_point start = Clock::now();
  PlayReport report;
  {
    ProgressBar bar(options.runs);
    report = PlayBook(source, compiled.book(), options, [&](int done) { bar.Update(done); });
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::string text = FormatPlayReport(source, report);
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (options.startRestart >= 0) {
    std::fprintf(stderr,
                 "bookc play: %d distinct states of restart point %d, recorded by %d runs\n",
                 report.recordedStarts, options.startRestart, report.gatheringRuns);
  }
  std::fprintf(stderr, "bookc play: %d playthroughs in %.1f s\n", options.runs, seconds);
  return report.Failed() ? kExitFailure : kExitOk;
}

}  // namespace bookc
