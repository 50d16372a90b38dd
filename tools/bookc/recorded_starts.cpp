#include "tools/bookc/recorded_starts.h"

#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>

#include "shell/reader_internals.h"

using qm::internal::Inside;

namespace bookc {

namespace {

// Mixed into the seed of the gathering runs that begin at restart point k, so that the
// rounds do not replay one sequence.
constexpr uint64_t kSourceSeedMix = 0x5851f42d4c957f2dULL;

bool SamePoint(const qm::RestartPoint& a, const qm::RestartPoint& b) {
  return a.enabled == b.enabled && a.paragraph == b.paragraph;
}

RecordedStart TableOf(const qm::Reader& reader) {
  RecordedStart table;
  for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
    table.points[k] = Inside(reader).bookState.restartPoints[k];
    std::memcpy(table.snapshots[k].data(), Inside(reader).bookState.snapshots[k],
                qm::kSnapshotSize);
  }
  return table;
}

// Whether restart point k of the reader differs from k of the table.
bool Changed(const qm::Reader& reader, const RecordedStart& table, int k) {
  return !SamePoint(Inside(reader).bookState.restartPoints[k], table.points[k]) ||
         std::memcmp(Inside(reader).bookState.snapshots[k], table.snapshots[k].data(),
                     qm::kSnapshotSize) != 0;
}

// The table's bytes, field by field (RestartPoint has padding), to tell states apart.
std::string Key(const RecordedStart& table) {
  std::string key;
  for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
    const qm::RestartPoint& p = table.points[k];
    key += static_cast<char>(p.enabled);
    key.append(reinterpret_cast<const char*>(&p.paragraph), sizeof p.paragraph);
    if (p.enabled != 0) {
      key.append(reinterpret_cast<const char*>(table.snapshots[k].data()), qm::kSnapshotSize);
    }
  }
  return key;
}

// Collects, for every restart point, the tables of the runs' readers each time that point
// was recorded (enabled, or recorded again with other variables). Each run writes only its
// own slots, so the threads share nothing; the merge goes in run order, which makes the
// result the same on any number of threads.
class Recorder : public PlayObserver {
 public:
  explicit Recorder(int runs)
      : last_(static_cast<size_t>(runs)), found_(static_cast<size_t>(runs)) {}

  void Moved(int run, const qm::Reader& reader) override {
    std::unique_ptr<RecordedStart>& last = last_[static_cast<size_t>(run)];
    if (!last) {  // the run's first page: what it began with is not its own recording
      last = std::make_unique<RecordedStart>(TableOf(reader));
      return;
    }
    uint32_t changed = 0;
    for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
      if (Changed(reader, *last, k)) changed |= 1u << k;
    }
    if (changed == 0) return;
    *last = TableOf(reader);
    for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
      if ((changed & (1u << k)) != 0 && last->points[k].enabled != 0) {
        found_[static_cast<size_t>(run)].emplace_back(k, *last);
      }
    }
  }
  void Ended(int run) override { last_[static_cast<size_t>(run)].reset(); }

  // Adds the distinct new states to byPoint (one list per restart point).
  void MergeInto(std::vector<std::vector<RecordedStart>>* byPoint,
                 std::vector<std::unordered_set<std::string>>* seen) const {
    for (const auto& run : found_) {
      for (const auto& [k, table] : run) {
        std::vector<RecordedStart>& states = (*byPoint)[static_cast<size_t>(k)];
        if (states.size() >= kMaxRecordedStarts) continue;
        if ((*seen)[static_cast<size_t>(k)].insert(Key(table)).second) states.push_back(table);
      }
    }
  }

 private:
  std::vector<std::unique_ptr<RecordedStart>> last_;  // live runs only
  std::vector<std::vector<std::pair<int, RecordedStart>>> found_;
};

// Whether a run can go to restart point k at all: one trial from the start state.
std::string CheckRestartPoint(const qm::Book& book, int k) {
  qm::Session trial(book);
  trial.platform().recording = false;
  Inside(trial.reader()).nav.SpecialPage = qm::special::kNone;
  if (!trial.Start()) return "the reader did not start";
  std::string error;
  StartFromRestartPoint(trial, k, &error);
  return error;
}

// Run n begins from the n-th of the states (modulo their number) at restart point k, whose
// button the trial start has found.
PlayBeginning BeginningFromStates(std::vector<RecordedStart> states, int k) {
  auto shared = std::make_shared<const std::vector<RecordedStart>>(std::move(states));
  return [shared, k](int run, qm::Session& session) {
    std::string ignored;
    const RecordedStart& start = (*shared)[static_cast<size_t>(run) % shared->size()];
    return BeginAtRecordedStart(session, start, k, &ignored);
  };
}

}  // namespace

bool BeginAtRecordedStart(qm::Session& session, const RecordedStart& start, int k,
                          std::string* error) {
  qm::BookState& state = Inside(session.reader()).bookState;
  for (int n = 0; n < qm::kMaxRestartPoints; ++n) {
    state.restartPoints[n] = start.points[n];
    std::memcpy(state.snapshots[n], start.snapshots[n].data(), qm::kSnapshotSize);
  }
  return PressRestartButton(session, k, error);
}

RecordedStarts GatherRecordedStarts(const BookSource& source, const qm::Book& book,
                                    const PlayOptions& options, int k) {
  std::vector<std::vector<RecordedStart>> byPoint(qm::kMaxRestartPoints);
  std::vector<std::unordered_set<std::string>> seen(qm::kMaxRestartPoints);
  RecordedStarts result;
  const auto gather = [&](PlayOptions batch) {
    batch.runs = options.gatheringRuns;
    Recorder recorder(batch.runs);
    batch.observer = &recorder;
    PlayBook(source, book, batch);
    recorder.MergeInto(&byPoint, &seen);
    result.runs += batch.runs;
  };
  PlayOptions fromStart = options;
  fromStart.startRestart = -1;
  fromStart.beginning = nullptr;
  gather(fromStart);

  std::vector<bool> used(qm::kMaxRestartPoints, false);
  for (;;) {
    std::vector<int> sources;
    for (int j = 0; j < qm::kMaxRestartPoints; ++j) {
      if (j != k && !used[static_cast<size_t>(j)] && !byPoint[static_cast<size_t>(j)].empty()) {
        sources.push_back(j);
      }
    }
    if (sources.empty()) break;
    for (int j : sources) {
      used[static_cast<size_t>(j)] = true;
      PlayOptions batch = fromStart;
      batch.seed = options.seed ^ (kSourceSeedMix * static_cast<uint64_t>(j + 1));
      batch.beginning = BeginningFromStates(byPoint[static_cast<size_t>(j)], j);
      gather(batch);
    }
  }
  result.states = std::move(byPoint[static_cast<size_t>(k)]);
  if (result.states.empty()) {
    result.error = "no run recorded restart point " + std::to_string(k) + " in " +
                   std::to_string(result.runs) + " runs";
  }
  return result;
}

PlayReport PlayFromRecordedStarts(const BookSource& source, const qm::Book& book,
                                  const PlayOptions& options,
                                  const std::function<void(int done)>& progress) {
  const int k = options.startRestart;
  PlayReport report;
  report.options = options;
  report.error = CheckRestartPoint(book, k);
  if (!report.error.empty()) return report;
  RecordedStarts gathered = GatherRecordedStarts(source, book, options, k);
  if (!gathered.error.empty()) {
    report.error = gathered.error;
    report.gatheringRuns = gathered.runs;
    return report;
  }
  const auto stateCount = static_cast<int>(gathered.states.size());
  PlayOptions play = options;
  play.beginning = BeginningFromStates(std::move(gathered.states), k);
  report = PlayBook(source, book, play, progress);
  report.options = options;
  report.recordedStarts = stateCount;
  report.gatheringRuns = gathered.runs;
  return report;
}

}  // namespace bookc
