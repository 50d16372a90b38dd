// Random playthroughs of a book with the real reader core: each run starts a fresh reader on
// the headless platform at paragraph 2 and clicks, types and uses the menu at random until an
// ending, a page it keeps coming back to, or its step limit. The runs are deterministic for
// a seed. `bookc play` prints the report; tests read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "book/book.h"
#include "platform/headless/session.h"
#include "tools/bookc/book_source.h"

namespace bookc {

inline constexpr int kDefaultPlaySteps = 500;
// A run that shows one paragraph this many times is taken to be going round in circles.
inline constexpr int kDefaultLoopLimit = 40;
// Runs played from each beginning to gather the states that runs from a restart point
// begin from (see GatherRecordedStarts).
inline constexpr int kDefaultGatheringRuns = 2000;

// Watches runs as they play. A run's calls come from one thread, in order; different runs
// may be played at once on different threads.
class PlayObserver {
 public:
  virtual ~PlayObserver() = default;
  // After the run reached its first page, and after every action it took.
  virtual void Moved(int run, const qm::Reader& reader) = 0;
  virtual void Ended(int run) = 0;
};

// Takes a started session, showing paragraph 2, to where run `run` begins; false when it
// cannot.
using PlayBeginning = std::function<bool(int run, qm::Session& session)>;

struct PlayOptions {
  int runs = 1;
  uint64_t seed = 0;
  int maxSteps = kDefaultPlaySteps;
  int loopLimit = kDefaultLoopLimit;
  int jobs = 0;  // threads; 0: one per processor. The report does not depend on it.
  // >= 0: every run starts from this restart point instead of paragraph 2, restored from
  // a state that earlier runs recorded there (see GatherRecordedStarts).
  int startRestart = -1;
  int gatheringRuns = kDefaultGatheringRuns;
  // Set: begins every run instead (startRestart then only names the point in the report).
  PlayBeginning beginning;
  PlayObserver* observer = nullptr;
};

// One page of a run and what was done on it ("" for the page the run stopped on).
struct PlayStep {
  int paragraph = 0;
  bool story = true;   // shown in story mode
  std::string action;  // UTF-8: a caption in brackets, a typed answer, Next, Return, ...
  // > 0: this step stands for that many earlier pages, which a long run no longer keeps.
  long dropped = 0;
};
using PlayPath = std::vector<PlayStep>;

// The pages a path went through, those it no longer keeps included.
long PathLength(const PlayPath& path);

// Something found on a paragraph, with how often and the shortest run that led there.
struct PlayFinding {
  std::string text;  // the error box's text (UTF-8); "" for a dead end or a loop
  int paragraph = 0;
  int count = 0;
  PlayPath path;
};

// How a run ended.
enum class PlayStop { Ending, DeadEnd, Loop, StepLimit, Closed };

struct PlayReport {
  PlayOptions options;
  std::vector<int> visits;              // index n: runs that showed paragraph n at least once
  std::vector<PlayFinding> errorBoxes;  // one per distinct text and paragraph
  std::vector<PlayFinding> deadEnds;    // story pages without a way forward, not endings
  std::vector<PlayFinding> loops;       // where runs hit the loop limit
  std::map<int, int> endings;           // marked ending paragraph -> runs that reached it
  std::map<int, PlayPath> endingPaths;  // marked ending paragraph -> the shortest run there
  std::map<PlayStop, int> stops;        // runs by how they ended
  // Story pages whose page controls, each time one was chosen, led back to the same page.
  std::vector<int> selfLoopPages;
  PlayPath longest;  // the longest run that reached a marked ending
  int totalSteps = 0;
  // Runs from a restart point: the distinct recorded states they began from, and the runs
  // played to find them.
  int recordedStarts = 0;
  int gatheringRuns = 0;
  std::string error;  // why the runs could not be made at all

  bool Failed() const { return !error.empty() || !errorBoxes.empty() || !deadEnds.empty(); }
};

// Runs options.runs playthroughs of `book`, whose sources are `source` (for the endings and
// headings). progress, when set, is called now and then on the calling thread with the
// number of runs done.
PlayReport PlayBook(const BookSource& source, const qm::Book& book, const PlayOptions& options,
                    const std::function<void(int done)>& progress = {});

// The report as text: coverage, never-reached pages, endings, error boxes, dead ends,
// self-loop pages and the longest path.
std::string FormatPlayReport(const BookSource& source, const PlayReport& report);

// Opens the restart page and chooses its button for restart point k, which restores the
// point's state and shows its paragraph in story mode. False, with *error set, when the page
// offers no such button.
bool PressRestartButton(qm::Session& session, int k, std::string* error);

// Takes a session that shows the start of the story to restart point k as a reader would
// return there: the point is recorded with the start state (the book's initial variables,
// so no --set or --flag is needed), then the restart page is opened and its button for k is
// chosen, which restores that state and shows the point's paragraph in story mode. False,
// with *error set, when the book has no such restart point or its restart page offers no
// button for it.
bool StartFromRestartPoint(qm::Session& session, int k, std::string* error);

// The accepted answers of the entry box with this command id, from the page's hotwords
// (Windows-1252), and a typed text that matches none of them.
std::vector<std::string> AcceptedAnswers(const qm::Reader& reader, int controlId);
std::string WrongAnswer(const std::vector<std::string>& accepted);

// The page's heading (the visible text between <H> and <J>) in UTF-8; "" without text.
std::string ParagraphHeading(const ParagraphSource& paragraph);

// "2 [Go north] > 41 (typed 'red') > (6) Return > 41": side pages' numbers in parentheses.
// Only the last lastSteps pages are shown, after a note of how many came before.
std::string FormatPath(const PlayPath& path, size_t lastSteps = SIZE_MAX);

}  // namespace bookc
