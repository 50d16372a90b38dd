// bookc play: random playthroughs over fixture books with known faults (crossroads) and
// without (clean).
#include "tools/bookc/play.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/reader_internals.h"
#include "tests/tools/fixture_books.h"
#include "tools/bookc/recorded_starts.h"

using qm::internal::Inside;

namespace bookc {
namespace {

// Options not named here keep their defaults, and jobs falls back to 1, so a test runs on a single
// thread unless it asks for more. Tests that need a step limit or a restart point fill PlayOptions
// themselves and call PlayBook directly.
PlayReport Play(const LoadedBook& book, int runs, uint64_t seed, int jobs = 1) {
  PlayOptions options;
  options.runs = runs;
  options.seed = seed;
  options.jobs = jobs;
  return PlayBook(book.source, book.compiled.book(), options);
}

// Gives the first finding on the paragraph, or nullptr when there is none. The pointer reaches
// into the vector passed in, so it is good only while that report is alive and unchanged.
const PlayFinding* Find(const std::vector<PlayFinding>& findings, int paragraph) {
  const auto it = std::find_if(findings.begin(), findings.end(),
                               [&](const PlayFinding& f) { return f.paragraph == paragraph; });
  return it == findings.end() ? nullptr : &*it;
}

// A path starts on paragraph 2 in story mode and ends on the page of the finding.
void ExpectPathTo(const PlayFinding* finding, int paragraph) {
  // A fatal assertion returns from this helper only, not from the test that called it. It still
  // has to come first, because the lines below dereference finding.
  ASSERT_NE(finding, nullptr) << "nothing found on paragraph " << paragraph;
  // front() and back() on an empty vector are undefined, so emptiness is ruled out before they are
  // called.
  ASSERT_FALSE(finding->path.empty());
  EXPECT_EQ(finding->path.front().paragraph, 2);
  EXPECT_EQ(finding->path.back().paragraph, paragraph);
  EXPECT_EQ(finding->path.back().action, "");
  // Every step but the last must name the action that led on. For 2 > 13 > 15 this looks at
  // indexes 0 and 1, while the last step was checked above to have an empty action. Writing i + 1
  // < size() avoids subtracting from an unsigned size.
  for (size_t i = 0; i + 1 < finding->path.size(); ++i) {
    EXPECT_FALSE(finding->path[i].action.empty()) << "step " << i << " of " << paragraph;
  }
}

constexpr int kRuns = 300;

// Plays the book once for the whole suite: the three tests below read the same report from seed 1,
// so none of them may change it, and they can run in any order.
class CrossroadsPlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    book_ = new LoadedBook;
    Load("crossroads", book_);
    // Load has to come first, since Play reads both the source and the compiled book that it fills
    // in.
    report_ = new PlayReport(Play(*book_, kRuns, 1));
  }
  static void TearDownTestSuite() {
    delete report_;
    delete book_;
  }
  static LoadedBook* book_;
  static PlayReport* report_;
};
// Static members declared in the class still need one definition outside it. They stay null until
// SetUpTestSuite runs.
LoadedBook* CrossroadsPlay::book_ = nullptr;
PlayReport* CrossroadsPlay::report_ = nullptr;

TEST_F(CrossroadsPlay, FindsTheFaultsOfTheBook) {
  const PlayReport& r = *report_;
  EXPECT_TRUE(r.Failed());
  // The unmarked page without choices and the page without text are dead ends; the
  // marked ending is not.
  ExpectPathTo(Find(r.deadEnds, 14), 14);
  ExpectPathTo(Find(r.deadEnds, 30), 30);
  EXPECT_EQ(Find(r.deadEnds, 10), nullptr);
  // With 14 and 30 both found above, a size of two leaves no room for a third page.
  EXPECT_EQ(r.deadEnds.size(), 2u);

  // Fatal, because the lines below index element 0.
  ASSERT_EQ(r.errorBoxes.size(), 1u);
  EXPECT_EQ(r.errorBoxes[0].text, "Variable 50 does not exist");
  ExpectPathTo(&r.errorBoxes[0], 15);
  // The only road to the odd room: a wrong word at the crossroads, then its door.
  const PlayPath& path = r.errorBoxes[0].path;
  // Also fatal: steps 0 and 1 are read next. The third step is paragraph 15, where the error box
  // came up.
  ASSERT_EQ(path.size(), 3u);
  EXPECT_EQ(path[0].action, "(typed 'xyzzy')");
  EXPECT_EQ(path[1].paragraph, 13);
  EXPECT_EQ(path[1].action, "[Odd door]");
  // Each step prints as its paragraph followed by its action. The last step has no action, so the
  // text ends in a bare 15.
  EXPECT_EQ(FormatPath(path), "2 (typed 'xyzzy') > 13 [Odd door] > 15");

  EXPECT_EQ(r.selfLoopPages, std::vector<int>{12});
  ExpectPathTo(Find(r.loops, 12), 12);
}

TEST_F(CrossroadsPlay, CountsEveryRunOnce) {
  const PlayReport& r = *report_;
  int stopped = 0;
  // Adding up the counts for every stop reason must give exactly 300: a run counted under two
  // reasons, or under none, would shift the sum.
  for (const auto& [how, count] : r.stops) stopped += count;
  EXPECT_EQ(stopped, kRuns);
  ASSERT_EQ(r.endings.size(), 1u);
  EXPECT_EQ(r.endings.begin()->first, 10);
  // at() throws when no run stopped for that reason, which fails the test instead of quietly
  // comparing with zero.
  EXPECT_EQ(r.endings.begin()->second, r.stops.at(PlayStop::Ending));
  int deadEnds = 0;
  for (const PlayFinding& f : r.deadEnds) deadEnds += f.count;
  EXPECT_EQ(deadEnds, r.stops.at(PlayStop::DeadEnd));

  EXPECT_EQ(r.visits[2], kRuns);
  for (int unreachable : {20, 21, 22}) EXPECT_EQ(r.visits[unreachable], 0) << unreachable;
  // Random choices reach these pages only by chance, but the seed is fixed, so the outcome does
  // not vary from one test run to the next.
  for (int side : {3, 4, 5, 6, 7, 16}) EXPECT_GT(r.visits[side], 0) << side;
  ASSERT_FALSE(r.longest.empty());
  EXPECT_EQ(r.longest.back().paragraph, 10);
}

TEST_F(CrossroadsPlay, ReportListsWhatWasNeverReached) {
  const std::string text = FormatPlayReport(book_->source, *report_);
  // The numbers hang together: 16 pages less the unreached 20, 21 and 22 leaves 13, and 13 / 16 is
  // 81.25%, printed as 81.2. The fragment for paragraph 15 stops after the comma, so what follows
  // it is not pinned.
  for (const char* line :
       {"coverage: 13 of 16 paragraphs with text reached (81.2%)\n",
        "  paragraph 20 (The Lonely Room)\n", "  paragraph 21 (The Far Room)\n",
        "  paragraph 22 (The Mirror Room)\n",
        "  paragraph 15 (The Odd Room): \"Variable 50 does not exist\", ",
        "pages whose choices all lead back to themselves:\n  paragraph 12 (The Waiting Room)\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
}

TEST(PlayTest, SameSeedSameReportOnAnyNumberOfThreads) {
  LoadedBook book;
  Load("crossroads", &book);
  const std::string one = FormatPlayReport(book.source, Play(book, 120, 7, 1));
  EXPECT_EQ(one, FormatPlayReport(book.source, Play(book, 120, 7, 1)));
  EXPECT_EQ(one, FormatPlayReport(book.source, Play(book, 120, 7, 3)));
  // Another seed must change the report. Without this, a report that ignored the seed would
  // satisfy the equalities above.
  EXPECT_NE(one, FormatPlayReport(book.source, Play(book, 120, 8, 1)));
}

TEST(PlayTest, ABookWithoutFaultsEndsEveryRunAtAnEnding) {
  LoadedBook book;
  Load("clean", &book);
  const PlayReport r = Play(book, 200, 1);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.stops.at(PlayStop::Ending), 200);
  // Each of the three endings: a plain choice and both outcomes of the roll.
  EXPECT_EQ(r.endings.size(), 3u);
}

TEST(PlayTest, StepLimitStopsALongRun) {
  LoadedBook book;
  Load("crossroads", &book);
  PlayOptions options;
  options.runs = 50;
  options.seed = 2;
  options.maxSteps = 1;
  const PlayReport r = PlayBook(book.source, book.compiled.book(), options);
  for (const auto& [how, count] : r.stops) {
    // The error box cannot turn up here: its only road, 2 > 13 > 15, takes two choices and the
    // limit is one.
    EXPECT_TRUE(how == PlayStop::StepLimit || how == PlayStop::Ending || how == PlayStop::DeadEnd)
        << static_cast<int>(how);
  }
  EXPECT_GT(r.stops.at(PlayStop::StepLimit), 0);
  // One step allows the start page and the page it leads to, hence two entries at most.
  for (const PlayFinding& f : r.deadEnds) EXPECT_LE(f.path.size(), 2u);
}

TEST(PlayTest, RunsCanStartFromARestartPoint) {
  LoadedBook book;
  Load("vault", &book);
  PlayOptions options;
  options.runs = 60;
  options.seed = 3;
  options.startRestart = 0;  // the hall, paragraph 20
  const PlayReport r = PlayBook(book.source, book.compiled.book(), options);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.visits[20], 60);
  ASSERT_FALSE(r.endingPaths.empty());
  for (const auto& [ending, path] : r.endingPaths) {
    EXPECT_EQ(path.front().paragraph, 20) << FormatPath(path);
    EXPECT_TRUE(path.front().story);
  }
  EXPECT_NE(FormatPlayReport(book.source, r).find(", from restart point 0,"), std::string::npos);

  // The same options with an index the book lacks: the failure comes back in the report's error
  // field.
  options.startRestart = 5;
  EXPECT_EQ(PlayBook(book.source, book.compiled.book(), options).error,
            "the book has no restart point 5");
}

// Runs from a restart point begin from what earlier runs recorded there: the restart page
// restores a recorded state, whatever the thread count, and the report says where from.
TEST(PlayTest, RunsFromARestartPointBeginFromRecordedStates) {
  LoadedBook book;
  Load("vault", &book);
  PlayOptions options;
  options.runs = 40;
  options.seed = 3;
  options.gatheringRuns = 200;
  options.jobs = 1;
  const RecordedStarts gathered =
      GatherRecordedStarts(book.source, book.compiled.book(), options, 0);
  ASSERT_TRUE(gathered.error.empty()) << gathered.error;
  ASSERT_FALSE(gathered.states.empty());
  EXPECT_EQ(gathered.runs, 200);
  for (const RecordedStart& start : gathered.states) {
    EXPECT_EQ(start.points[0].enabled, 1);
    // A restart point stores its paragraph counted from zero, so the hall, paragraph 20, is held
    // as 19.
    EXPECT_EQ(start.points[0].paragraph + 1, 20);
  }

  // Some run came back to the hall with the key (variable 0): restoring that state gives the
  // reader the key and every other variable as recorded.
  constexpr int kKey = 0;
  // A snapshot holds two entries per variable: the flag at 2 * v and the state at 2 * v + 1. The
  // key is variable 0, so its flag is entry 0; variable 6 would use entries 12 and 13.
  const auto withKey =
      std::find_if(gathered.states.begin(), gathered.states.end(),
                   [](const RecordedStart& start) { return start.snapshots[0][2 * kKey] != 0; });
  // Stops the test before the end iterator is dereferenced below.
  ASSERT_NE(withKey, gathered.states.end());
  qm::Session session(book.compiled.book());
  session.platform().recording = false;
  Inside(session.reader()).nav.SpecialPage = qm::special::kNone;
  ASSERT_TRUE(session.Start());
  std::string error;
  ASSERT_TRUE(BeginAtRecordedStart(session, *withKey, 0, &error)) << error;
  const qm::Reader& reader = session.reader();
  EXPECT_EQ(Inside(reader).nav.CurrentParagraph, 20);
  EXPECT_TRUE(Inside(reader).nav.StoryMode);
  // Compares every variable, not just the key, so a restore that dropped or shifted any of them
  // fails here.
  for (int v = 0; v < qm::kMaxVariables; ++v) {
    EXPECT_EQ(Inside(reader).bookState.variables[v].flag, withKey->snapshots[0][2 * v]) << v;
    EXPECT_EQ(Inside(reader).bookState.variables[v].state, withKey->snapshots[0][2 * v + 1]) << v;
  }

  options.startRestart = 0;
  const PlayReport one = PlayBook(book.source, book.compiled.book(), options);
  ASSERT_TRUE(one.error.empty()) << one.error;
  // PlayBook gets the same seed and number of gathering runs as the direct call above, so it must
  // arrive at the same number of recorded states.
  EXPECT_EQ(one.recordedStarts, static_cast<int>(gathered.states.size()));
  EXPECT_EQ(one.visits[20], options.runs);
  options.jobs = 3;
  EXPECT_EQ(FormatPlayReport(book.source, one),
            FormatPlayReport(book.source, PlayBook(book.source, book.compiled.book(), options)));
}

TEST(PlayTest, PathOfALongRunCountsThePagesItNoLongerKeeps) {
  // The step put in front stands for 4000 dropped pages and is not a page itself, so the length is
  // 4000 + 1000 = 5000. Showing the last two leaves 4998 before them. After resize(3) the marker
  // and two pages remain, and the count shown is the marker's own 4000.
  PlayPath path(1000, PlayStep{2, true, "[On 1]"});
  path.insert(path.begin(), PlayStep{0, true, "", 4000});
  EXPECT_EQ(PathLength(path), 5000);
  EXPECT_EQ(FormatPath(path, 2), "(4998 pages before) > 2 [On 1] > 2 [On 1]");
  path.resize(3);
  EXPECT_EQ(FormatPath(path), "(4000 pages before) > 2 [On 1] > 2 [On 1]");
}

// The shell splits arguments into words, so one string can carry several options. Output is thrown
// away and only the exit status counts. A program that did not exit normally gives -1, which
// matches no expected status.
int RunProgram(const std::string& arguments) {
  const std::string command =
      std::string("\"") + QM_BOOKC + "\" " + arguments + " >/dev/null 2>/dev/null";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(PlayTest, ProgramExitStatus) {
  struct Case {
    std::string arguments;
    int status;
  };
  const std::string crossroads = kBooks + "/crossroads";
  const std::string clean = kBooks + "/clean";
  // Status 0 is a run without faults, 1 a book with faults or one that cannot be loaded, and 2 a
  // refused command line. Bounds are tried from both sides: 256 jobs and 1000000 steps pass, 257
  // and 1000001 do not. Cut to 32 bits, 4294967297 would become 1, an acceptable value, so only a
  // range check catches it.
  for (const Case& c : std::vector<Case>{
           {"play " + crossroads + " --random 50 --seed 1", 1},
           {"play " + clean + " --random 50 --seed 1 --steps 100 --jobs 2", 0},
           {"play " + clean + " --random 50", 2},
           {"play " + clean + " --seed 1", 2},
           {"play " + clean + " --random 0 --seed 1", 2},
           {"play " + clean + " --random 5 --seed 1 --steps", 2},
           {"play " + clean + " --random 5 --seed 1 --colour red", 2},
           {"play " + clean + " --random 5 --seed 1 --start-restart 14", 2},
           // Numbers past their bounds (they once wrapped around in an int).
           {"play " + clean + " --random 4294967297 --seed 1", 2},
           {"play " + clean + " --random 5 --seed 1 --jobs 4294967297", 2},
           {"play " + clean + " --random 5 --seed 1 --jobs 257", 2},
           {"play " + clean + " --random 5 --seed 1 --steps 1000001", 2},
           {"play " + clean + " --random 5 --seed 1 --loop-limit 99999999999", 2},
           {"play " + clean + " --random 5 --seed 1 --jobs 256 --steps 1000000", 0},
           {"play " + kBooks + "/missing --random 5 --seed 1", 1},
       }) {
    EXPECT_EQ(RunProgram(c.arguments), c.status) << c.arguments;
  }
}

}  // namespace
}  // namespace bookc
