#include "tools/bookc/play.h"

#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/headless/session.h"
#include "shell/reader_internals.h"
#include "tools/bookc/cp1252.h"
#include "tools/bookc/locked_session.h"
#include "tools/bookc/markup.h"
#include "tools/bookc/recorded_starts.h"

using qm::internal::Inside;

namespace bookc {

namespace {

// Out of 100: how often a story page sends the run to a menu page instead of a choice, and
// how often a side page with choices of its own is left by Return.
constexpr int kSideTripPercent = 6;
constexpr int kReturnPercent = 45;
// Out of 100: how often a run picks among the page's choices that lead to a page it has not
// seen yet, or else among those it has taken least often on this page, as a reader goes
// where they have not been before going round again; otherwise any choice.
constexpr int kFreshChoicePercent = 80;
constexpr int kPercent = 100;
// Typed into an answer box as the answer nobody expects; extended until it matches none.
constexpr const char* kWrongAnswer = "xyzzy";
constexpr int kAnswerSlots = 3;
// A finding's path in the report shows the pages leading up to it, not a whole long run.
constexpr size_t kReportedSteps = 40;
constexpr auto kProgressPoll = std::chrono::milliseconds(50);

// The menu pages a run visits from time to time; Information and Restart come up most.
constexpr struct {
  int command;
  const char* label;
} kSideTrips[] = {
    {qm::command::kInformation, "Information"}, {qm::command::kRestart, "Restart"},
    {qm::command::kInformation, "Information"}, {qm::command::kRestart, "Restart"},
    {qm::command::kObjective, "Objective"},     {qm::command::kHints, "Hints"},
    {qm::command::kCredits, "Credits"},
};
constexpr int kSideTripCount = static_cast<int>(std::size(kSideTrips));

// splitmix64: small, fast and the same everywhere (the standard distributions are not).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // With n of 1 or less nothing is drawn and the sequence does not advance; adding or removing a
  // call with a larger n shifts all later choices of a run. For the small n used here the bias of
  // the remainder is negligible.
  int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  bool Percent(int p) { return Below(kPercent) < p; }

 private:
  uint64_t state_;
};

// The seed of run `index`: runs do not share a sequence, so each is reproducible alone.
uint64_t RunSeed(uint64_t seed, int index) {
  Random mix(seed ^ (static_cast<uint64_t>(index) * 0xd1b54a32d192ed03ULL));
  return mix.Next();
}

// What a run can do on a page.
struct Action {
  enum Kind { PageCommand, Answer, Toolbar, Menu };
  Kind kind = PageCommand;
  int id = 0;         // command id, toolbar position or edit box index
  std::string text;   // Answer: the typed text (Windows-1252)
  std::string label;  // UTF-8, for paths
  int target = 0;     // PageCommand: the page it goes to (for a roll, its first); 0 unknown
};

std::string Bracketed(const std::string& text) { return "[" + text + "]"; }

// The page the page's button with this command id goes to (for a roll, its first); 0 when
// the hotwords do not say.
int ButtonTarget(const qm::Reader& reader, int controlId) {
  const qm::ScriptState& script = Inside(reader).script;
  for (int i = 0; i < script.hotwordCount && i < qm::kMaxHotwords; ++i) {
    const qm::Hotword& h = script.HotwordTable[i];
    if (h.controlId == controlId) return h.target + 1;
  }
  return 0;
}

// A run keeps at most about twice this many of its latest pages: a long run's memory stays
// flat, and reports show no more than the last kReportedSteps anyway.
constexpr size_t kKeptSteps = 1000;

// Folds all but the last kKeptSteps steps of a long path into one step that counts them.
void DropOldSteps(PlayPath* path) {
  // The path must be longer than kKeptSteps, or the subtraction wraps around. At 2000 steps the
  // first 1000 become one step with dropped = 1000; at the next fold that step and 999 more become
  // one with 1999, so PathLength is unchanged by folding.
  const size_t drop = path->size() - kKeptSteps;
  long dropped = 0;
  for (size_t i = 0; i < drop; ++i) dropped += std::max(1L, (*path)[i].dropped);
  path->erase(path->begin(), path->begin() + static_cast<long>(drop));
  path->insert(path->begin(), PlayStep{0, true, "", dropped});
}

// Keeps the first of the shortest paths (an empty one is none yet).
void KeepShorter(PlayPath* kept, const PlayPath& path) {
  if (kept->empty() || PathLength(path) < PathLength(*kept)) *kept = path;
}

// A finding is identified by paragraph and text. Repeats only raise its count, and only a strictly
// shorter path replaces the one on record, so the first of equally short paths stays.
void AddFinding(std::vector<PlayFinding>* findings, const std::string& text, int paragraph,
                const PlayPath& path) {
  for (PlayFinding& f : *findings) {
    if (f.paragraph != paragraph || f.text != text) continue;
    ++f.count;
    if (PathLength(path) < PathLength(f.path)) f.path = path;
    return;
  }
  findings->push_back(PlayFinding{text, paragraph, 1, path});
}

// Per story page over all runs: choices made on it and how many of them left it.
struct PageChoices {
  int made = 0;
  int left = 0;
  bool nextSeen = false;
};

// Plays a share of the runs on one thread, into a report of its own.
class Player {
 public:
  Player(const BookSource& source, const qm::Book& book, const PlayOptions& options,
         std::string directory)
      : source_(source),
        book_(book),
        options_(options),
        pages_(static_cast<size_t>(book.paragraphs.size()) + 1),
        directory_(std::move(directory)) {
    report_.visits.assign(pages_.size(), 0);
  }

  void Play(int run);
  // Adds this player's findings to *total and *pages (players merged in run order give the
  // report one thread would have made).
  void MergeInto(PlayReport* total, std::vector<PageChoices>* pages) const;
  const std::string& directory() const { return directory_; }

 private:
  bool IsEnding(int paragraph) const {
    const ParagraphSource* p = source_.Paragraph(paragraph);
    return p != nullptr && p->ending;
  }
  void CollectActions(qm::Session& s, std::vector<Action>* choices, std::vector<Action>* other);
  Action Pick(qm::Session& s, Random& random, bool story, int paragraph,
              const std::vector<Action>& choices, const std::vector<Action>& other,
              const std::vector<int>& shown);
  // Draws one of the page's choices, preferring those that lead to pages this run has not
  // shown (shown: showings by page) and then those it took least often on this page.
  const Action& PickChoice(Random& random, int paragraph, const std::vector<Action>& choices,
                           const std::vector<int>& shown);
  static void Perform(qm::Session& s, const Action& action);
  void Stop(PlayStop how, int paragraph, const PlayPath& path);

  const BookSource& source_;
  const qm::Book& book_;
  const PlayOptions& options_;
  PlayReport report_;
  std::vector<PageChoices> pages_;
  std::string directory_;  // where this player's progress file lives, one run at a time
  // Sorted by key: the choices the current run took (ChoiceKey) and how often.
  std::vector<std::pair<uint64_t, int>> taken_;
  std::vector<size_t> fresh_;  // scratch: the indices of the choices taken least often
};

// A choice on a page, the same each time the page offers it.
uint64_t ChoiceKey(int paragraph, const Action& action) {
  constexpr int kKindShift = 16;
  constexpr uint64_t kIdMask = 0xffff;
  return (static_cast<uint64_t>(static_cast<uint32_t>(paragraph)) << 32) |
         (static_cast<uint64_t>(action.kind) << kKindShift) |
         (static_cast<uint64_t>(action.id) & kIdMask);
}

void Player::CollectActions(qm::Session& s, std::vector<Action>* choices,
                            std::vector<Action>* other) {
  for (const qm::SessionButton& b : s.Buttons()) {
    // The sound page's check box changes nothing until Ok; a run never opens that page.
    if (b.kind == qm::ControlKind::CheckBox) continue;
    const std::string label =
        b.picture >= 0 ? "picture " + std::to_string(b.picture) : Windows1252ToUtf8(b.caption);
    choices->push_back(
        Action{Action::PageCommand, b.id, "", Bracketed(label), ButtonTarget(s.reader(), b.id)});
  }
  const std::vector<qm::SessionEditBox> boxes = s.EditBoxes();
  for (size_t n = 0; n < boxes.size(); ++n) {
    // One choice per box: the answer is drawn when the box is chosen.
    choices->push_back(Action{Action::Answer, static_cast<int>(n), "", ""});
  }
  const qm::SessionToolbar bar = s.Toolbar();
  if (bar.nextOn) choices->push_back(Action{Action::Toolbar, qm::toolbar::kNext, "", "Next"});
  if (bar.prevOn) other->push_back(Action{Action::Toolbar, qm::toolbar::kPrev, "", "Prev"});
  if (bar.returnOn) {
    other->push_back(Action{Action::Toolbar, qm::toolbar::kReturn, "", "Return"});
  }
}

const Action& Player::PickChoice(Random& random, int paragraph, const std::vector<Action>& choices,
                                 const std::vector<int>& shown) {
  const auto find = [&](uint64_t key) {
    return std::lower_bound(taken_.begin(), taken_.end(), std::make_pair(key, 0));
  };
  const auto timesTaken = [&](const Action& choice) {
    const uint64_t key = ChoiceKey(paragraph, choice);
    const auto at = find(key);
    return at != taken_.end() && at->first == key ? at->second : 0;
  };
  // Lower is better: first whether the choice leads somewhere already seen (a choice whose
  // page is not known counts as seen once taken), then how often it was taken here.
  const auto rank = [&](const Action& choice) {
    const int times = timesTaken(choice);
    const bool known = choice.target >= 1 && static_cast<size_t>(choice.target) < shown.size();
    const bool seen = known ? shown[static_cast<size_t>(choice.target)] > 0 : times > 0;
    return std::make_pair(seen ? 1 : 0, times);
  };
  fresh_.clear();
  std::pair<int, int> best{INT_MAX, INT_MAX};
  for (size_t n = 0; n < choices.size(); ++n) {
    const std::pair<int, int> r = rank(choices[n]);
    if (r < best) fresh_.clear();
    if (r <= best) fresh_.push_back(n);
    best = std::min(best, r);
  }
  const Action& action =
      random.Percent(kFreshChoicePercent)
          ? choices[fresh_[static_cast<size_t>(random.Below(static_cast<int>(fresh_.size())))]]
          : choices[static_cast<size_t>(random.Below(static_cast<int>(choices.size())))];
  const uint64_t key = ChoiceKey(paragraph, action);
  const auto at = find(key);
  if (at != taken_.end() && at->first == key) {
    ++at->second;
  } else {
    taken_.insert(at, std::make_pair(key, 1));
  }
  return action;
}

Action Player::Pick(qm::Session& s, Random& random, bool story, int paragraph,
                    const std::vector<Action>& choices, const std::vector<Action>& other,
                    const std::vector<int>& shown) {
  const auto returnAction = std::find_if(other.begin(), other.end(), [](const Action& a) {
    return a.kind == Action::Toolbar && a.id == qm::toolbar::kReturn;
  });
  const bool canReturn = returnAction != other.end();
  if (canReturn && (choices.empty() || random.Percent(kReturnPercent))) return *returnAction;
  if (story && (choices.empty() || random.Percent(kSideTripPercent))) {
    // Prev counts as one more way off the page.
    const int pick = random.Below(kSideTripCount + static_cast<int>(other.size()));
    if (pick >= kSideTripCount) return other[static_cast<size_t>(pick - kSideTripCount)];
    return Action{Action::Menu, kSideTrips[pick].command, "", kSideTrips[pick].label};
  }
  if (choices.empty())
    return other[static_cast<size_t>(random.Below(static_cast<int>(other.size())))];
  Action action = PickChoice(random, paragraph, choices, shown);
  if (action.kind == Action::Answer) {
    const qm::SessionEditBox box = s.EditBoxes()[static_cast<size_t>(action.id)];
    std::vector<std::string> answers = AcceptedAnswers(s.reader(), box.id);
    answers.push_back(WrongAnswer(answers));
    action.text = answers[static_cast<size_t>(random.Below(static_cast<int>(answers.size())))];
    action.label = "(typed '" + Windows1252ToUtf8(action.text) + "')";
  }
  return action;
}

void Player::Perform(qm::Session& s, const Action& action) {
  switch (action.kind) {
    case Action::PageCommand:
    case Action::Menu:
      s.Command(action.id);
      break;
    case Action::Answer:
      s.Type(action.text, action.id);
      break;
    case Action::Toolbar:
      s.PressToolbar(action.id);
      break;
  }
}

// The path already ends with the page the run stopped on. A run stopped by the step limit or a
// closed reader is only counted; its path is not kept, and only endings compete for the longest
// path.
void Player::Stop(PlayStop how, int paragraph, const PlayPath& path) {
  ++report_.stops[how];
  switch (how) {
    case PlayStop::Ending:
      ++report_.endings[paragraph];
      KeepShorter(&report_.endingPaths[paragraph], path);
      if (PathLength(path) > PathLength(report_.longest)) report_.longest = path;
      break;
    case PlayStop::DeadEnd:
      AddFinding(&report_.deadEnds, "", paragraph, path);
      break;
    case PlayStop::Loop:
      AddFinding(&report_.loops, "", paragraph, path);
      break;
    default:
      break;
  }
}

void Player::Play(int run) {
  Random random(RunSeed(options_.seed, run));
  taken_.clear();
  // A fresh start: no progress file. A player's runs share one directory, which is much
  // cheaper than a directory of their own each.
  LockedSession locked(book_, directory_);
  qm::Session& s = *locked;
  std::error_code error;
  std::filesystem::remove(s.ProgressFilePath(), error);
  qm::Reader& reader = s.reader();
  // Nothing reads the recorded platform calls: message boxes arrive through the callback.
  s.platform().recording = false;
  // A fresh start goes straight to paragraph 2 in story mode, without the opening pages.
  Inside(reader).nav.SpecialPage = qm::special::kNone;
  Inside(reader).pageScript.SeedRandom(static_cast<uint32_t>(random.Next()));

  PlayPath path;
  s.duringMessageBox = [&](qm::Session& session, const qm::SessionMessage& message) {
    if (message.yesNo) return;
    PlayPath here = path;
    here.push_back(PlayStep{Inside(session.reader()).nav.CurrentParagraph,
                            Inside(session.reader()).nav.StoryMode, ""});
    AddFinding(&report_.errorBoxes, Windows1252ToUtf8(message.text),
               Inside(session.reader()).nav.CurrentParagraph, here);
  };
  std::vector<int> shown(pages_.size(), 0);
  const auto finish = [&](PlayStop how, int paragraph) {
    path.push_back(PlayStep{paragraph, Inside(reader).nav.StoryMode, ""});
    Stop(how, paragraph, path);
    for (size_t n = 0; n < shown.size(); ++n) {
      if (shown[n] > 0) ++report_.visits[n];
    }
    report_.totalSteps += static_cast<int>(PathLength(path));
    if (options_.observer != nullptr) options_.observer->Ended(run);
  };
  if (!locked.Start()) return finish(PlayStop::Closed, Inside(reader).nav.CurrentParagraph);
  if (options_.beginning && !options_.beginning(run, s)) {
    return finish(PlayStop::Closed, Inside(reader).nav.CurrentParagraph);
  }
  if (options_.observer != nullptr) options_.observer->Moved(run, reader);

  std::vector<Action> choices;
  std::vector<Action> other;
  for (int step = 0;; ++step) {
    const int paragraph = Inside(reader).nav.CurrentParagraph;
    const bool story = Inside(reader).nav.StoryMode;
    const bool inBook = paragraph >= 1 && paragraph < static_cast<int>(shown.size());
    if (inBook && ++shown[static_cast<size_t>(paragraph)] > options_.loopLimit) {
      return finish(PlayStop::Loop, paragraph);
    }
    if (IsEnding(paragraph)) return finish(PlayStop::Ending, paragraph);
    choices.clear();
    other.clear();
    CollectActions(s, &choices, &other);
    if (story && choices.empty()) return finish(PlayStop::DeadEnd, paragraph);
    if (step >= options_.maxSteps) return finish(PlayStop::StepLimit, paragraph);

    const Action action = Pick(s, random, story, paragraph, choices, other, shown);
    path.push_back(PlayStep{paragraph, story, action.label});
    if (path.size() >= 2 * kKeptSteps) DropOldSteps(&path);
    Perform(s, action);
    if (!s.running()) return finish(PlayStop::Closed, Inside(reader).nav.CurrentParagraph);
    if (options_.observer != nullptr) options_.observer->Moved(run, reader);

    const bool pageChoice = action.kind == Action::PageCommand || action.kind == Action::Answer;
    if (story && inBook) {
      PageChoices& page = pages_[static_cast<size_t>(paragraph)];
      page.nextSeen = page.nextSeen || s.Toolbar().nextOn || action.label == "Next";
      if (pageChoice) {
        ++page.made;
        if (Inside(reader).nav.CurrentParagraph != paragraph || !Inside(reader).nav.StoryMode)
          ++page.left;
      }
    }
  }
}

void MergeFindings(std::vector<PlayFinding>* total, const std::vector<PlayFinding>& part) {
  for (const PlayFinding& f : part) {
    const auto same = std::find_if(total->begin(), total->end(), [&](const PlayFinding& t) {
      return t.paragraph == f.paragraph && t.text == f.text;
    });
    if (same == total->end()) {
      total->push_back(f);
      continue;
    }
    same->count += f.count;
    if (PathLength(f.path) < PathLength(same->path)) same->path = f.path;
  }
}

// Must wait until the player's thread has finished. Counts are added, a path replaces the one in
// the total only when it is strictly shorter or longer, and a Next once seen stays seen.
void Player::MergeInto(PlayReport* total, std::vector<PageChoices>* pages) const {
  for (size_t n = 0; n < total->visits.size() && n < report_.visits.size(); ++n) {
    total->visits[n] += report_.visits[n];
  }
  MergeFindings(&total->errorBoxes, report_.errorBoxes);
  MergeFindings(&total->deadEnds, report_.deadEnds);
  MergeFindings(&total->loops, report_.loops);
  for (const auto& [paragraph, count] : report_.endings) total->endings[paragraph] += count;
  for (const auto& [paragraph, path] : report_.endingPaths) {
    KeepShorter(&total->endingPaths[paragraph], path);
  }
  for (const auto& [how, count] : report_.stops) total->stops[how] += count;
  if (PathLength(report_.longest) > PathLength(total->longest)) total->longest = report_.longest;
  total->totalSteps += report_.totalSteps;
  for (size_t n = 0; n < pages->size() && n < pages_.size(); ++n) {
    (*pages)[n].made += pages_[n].made;
    (*pages)[n].left += pages_[n].left;
    (*pages)[n].nextSeen = (*pages)[n].nextSeen || pages_[n].nextSeen;
  }
}

// The verdict rests on the runs that were played: twelve choices of which none left the page put
// it on the list, while a page where no choice was made is not listed. With few runs a way out may
// simply not have been drawn.
void FindSelfLoopPages(const std::vector<PageChoices>& pages, PlayReport* report) {
  for (size_t n = 0; n < pages.size(); ++n) {
    const PageChoices& page = pages[n];
    if (page.made > 0 && page.left == 0 && !page.nextSeen) {
      report->selfLoopPages.push_back(static_cast<int>(n));
    }
  }
}

int JobCount(const PlayOptions& options) {
  int jobs =
      options.jobs > 0 ? options.jobs : static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0, which becomes one job; 3 runs on 8 cores get three jobs, so
  // none is idle. The inner max keeps the upper bound at 1 when no runs are asked for, as clamp
  // needs ordered bounds.
  return std::clamp(jobs, 1, std::max(options.runs, 1));
}

// A fresh temporary directory for the runs' progress files; "" when none can be made.
std::string MakeDirectory() {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "qm-play-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, so `pattern` is the finished name afterwards.
  if (error || mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

std::string Percentage(int part, int whole) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f%%", whole > 0 ? 100.0 * part / whole : 0.0);
  return buffer;
}

std::string HeadingOf(const BookSource& source, int paragraph) {
  const ParagraphSource* p = source.Paragraph(paragraph);
  return p ? ParagraphHeading(*p) : std::string();
}

std::string Described(const BookSource& source, int paragraph) {
  const std::string heading = HeadingOf(source, paragraph);
  return "paragraph " + std::to_string(paragraph) + (heading.empty() ? "" : " (" + heading + ")");
}

void FormatFindings(const BookSource& source, const char* title,
                    const std::vector<PlayFinding>& findings, std::string* out) {
  *out += title;
  *out += findings.empty() ? ": none\n" : ":\n";
  for (const PlayFinding& f : findings) {
    *out += "  " + Described(source, f.paragraph);
    if (!f.text.empty()) *out += ": \"" + f.text + "\"";
    *out += ", " + std::to_string(f.count) + (f.count == 1 ? " time" : " times") + "\n";
    *out += "    path: " + FormatPath(f.path, kReportedSteps) + "\n";
  }
}

}  // namespace

std::string ParagraphHeading(const ParagraphSource& paragraph) {
  if (!paragraph.HasText()) return {};
  std::string heading;
  for (const MarkupElement& e : ScanMarkup(paragraph.text).elements) {
    if (e.kind == MarkupElement::Kind::Text && e.inTitle) heading += e.text;
  }
  while (!heading.empty() && heading.back() == ' ') heading.pop_back();
  return Windows1252ToUtf8(heading);
}

std::vector<std::string> AcceptedAnswers(const qm::Reader& reader, int controlId) {
  std::vector<std::string> answers;
  const qm::ScriptState& script = Inside(reader).script;
  for (int i = 0; i < script.hotwordCount && i < qm::kMaxHotwords; ++i) {
    const qm::Hotword& h = script.HotwordTable[i];
    if (h.controlId != controlId || h.kind != 'S') continue;
    const char* slots[kAnswerSlots] = {h.answer1, h.answer2, h.answer3};
    for (const char* answer : slots) {
      if (answer[0] != '\0') answers.emplace_back(answer);
    }
    break;
  }
  return answers;
}

std::string WrongAnswer(const std::vector<std::string>& accepted) {
  std::string wrong = kWrongAnswer;
  const auto matches = [&] {
    return std::any_of(accepted.begin(), accepted.end(), [&](const std::string& a) {
      return qm::PageScript::CompareAnswer(a.c_str(), wrong.c_str()) == 0;
    });
  };
  while (matches()) wrong += 'q';
  return wrong;
}

bool StartFromRestartPoint(qm::Session& session, int k, std::string* error) {
  qm::Reader& reader = session.reader();
  if (!Inside(reader).story.ValidRestartPoint(k)) {
    *error = "the book has no restart point " + std::to_string(k);
    return false;
  }
  const qm::RestartPoint& point = Inside(reader).bookState.restartPoints[k];
  Inside(reader).story.SaveRestartPoint(k, static_cast<int16_t>(point.paragraph + 1));
  return PressRestartButton(session, k, error);
}

bool PressRestartButton(qm::Session& session, int k, std::string* error) {
  session.Command(qm::command::kRestart);
  const qm::ScriptState& script = Inside(session.reader()).script;
  for (int i = 0; i < script.hotwordCount && i < qm::kMaxHotwords; ++i) {
    const qm::Hotword& h = script.HotwordTable[i];
    if (h.kind != 'u' || h.variable != k || h.controlId == 0) continue;
    session.Command(h.controlId);
    return session.running();
  }
  *error = "the restart page offers no button for restart point " + std::to_string(k);
  return false;
}

PlayReport PlayBook(const BookSource& source, const qm::Book& book, const PlayOptions& options,
                    const std::function<void(int done)>& progress) {
  if (options.startRestart >= 0 && !options.beginning) {
    return PlayFromRecordedStarts(source, book, options, progress);
  }
  PlayReport report;
  report.options = options;
  report.visits.assign(book.paragraphs.size() + 1, 0);
  const int jobs = JobCount(options);
  std::vector<std::unique_ptr<Player>> players;
  for (int job = 0; job < jobs; ++job) {
    const std::string directory = MakeDirectory();
    if (directory.empty()) {
      report.error = "no temporary directory for the progress files";
      break;
    }
    players.push_back(std::make_unique<Player>(source, book, options, directory));
  }
  if (report.error.empty()) {
    // Job j plays a contiguous block of runs, so merging the players in order gives the
    // report of one thread playing them all.
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int job = 0; job < jobs; ++job) {
      const int first = static_cast<int>(static_cast<long long>(options.runs) * job / jobs);
      const int last = static_cast<int>(static_cast<long long>(options.runs) * (job + 1) / jobs);
      threads.emplace_back([&, job, first, last] {
        for (int run = first; run < last; ++run) {
          players[static_cast<size_t>(job)]->Play(run);
          ++done;
        }
      });
    }
    while (progress && done.load() < options.runs) {
      progress(done.load());
      std::this_thread::sleep_for(kProgressPoll);
    }
    for (std::thread& t : threads) t.join();
    if (progress) progress(options.runs);
    std::vector<PageChoices> pages(report.visits.size());
    for (const auto& player : players) player->MergeInto(&report, &pages);
    FindSelfLoopPages(pages, &report);
  }
  for (const auto& player : players) {
    std::error_code error;
    std::filesystem::remove_all(player->directory(), error);
  }
  return report;
}

// A folded step counts for the pages it stands for and a plain one for 1: a fold of 1000 and five
// plain steps make 1005.
long PathLength(const PlayPath& path) {
  long length = 0;
  for (const PlayStep& step : path) length += std::max(1L, step.dropped);
  return length;
}

// Steps before the last `lastSteps` are summed up: 50 plain steps with a limit of 40 begin with
// "(10 pages before)". Pages outside story mode are in parentheses, as in "12 [Open] > (7) Return
// > 12".
std::string FormatPath(const PlayPath& path, size_t lastSteps) {
  std::string out;
  const size_t first = path.size() > lastSteps ? path.size() - lastSteps : 0;
  long before = 0;
  for (size_t i = 0; i < first; ++i) before += std::max(1L, path[i].dropped);
  // When the whole path fits, a fold at its front still has to be counted; the loop below skips
  // the fold itself.
  if (first == 0 && !path.empty() && path[0].dropped > 0) before = path[0].dropped;
  if (before > 0) out = "(" + std::to_string(before) + " pages before)";
  for (size_t i = first; i < path.size(); ++i) {
    const PlayStep& step = path[i];
    if (step.dropped > 0) continue;
    if (!out.empty()) out += " > ";
    const std::string number = std::to_string(step.paragraph);
    out += step.story ? number : "(" + number + ")";
    if (!step.action.empty()) out += " " + step.action;
  }
  return out;
}

std::string FormatPlayReport(const BookSource& source, const PlayReport& report) {
  const PlayOptions& o = report.options;
  if (!report.error.empty()) return "cannot play: " + report.error + "\n";
  std::string out = std::to_string(o.runs) + " playthroughs, seed " + std::to_string(o.seed) +
                    (o.startRestart >= 0 ? ", from restart point " + std::to_string(o.startRestart)
                                         : std::string()) +
                    ", at most " + std::to_string(o.maxSteps) + " steps, " +
                    std::to_string(report.totalSteps) + " pages shown\n";
  int withText = 0;
  int reached = 0;
  std::string never;
  for (const ParagraphSource& p : source.paragraphs) {
    if (!p.HasText()) continue;
    ++withText;
    const bool seen = static_cast<size_t>(p.number) < report.visits.size() &&
                      report.visits[static_cast<size_t>(p.number)] > 0;
    if (seen) {
      ++reached;
    } else {
      never += "  " + Described(source, p.number) + "\n";
    }
  }
  out += "coverage: " + std::to_string(reached) + " of " + std::to_string(withText) +
         " paragraphs with text reached (" + Percentage(reached, withText) + ")\n";
  out += "never reached:" + std::string(never.empty() ? " none\n" : "\n") + never;

  out += "endings:\n";
  for (const auto& [paragraph, count] : report.endings) {
    const ParagraphSource* p = source.Paragraph(paragraph);
    // The share is of all runs, not of those that reached an ending: 25 of 200 runs gives 12.5%.
    out += "  " + std::to_string(paragraph) + " " + (p ? p->endingLabel : std::string()) + ": " +
           std::to_string(count) + " (" + Percentage(count, o.runs) + ")\n";
    const auto shortest = report.endingPaths.find(paragraph);
    if (shortest != report.endingPaths.end()) {
      out += "    shortest: " + FormatPath(shortest->second, kReportedSteps) + "\n";
    }
  }
  // Looked up with find because the report is const; a reason that never occurred has no entry and
  // counts as 0.
  const auto stopped = [&](PlayStop how) {
    const auto it = report.stops.find(how);
    return it == report.stops.end() ? 0 : it->second;
  };
  out += "runs: " + std::to_string(stopped(PlayStop::Ending)) + " reached an ending, " +
         std::to_string(stopped(PlayStop::DeadEnd)) + " a dead end, " +
         std::to_string(stopped(PlayStop::Loop)) + " the loop limit (" +
         std::to_string(o.loopLimit) + " showings of one page), " +
         std::to_string(stopped(PlayStop::StepLimit)) + " the step limit, " +
         std::to_string(stopped(PlayStop::Closed)) + " closed the reader\n";

  FormatFindings(source, "error boxes", report.errorBoxes, &out);
  FormatFindings(source, "dead ends not marked as endings", report.deadEnds, &out);
  FormatFindings(source, "loop limit reached on", report.loops, &out);
  out += "pages whose choices all lead back to themselves:";
  out += report.selfLoopPages.empty() ? " none\n" : "\n";
  for (int n : report.selfLoopPages) out += "  " + Described(source, n) + "\n";
  // An ending's path has at least its final page, so an empty path here means that no run reached
  // one.
  if (report.longest.empty()) {
    out += "longest path: no run reached an ending\n";
  } else {
    out += "longest path to an ending: " + std::to_string(PathLength(report.longest)) + " pages\n";
    out += "  " + FormatPath(report.longest) + "\n";
  }
  return out;
}

}  // namespace bookc
