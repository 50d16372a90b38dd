// bookc explore BOOKDIR [--max-states N] [--max-seconds S] [--width W] [--jobs J]
// [--from-restart K]...
// [--no-start] [--act NAME=FIRST-HANDOVER]... [--by-act] [--focus-rounds N] [--variants N]
// [--json]: the exhaustive search of the book's states with the reader core
// (tools/bookc/explore.h). The report goes to stdout; exit status 1 on an error box, a dead end not
// marked as an ending, or a written page that a complete search does not reach and that waits for
// no unwritten page.
#include <unistd.h>  // isatty

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/bookc/command_support.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/explore.h"
#include "tools/bookc/packing.h"

namespace bookc {

namespace {

// ParseArguments refuses a larger --focus-rounds, so the command ends with the usage message
// instead of lowering the number.
constexpr long kMaxFocusRounds = 20;

constexpr const char* kUsage =
    "explore BOOKDIR [--max-states N] [--max-seconds S] [--width W] [--jobs J] "
    "[--from-restart K]... "
    "[--no-start] [--act NAME=FIRST-HANDOVER]... [--by-act] [--focus-rounds N] [--variants N] "
    "[--not-proven-passes] [--json]";

// NAME=FIRST-HANDOVER, for example "Act 1=176-335".
bool ParseAct(const std::string& text, ExploreAct* act) {
  // The last '=' splits the text and the dash is looked for only after it, so a name may hold both
  // signs: "Act-1=176-335" has '=' at 5 and the dash at 9, which gives 176 and 335.
  const size_t equals = text.rfind('=');
  const size_t dash = text.find('-', equals == std::string::npos ? 0 : equals);
  if (equals == std::string::npos || equals == 0 || dash == std::string::npos) return false;
  long first = 0;
  long handOver = 0;
  // The range is checked while the numbers are still long, so the casts to int below cannot cut a
  // value off. *act is written only once everything has passed.
  if (!ParseInteger(text.substr(equals + 1, dash - equals - 1).c_str(), &first) ||
      !ParseInteger(text.substr(dash + 1).c_str(), &handOver) || first < 1 || handOver < 1 ||
      first > qm::kMaxParagraphs || handOver > qm::kMaxParagraphs) {
    return false;
  }
  *act = ExploreAct{text.substr(0, equals), static_cast<int>(first), static_cast<int>(handOver)};
  return true;
}

// Reads the options after the book directory in argv[2]. Options without a value are matched first
// and skip the rest of the loop; what remains must take exactly one value. A repeated --act or
// --from-restart adds an entry, while for the other options with a value the last one counts. On
// false, *options may be partly filled, so the caller must not use it.
bool ParseArguments(int argc, char** argv, ExploreOptions* options, bool* json,
                    bool* notProvenPasses) {
  for (int i = 3; i < argc; ++i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--json") == 0) {
      *json = true;
      continue;
    }
    if (std::strcmp(option, "--not-proven-passes") == 0) {
      *notProvenPasses = true;
      continue;
    }
    if (std::strcmp(option, "--by-act") == 0) {
      options->stagedActs = true;
      continue;
    }
    if (std::strcmp(option, "--no-start") == 0) {
      options->fromStart = false;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* argument = argv[++i];
    long value = 0;
    // A failed parse is no error yet, because the value of --act is not a number. Each numeric
    // option tests the flag itself, and a bad value falls through to the final else.
    const bool number = ParseInteger(argument, &value);
    if (std::strcmp(option, "--max-states") == 0 && number && value >= 1) {
      options->maxStates = value;
    } else if (std::strcmp(option, "--max-seconds") == 0 && number && value >= 1) {
      options->maxSeconds = static_cast<double>(value);
    } else if (std::strcmp(option, "--width") == 0 && number && value >= 0 && value <= 3) {
      options->width = static_cast<int>(value);
    } else if (std::strcmp(option, "--focus-rounds") == 0 && number && value >= 0 &&
               value <= kMaxFocusRounds) {
      options->focusRounds = static_cast<int>(value);
    } else if (std::strcmp(option, "--jobs") == 0 && number && value >= 1) {
      options->jobs = static_cast<int>(value);
    } else if (std::strcmp(option, "--from-restart") == 0 && number && value >= 0 &&
               value < qm::kMaxRestartPoints) {
      options->fromRestarts.push_back(static_cast<int>(value));
    } else if (std::strcmp(option, "--variants") == 0 && number && value >= 1 &&
               value <= qm::kMaxParagraphs) {
      options->variantsParagraph = static_cast<int>(value);
    } else if (std::strcmp(option, "--act") == 0) {
      ExploreAct act;
      if (!ParseAct(argument, &act)) return false;
      options->acts.push_back(act);
    } else {
      return false;
    }
  }
  // The search needs at least one start, so --no-start alone is refused. Testing after the loop
  // lets --no-start come before or after --from-restart.
  return options->fromStart || !options->fromRestarts.empty();
}

}  // namespace

int RunExploreCommand(int argc, char** argv) {
  ExploreOptions options;
  bool json = false;
  bool notProvenPasses = false;
  if (argc < 3 || !ParseArguments(argc, argv, &options, &json, &notProvenPasses)) {
    return UsageError(kUsage);
  }

  BookSource source;
  CompiledBook compiled;
  if (!CompileBookToRun(argv[2], &source, &compiled)) return kExitFailure;
  const bool terminal = isatty(STDERR_FILENO) != 0;
  // The carriage return rewrites one line in place, which would only clutter a redirected stderr,
  // hence the terminal test.
  ExploreReport report = ExploreBook(source, compiled.book(), options, [&](long states) {
    if (terminal) std::fprintf(stderr, "\rexploring: %ld states", states);
  });
  // This is not part of ExploreOptions, so it is set on the finished report, and it must be set
  // before Failed() reads it for the exit status.
  report.notProvenFails = !notProvenPasses;
  // Forty spaces blank the progress line: "exploring: 4000000 states" takes 25 columns.
  if (terminal) std::fprintf(stderr, "\r%40s\r", "");
  const std::string text =
      json ? FormatExploreJson(source, report) : FormatExploreReport(source, report);
  // Only the report goes to stdout; progress and the closing summary use stderr, so --json output
  // can be piped straight into another program.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fprintf(stderr, "bookc explore: %ld states in %.1f s\n", report.states, report.seconds);
  return report.Failed() ? kExitFailure : kExitOk;
}

}  // namespace bookc
