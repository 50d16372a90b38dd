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
#include <memory>
#include <string>
#include <vector>

#include "tools/bookc/command_support.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/packing.h"
#include "tools/bookc/play.h"

namespace bookc {

namespace {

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

struct PlayArguments {
  std::string directory;
  PlayOptions options;
};

int Play(const PlayArguments& arguments) {
  const PlayOptions& options = arguments.options;
  BookSource source;
  CompiledBook compiled;
  if (!CompileBookToRun(arguments.directory, &source, &compiled)) return kExitFailure;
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

}  // namespace

void AddPlayCommand(CLI::App* program, CommandRun* run) {
  CLI::App* command = program->add_subcommand(
      "play",
      "random playthroughs with the reader core (exit status 1 when a run raised an "
      "error box or stopped on a dead end the sources do not mark as an ending)");
  const auto arguments = std::make_shared<PlayArguments>();
  PlayOptions& options = arguments->options;
  AddBookDirectory(command, &arguments->directory);
  AddNumberOption(command, "--random", &options.runs, 1, kMaxRuns, "N playthroughs")->required();
  AddNumberOption(command, "--seed", &options.seed, 0, LONG_MAX, "the seed of the first run")
      ->required();
  AddNumberOption(command, "--steps", &options.maxSteps, 1, kMaxSteps,
                  "at most M pages a run (default " + std::to_string(options.maxSteps) + ")");
  AddNumberOption(
      command, "--loop-limit", &options.loopLimit, 1, kMaxSteps,
      "a run that shows one page more than L times is going round in circles (default " +
          std::to_string(options.loopLimit) + ")");
  AddNumberOption(command, "--jobs", &options.jobs, 1, kMaxJobs,
                  "threads (default one per processor; the report is the same for any number)");
  AddNumberOption(command, "--start-restart", &options.startRestart, 0, qm::kMaxRestartPoints - 1,
                  "start every run from restart point K, in a state that earlier random runs "
                  "recorded there");
  command->callback([=] { *run = [=] { return Play(*arguments); }; });
}

}  // namespace bookc
