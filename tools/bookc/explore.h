// An exhaustive search over the states of a book, made with the real reader core on the
// headless platform. A state is what the core keeps that can change what a page does: the
// paragraph and navigation mode, the variable bytes and the restart points with their
// snapshots, taken as the reader goes to a page (before the page's own commands run). The
// search goes breadth first from the start at paragraph 2 (and from restart points, when
// asked), follows every choice a reader can make in each state, and deduplicates states by
// a hash of their bytes, so the first route found to a page is a shortest one. It is
// deterministic and does not depend on the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "book/book.h"
#include "tools/bookc/book_source.h"
#include "tools/bookc/play.h"

namespace bookc {

inline constexpr long kDefaultMaxStates = 4000000;

// A part of the story: its first page and the page that hands over to the next part.
struct ExploreAct {
  std::string name;
  int first = 0;
  int handOver = 0;
};

struct ExploreOptions {
  long maxStates = kDefaultMaxStates;
  // 0: every state. W > 0: a state is kept only when it shows something no state kept
  // before showed: a page, a variable's value or a restart point (W = 1), or a pair of
  // them (W = 2). The search then grows with the number of such facts, not with their
  // combinations, and still takes only choices a reader can make; its routes are the
  // shortest it found, and a page that needs three facts together may be missed.
  int width = 0;
  double maxSeconds = 0;  // 0: no time bound
  int jobs = 0;           // threads; 0: one per processor. The report does not depend on it.
  bool fromStart = true;  // search from paragraph 2
  std::vector<int> fromRestarts;  // and from these restart points (see StartFromRestartPoint)
  std::vector<ExploreAct> acts;
  // Search act by act: the states that reach a later act's first page wait until the
  // search before it is done, and that act's search starts from all of them with a fresh
  // memory of what a width-limited search has seen. Routes are then shortest within each
  // act's search, not necessarily over the whole book.
  bool stagedActs = false;
  // A width-limited search that leaves pages unreached searches again up to this many
  // times, each time also keeping every combination, on each page, of the variables that
  // the reached pages next to the missed ones test.
  int focusRounds = 0;
  int variantsParagraph = 0;  // > 0: collect the distinct texts of this page
};

// Something found in some states of one page: how many states, and a shortest route to one.
struct ExploreFinding {
  int paragraph = 0;
  std::string text;  // an error box's text (UTF-8); "" otherwise
  long states = 0;
  PlayPath route;
};

struct ExploreEnding {
  int paragraph = 0;
  std::string label;
  long states = 0;
  PlayPath route;
  double probability = 0;  // of reaching it from the first start, choosing uniformly
};

struct ExploreUnreached {
  enum class Kind {
    // Every way to it needs a variable that no written page sets yet: it waits for a part
    // of the book that is not written.
    WaitsForUnwrittenPages,
    // A detail page that no page links to: the book's information page links only the
    // detail pages it lists, so this is the information page's choice, not a broken way.
    UnlinkedDetailPage,
    // Nothing explains it: a fault when the search ran to its end.
    Unexplained,
  };
  int paragraph = 0;
  std::string why;
  Kind kind = Kind::Unexplained;
};

struct ExploreActRoute {
  ExploreAct act;
  bool reached = false;
  PlayPath route;  // from the act's first page to its hand-over page
};

struct ExploreVariant {
  std::string text;  // the page as PageText shows it (Windows-1252)
  long states = 0;
  PlayPath route;
};

struct ExploreReport {
  ExploreOptions options;
  std::vector<std::string> roots;  // what each start is ("paragraph 2", "restart point 3")
  long states = 0;                 // distinct states found (and kept)
  long pruned = 0;                 // states a width-limited search left out
  long expanded = 0;               // of them, states whose choices were followed
  long choices = 0;                // choices followed (rolls and answers each count once)
  int stages = 1;                  // searches made one after another (see stagedActs)
  int rounds = 1;                  // searches made in all (see focusRounds); figures are the last's
  std::vector<int> focus;          // the variables the last round kept in every combination
  int depth = 0;                   // the longest shortest route, in choices
  bool cutByStates = false;
  bool cutByTime = false;
  double seconds = 0;
  size_t storedBytes = 0;   // what the stored states and their routes take
  size_t noveltyBytes = 0;  // what a width-limited search keeps of the facts it saw
  size_t peakResidentBytes = 0;
  int jobs = 0;

  std::vector<ExploreFinding> pages;  // every written page reached, with its state count
  std::vector<ExploreUnreached> unreached;
  std::vector<ExploreEnding> endings;
  std::vector<ExploreFinding> errorBoxes;
  std::vector<ExploreFinding> deadEnds;      // story pages without a live choice, not endings
  std::vector<ExploreFinding> selfLoops;     // story pages whose every choice leads back
  std::vector<ExploreFinding> randomBuilds;  // pages that draw random numbers as they build
  std::vector<ExploreActRoute> acts;
  std::vector<int> testedNeverSet;  // variables some page tests and no reached state changes
  std::vector<ExploreVariant> variants;
  std::string error;  // why the search could not be made at all

  bool Cut() const { return cutByStates || cutByTime; }
  // Whether every state reachable from the roots was found and expanded: only then does a
  // page no state reaches prove a fault of the book.
  bool Complete() const { return !Cut() && pruned == 0; }
  // Pages not reached that nothing explains, found by a complete search: faults.
  std::vector<int> UnexpectedUnreached() const;
  // Pages not reached that nothing explains, when the search was cut short or left states
  // out: neither reached nor proven unreachable.
  std::vector<int> NotProven() const;
  // False (--not-proven-passes): pages not proven are listed and counted but fail nothing,
  // for a book too large for a complete search within the bounds.
  bool notProvenFails = true;
  bool Failed() const {
    return !error.empty() || !errorBoxes.empty() || !deadEnds.empty() ||
           !UnexpectedUnreached().empty() || (notProvenFails && !NotProven().empty());
  }
};

// Explores the book. progress, when set, is called now and then on the calling thread with
// the number of states found so far.
ExploreReport ExploreBook(const BookSource& source, const qm::Book& book,
                          const ExploreOptions& options,
                          const std::function<void(long states)>& progress = {});

std::string FormatExploreReport(const BookSource& source, const ExploreReport& report);
// The same findings as JSON lines, one object a line with a "type" field.
std::string FormatExploreJson(const BookSource& source, const ExploreReport& report);

}  // namespace bookc
