// Where random runs from a restart point begin: states in which earlier random runs recorded
// that point, as a reader's progress record holds them. Each run then comes back the way a
// reader does, through the restart page, which restores one of them; so a run from a late
// point carries what the earlier parts of the story gave (or failed to give) the run that
// got there.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "book/book.h"
#include "platform/headless/session.h"
#include "tools/bookc/book_source.h"
#include "tools/bookc/play.h"

namespace bookc {

// At most this many distinct states are kept for one restart point.
inline constexpr size_t kMaxRecordedStarts = 2000;

// A reader's restart table just after one of its points was recorded.
struct RecordedStart {
  std::array<qm::RestartPoint, qm::kMaxRestartPoints> points{};
  std::array<std::array<uint8_t, qm::kSnapshotSize>, qm::kMaxRestartPoints> snapshots{};
};

struct RecordedStarts {
  std::vector<RecordedStart> states;  // distinct, in the order runs recorded them
  int runs = 0;                       // runs played to find them
  std::string error;                  // why there are none
};

// The states in which random runs recorded restart point k: options.gatheringRuns runs from
// paragraph 2 with options' seed, steps and loop limit, then as many again from each other
// restart point that runs recorded (begun from the states recorded there), round after
// round until no point is left to start from. A late point so gets states from every way a
// run can come to it, not only from the few runs that go there from the start in one go.
RecordedStarts GatherRecordedStarts(const BookSource& source, const qm::Book& book,
                                    const PlayOptions& options, int k);

// Puts start's restart table into the session's reader, as loading a progress record does,
// and chooses restart point k on the restart page.
bool BeginAtRecordedStart(qm::Session& session, const RecordedStart& start, int k,
                          std::string* error);

// PlayBook for options.startRestart >= 0: gathers the point's recorded states, then plays
// options.runs runs, run n begun from state n modulo their number.
PlayReport PlayFromRecordedStarts(const BookSource& source, const qm::Book& book,
                                  const PlayOptions& options,
                                  const std::function<void(int done)>& progress);

}  // namespace bookc
