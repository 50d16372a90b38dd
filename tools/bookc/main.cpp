// bookc: the book compiler and the entry point of its author tools.
#include <cstdio>
#include <cstring>

#include "quenmoor_version.h"
#include "tools/bookc/commands.h"

namespace {

// One row of the dispatch table: main matches the name against the first argument and hands
// control to run, while Usage prints the usage text.
struct Subcommand {
  const char* name;
  // Receives main's argc and argv unshifted, so argv[1] is still the subcommand's own name and its
  // arguments start at argv[2]. The result becomes the exit status of the process.
  int (*run)(int argc, char** argv);
  // Must begin with the subcommand's name, since Usage puts only "bookc " in front of it.
  const char* usage;
};

// A new row is enough to make a subcommand both callable and listed in the help, which follows the
// order here.
constexpr Subcommand kSubcommands[] = {
    {"compile", bookc::RunCompileCommand,
     "compile BOOKDIR OUT.cpp [--function NAME]  check the book and write its C++ tables"},
    {"check", bookc::RunCheckCommand, "check BOOKDIR  list every problem of the book"},
    {"stats", bookc::RunStatsCommand, "stats BOOKDIR  paragraph, word and chunk counts"},
    {"vars", bookc::RunVarsCommand, "vars BOOKDIR  the variable table, one JSON object a line"},
    {"graph", bookc::RunGraphCommand,
     "graph BOOKDIR [--report]  the story graph as DOT, or the static reachability report"},
    {"render", bookc::RunRenderCommand,
     "render BOOKDIR --paragraph N [options]  a page built by the reader core, as JSON lines"},
    {"layout", bookc::RunLayoutCommand,
     "layout BOOKDIR --paragraph N [options]  the complete paint of a page, as JSON lines"},
    {"play", bookc::RunPlayCommand,
     "play BOOKDIR --random N --seed S [--steps M] [--loop-limit L] [--jobs J] "
     "[--start-restart K]  random playthroughs with the reader core; K: from states that "
     "earlier runs recorded at that restart point"},
    {"explore", bookc::RunExploreCommand,
     "explore BOOKDIR [--max-states N] [--max-seconds S] [--width W] [--from-restart K] "
     "[--act NAME=A-B]... [--by-act] [--focus-rounds N] [--variants N] [--json]  every state "
     "of the book, searched with the reader core; pages a pruned or bounded search missed are "
     "NOT PROVEN and fail it"},
};

constexpr int kUsageStatus = 2;

// Prints to stderr, keeping stdout free for output, and returns the status so that callers can
// write "return Usage()".
int Usage() {
  std::fprintf(stderr, "usage: bookc SUBCOMMAND ARGS...  |  bookc --version\n");
  for (const Subcommand& s : kSubcommands) std::fprintf(stderr, "  bookc %s\n", s.usage);
  return kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come first: without an argument argv[1] is null, and strcmp must not get it.
  if (argc < 2) return Usage();
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("bookc %s\n", QM_VERSION);
    return 0;
  }
  for (const Subcommand& s : kSubcommands) {
    // The match is exact and case-sensitive: "Check" or "comp" falls through to the error below
    // and exits with 2.
    if (std::strcmp(argv[1], s.name) == 0) return s.run(argc, argv);
  }
  std::fprintf(stderr, "bookc: unknown subcommand '%s'\n", argv[1]);
  return Usage();
}
