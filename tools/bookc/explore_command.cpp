// bookc explore BOOKDIR [--max-states N] [--max-seconds S] [--width W] [--jobs J]
// [--from-restart K]...
// [--no-start] [--act NAME=FIRST-HANDOVER]... [--by-act] [--focus-rounds N] [--variants N]
// [--json]: the exhaustive search of the book's states with the reader core
// (tools/bookc/explore.h). The report goes to stdout; exit status 1 on an error box, a dead end not
// marked as an ending, or a written page that a complete search does not reach and that waits for
// no unwritten page.
#include <unistd.h>  // isatty

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/bookc/command_support.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/explore.h"
#include "tools/bookc/packing.h"

namespace bookc {

namespace {

// Turns the command line into an exploration of a book and an exit status. AddExploreCommand ties
// the options to one shared argument record, with ParseAct reading the acts, and parsing only
// stores a closure in the caller's CommandRun. When that closure runs, Explore compiles the book,
// searches it, and writes the report to stdout and everything else to stderr.
constexpr long kMaxFocusRounds = 20;
constexpr long kMaxWidth = 3;

// NAME=FIRST-HANDOVER, for example "Act 1=176-335".
bool ParseAct(const std::string& text, ExploreAct* act, std::string* problem) {
  const auto refuse = [&] {
    *problem = "bad act " + text + " (NAME=FIRST-HANDOVER)";
    return false;
  };
  // The last '=' splits the text and the dash is looked for only after it, so a name may itself
  // hold '=' or '-'. In "Act 1=176-335" equals is 5 and dash is 9, which gives "176" and "335".
  const size_t equals = text.rfind('=');
  const size_t dash = text.find('-', equals == std::string::npos ? 0 : equals);
  if (equals == std::string::npos || equals == 0 || dash == std::string::npos) return refuse();
  long first = 0;
  long handOver = 0;
  // The range is tested while the numbers are still long, so the casts to int below cannot cut a
  // large value down to a valid page.
  if (!ParseInteger(text.substr(equals + 1, dash - equals - 1).c_str(), &first) ||
      !ParseInteger(text.substr(dash + 1).c_str(), &handOver) || first < 1 || handOver < 1 ||
      first > qm::kMaxParagraphs || handOver > qm::kMaxParagraphs) {
    return refuse();
  }
  *act = ExploreAct{text.substr(0, equals), static_cast<int>(first), static_cast<int>(handOver)};
  return true;
}

struct ExploreArguments {
  std::string directory;
  ExploreOptions options;
  bool json = false;
  bool notProvenPasses = false;
};

// A book that does not compile ends here with the failure status, before any search or report.
int Explore(const ExploreArguments& arguments) {
  const ExploreOptions& options = arguments.options;
  BookSource source;
  CompiledBook compiled;
  if (!CompileBookToRun(arguments.directory, &source, &compiled)) return kExitFailure;
  const bool terminal = isatty(STDERR_FILENO) != 0;
  ExploreReport report = ExploreBook(source, compiled.book(), options, [&](long states) {
    if (terminal) std::fprintf(stderr, "\rexploring: %ld states", states);
  });
  // Failed() reads this flag, so it must be set before the exit status is worked out.
  report.notProvenFails = !arguments.notProvenPasses;
  // Forty blanks cover the longest progress line: 11 characters, up to 19 digits and 7 more make
  // 37.
  if (terminal) std::fprintf(stderr, "\r%40s\r", "");
  const std::string text =
      arguments.json ? FormatExploreJson(source, report) : FormatExploreReport(source, report);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // The summary goes to stderr so that stdout holds nothing but the report, which matters to a
  // program reading the JSON lines.
  std::fprintf(stderr, "bookc explore: %ld states in %.1f s\n", report.states, report.seconds);
  return report.Failed() ? kExitFailure : kExitOk;
}

}  // namespace

void AddExploreCommand(CLI::App* program, CommandRun* run) {
  CLI::App* command = program->add_subcommand(
      "explore",
      "every state of the book, searched with the reader core; pages a pruned or bounded "
      "search missed are NOT PROVEN and fail it");
  // The options write into this record during parsing and the run reads it later, both after this
  // function has returned. The closures copy the shared pointer to keep it alive.
  const auto arguments = std::make_shared<ExploreArguments>();
  ExploreOptions& options = arguments->options;
  AddBookDirectory(command, &arguments->directory);
  AddNumberOption(command, "--max-states", &options.maxStates, 1, LONG_MAX,
                  "stop after N states (default " + std::to_string(options.maxStates) + ")");
  AddNumberOption(command, "--max-seconds", &options.maxSeconds, 1, LONG_MAX,
                  "stop after S seconds");
  AddNumberOption(command, "--width", &options.width, 0, kMaxWidth,
                  "0: every state; W > 0: only states that show a fact (W = 1) or a pair of facts "
                  "(W = 2) no state kept before showed");
  // The least value is 1, so the 0 that means one thread per processor comes only from leaving the
  // option out.
  AddNumberOption(command, "--jobs", &options.jobs, 1, INT_MAX,
                  "threads (default one per processor)");
  AddNumberListOption(command, "--from-restart", &options.fromRestarts, 0,
                      qm::kMaxRestartPoints - 1, "also search from restart point K");
  command->add_flag_callback(
      "--no-start", [&options] { options.fromStart = false; },
      "not from the start (then --from-restart is needed)");
  AddValueOption<ExploreAct>(
      command, "--act", "NAME=FIRST-HANDOVER", ParseAct,
      [&options](const ExploreAct& act) { options.acts.push_back(act); },
      "an act of the book: its name, its first paragraph and the paragraph that hands over "
      "to the next act");
  command->add_flag("--by-act", options.stagedActs, "search one act after the other");
  AddNumberOption(command, "--focus-rounds", &options.focusRounds, 0, kMaxFocusRounds,
                  "rounds of searches aimed at the pages not reached");
  AddNumberOption(command, "--variants", &options.variantsParagraph, 1, qm::kMaxParagraphs,
                  "list the different texts paragraph N is built with");
  command->add_flag("--not-proven-passes", arguments->notProvenPasses,
                    "pages not proven do not fail the search");
  command->add_flag("--json", arguments->json, "the report as JSON lines");
  // This runs once the whole subcommand is parsed, so the check holds whatever order the options
  // came in.
  command->callback([=] {
    // With --no-start the search needs a restart point to start from.
    if (!arguments->options.fromStart && arguments->options.fromRestarts.empty()) {
      throw CLI::ValidationError("--no-start", "needs --from-restart");
    }
    *run = [=] { return Explore(*arguments); };
  });
}

}  // namespace bookc
