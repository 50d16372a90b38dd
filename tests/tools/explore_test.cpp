// bookc explore: the state search over fixture books whose answers are known by
// construction (vault, switches, hidden), and its report.
#include "tools/bookc/explore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tools/fixture_books.h"

namespace bookc {
namespace {

ExploreReport Explore(const LoadedBook& book, ExploreOptions options) {
  return ExploreBook(book.source, book.compiled.book(), options);
}

ExploreOptions Jobs(int jobs) {
  ExploreOptions options;
  options.jobs = jobs;
  return options;
}

const ExploreFinding* Page(const ExploreReport& r, int paragraph) {
  const auto it = std::find_if(r.pages.begin(), r.pages.end(),
                               [&](const ExploreFinding& p) { return p.paragraph == paragraph; });
  return it == r.pages.end() ? nullptr : &*it;
}

const ExploreEnding* Ending(const ExploreReport& r, int paragraph) {
  const auto it = std::find_if(r.endings.begin(), r.endings.end(),
                               [&](const ExploreEnding& e) { return e.paragraph == paragraph; });
  return it == r.endings.end() ? nullptr : &*it;
}

// The position of the first step whose choice is this, or -1.
int StepOf(const PlayPath& route, const std::string& action) {
  for (size_t i = 0; i < route.size(); ++i) {
    if (route[i].action == action) return static_cast<int>(i);
  }
  return -1;
}

// The report without its first lines (speed, memory), which change from run to run.
std::string Findings(const BookSource& source, const ExploreReport& r) {
  const std::string text = FormatExploreReport(source, r);
  return text.substr(text.find("\n", text.find("memory:")) + 1);
}

class VaultExplore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    book_ = new LoadedBook;
    Load("vault", book_);
    ExploreOptions options = Jobs(1);
    options.acts = {ExploreAct{"The hall", 20, 23}};
    report_ = new ExploreReport(Explore(*book_, options));
  }
  static void TearDownTestSuite() {
    delete report_;
    delete book_;
  }
  static LoadedBook* book_;
  static ExploreReport* report_;
};
LoadedBook* VaultExplore::book_ = nullptr;
ExploreReport* VaultExplore::report_ = nullptr;

TEST_F(VaultExplore, ItemsTakenInOrderOpenTheirOwnDoor) {
  const ExploreReport& r = *report_;
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_FALSE(r.Cut());
  // The vault wants the key first, the cellar the lamp first: one state each, and the
  // shortest route takes the items in that order.
  for (const auto& [paragraph, first, second] :
       {std::tuple{23, "[The key alcove]", "[The lamp alcove]"},
        std::tuple{24, "[The lamp alcove]", "[The key alcove]"}}) {
    const ExploreEnding* e = Ending(r, paragraph);
    ASSERT_NE(e, nullptr) << paragraph;
    EXPECT_EQ(e->states, 1) << paragraph;
    EXPECT_EQ(e->route.size(), 7u) << FormatPath(e->route);
    const int a = StepOf(e->route, first);
    const int b = StepOf(e->route, second);
    EXPECT_GE(a, 0) << FormatPath(e->route);
    EXPECT_LT(a, b) << FormatPath(e->route);
  }
  const ExploreActRoute& hall = r.acts.at(0);
  ASSERT_TRUE(hall.reached);
  EXPECT_EQ(hall.route.front().paragraph, 20);
  EXPECT_EQ(hall.route.back().paragraph, 23);
  EXPECT_EQ(hall.route.size(), 6u) << FormatPath(hall.route);
}

TEST_F(VaultExplore, LuckTestFollowsBothOutcomesWithTheirOdds) {
  const ExploreReport& r = *report_;
  const ExploreEnding* across = Ending(r, 31);
  const ExploreEnding* rocks = Ending(r, 32);
  ASSERT_NE(across, nullptr);
  ASSERT_NE(rocks, nullptr);
  // The rocks only by a failed roll: 9 to 20 of the twenty.
  EXPECT_EQ(FormatPath(rocks->route), "2 [The ledge] > 30 [Jump] rolled 9-20 > 32");
  EXPECT_EQ(FormatPath(across->route), "2 [The ledge] > 30 [Jump] rolled 1-8 > 31");
  EXPECT_NEAR(rocks->probability / across->probability, 12.0 / 8.0, 1e-6);
}

TEST_F(VaultExplore, TypedAnswerIsTheOnlyWayToItsEnding) {
  const ExploreReport& r = *report_;
  const ExploreEnding* treasury = Ending(r, 36);
  ASSERT_NE(treasury, nullptr);
  EXPECT_EQ(FormatPath(treasury->route), "2 [The speaking door] > 35 (typed 'open') > 36");
  const ExploreFinding* silence = Page(r, 37);
  ASSERT_NE(silence, nullptr);
  EXPECT_EQ(silence->route[1].action, "(typed 'xyzzy')");
}

TEST_F(VaultExplore, DeadEndOnlyInTheStatesWithoutTheRope) {
  const ExploreReport& r = *report_;
  ASSERT_EQ(r.deadEnds.size(), 1u);
  const ExploreFinding& well = r.deadEnds[0];
  EXPECT_EQ(well.paragraph, 41);
  EXPECT_EQ(FormatPath(well.route), "2 [The yard] > 40 [The well] > 41");
  // The well is reached in twice as many states as it is a dead end in: with the rope it
  // leads on to the bottom.
  EXPECT_EQ(Page(r, 41)->states, 2 * well.states);
  ASSERT_NE(Ending(r, 42), nullptr);
  EXPECT_TRUE(r.errorBoxes.empty());
  EXPECT_TRUE(r.Failed());
}

TEST_F(VaultExplore, EveryWrittenPageIsReachedOrExplained) {
  const ExploreReport& r = *report_;
  using Kind = ExploreUnreached::Kind;
  struct Expected {
    int paragraph;
    Kind kind;
    std::string why;
  };
  const std::vector<Expected> expected = {
      {15, Kind::WaitsForUnwrittenPages,
       "the detail page of variable 4 (Ladder), which no written page sets"},
      {26, Kind::WaitsForUnwrittenPages,
       "page 20 never offers the way to it; it waits for variable 4 (Ladder), which no "
       "written page sets"},
      {50, Kind::Unexplained, "no page leads to it"},
  };
  ASSERT_EQ(r.unreached.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(r.unreached[i].paragraph, expected[i].paragraph);
    EXPECT_EQ(r.unreached[i].kind, expected[i].kind) << expected[i].paragraph;
    EXPECT_EQ(r.unreached[i].why, expected[i].why);
  }
  EXPECT_EQ(r.UnexpectedUnreached(), std::vector<int>{50});
  // Side pages too: the lamp's detail page through the information page.
  const ExploreFinding* lamp = Page(r, 12);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->route.back().story, false);
  EXPECT_EQ(lamp->route[lamp->route.size() - 2].action, "[Lamp]");
}

TEST(ExploreTest, FindsTheFaultsOfTheCrossroads) {
  LoadedBook book;
  Load("crossroads", &book);
  const ExploreReport r = Explore(book, Jobs(2));
  ASSERT_EQ(r.errorBoxes.size(), 1u);
  EXPECT_EQ(r.errorBoxes[0].paragraph, 15);
  EXPECT_EQ(r.errorBoxes[0].text, "Variable 50 does not exist");
  EXPECT_EQ(FormatPath(r.errorBoxes[0].route), "2 (typed 'xyzzy') > 13 [Odd door] > 15");
  std::vector<int> deadEnds;
  for (const ExploreFinding& f : r.deadEnds) deadEnds.push_back(f.paragraph);
  EXPECT_EQ(deadEnds, (std::vector<int>{14, 30}));  // 30 has no text at all
  ASSERT_EQ(r.selfLoops.size(), 1u);
  EXPECT_EQ(r.selfLoops[0].paragraph, 12);
  EXPECT_EQ(r.UnexpectedUnreached(), (std::vector<int>{20, 21, 22}));
  EXPECT_EQ(r.unreached[1].why, "only pages that no state reaches lead to it (20)");
}

TEST_F(VaultExplore, ReportNamesTheFindings) {
  const std::string text = FormatExploreReport(book_->source, *report_);
  for (const char* line : {
           "search complete: every state reachable from the start was expanded\n",
           "pages no state reaches [FAULT]: 1\n  paragraph 50 (The Lost Room): no page leads to "
           "it\n",
           "dead ends not marked as endings:\n  paragraph 41 (The Well), in ",
           "  The hall (20 to 23): shortest 5 choices: 20 [The key alcove] > 21 [Back] > 20",
           "result: 0 error boxes, 1 dead ends, 1 written pages unreached without a reason, 0 not "
           "proven - FAILED\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
  const std::string json = FormatExploreJson(book_->source, *report_);
  EXPECT_NE(json.find("{\"type\":\"ending\",\"paragraph\":36,\"label\":\"The Treasury (best)\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"choice\":\"(typed 'open')\""), std::string::npos);
}

TEST(ExploreTest, VariantsAreTheDistinctTextsOfAPage) {
  LoadedBook book;
  Load("vault", &book);
  ExploreOptions options = Jobs(2);
  options.variantsParagraph = 13;  // the detail page that shows which item came first
  const ExploreReport r = Explore(book, options);
  ASSERT_EQ(r.variants.size(), 3u);
  std::vector<std::string> orders;
  for (const ExploreVariant& v : r.variants) {
    for (const char* order : {"none", "key first", "lamp first"}) {
      if (v.text.find(std::string("took first: ") + order + ".") != std::string::npos) {
        orders.push_back(order);
      }
    }
    EXPECT_EQ(v.route.back().paragraph, 13);
  }
  EXPECT_EQ(orders, (std::vector<std::string>{"none", "key first", "lamp first"}));
}

TEST(ExploreTest, SearchFromARestartPointStartsThere) {
  LoadedBook book;
  Load("vault", &book);
  ExploreOptions options = Jobs(2);
  options.fromStart = false;
  options.fromRestarts = {0};
  const ExploreReport r = Explore(book, options);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.roots, std::vector<std::string>{"restart point 0"});
  const ExploreFinding* hall = Page(r, 20);
  ASSERT_NE(hall, nullptr);
  EXPECT_EQ(hall->route.size(), 1u);
  // The way outside leads to the rest of the book.
  ASSERT_NE(Ending(r, 36), nullptr);
  EXPECT_EQ(Ending(r, 36)->route.front().paragraph, 20);

  options.fromRestarts = {5};
  EXPECT_EQ(Explore(book, options).error, "the book has no restart point 5");
}

TEST(ExploreTest, RestartPointAfterTheStartIsGoneBackToFromAStateThatRecordsIt) {
  LoadedBook book;
  Load("vault", &book);
  ExploreOptions options = Jobs(2);
  options.fromRestarts = {0};
  const ExploreReport r = Explore(book, options);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.roots, (std::vector<std::string>{"the start", "restart point 0"}));
  EXPECT_EQ(r.stages, 2);
  // The restart page of a state that recorded the point leads back to a state the search
  // from the start already holds: the point's search adds nothing made up.
  EXPECT_EQ(r.states, Explore(book, Jobs(2)).states);
}

TEST(ExploreTest, BoundCutsAStateExplosionShortAndSaysSo) {
  LoadedBook book;
  Load("switches", &book);
  const ExploreReport all = Explore(book, Jobs(3));
  EXPECT_FALSE(all.Cut());
  EXPECT_EQ(Page(all, 2)->states, 1024);  // ten switches, each on or off
  const ExploreEnding* out = Ending(all, 10);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(FormatPath(out->route), "2 [On 0] > 2 [On 9] > 2 [Out] > 10");
  EXPECT_FALSE(all.Failed());

  ExploreOptions bounded = Jobs(3);
  bounded.maxStates = 100;
  const ExploreReport cut = Explore(book, bounded);
  EXPECT_TRUE(cut.cutByStates);
  EXPECT_EQ(cut.states, 100);
  // A search cut short proves no page unreachable, and the pages it missed are not proven
  // reachable either: it fails, without calling them faults of the book.
  EXPECT_TRUE(cut.UnexpectedUnreached().empty());
  EXPECT_FALSE(cut.NotProven().empty());
  EXPECT_TRUE(cut.Failed());
  EXPECT_NE(FormatExploreReport(book.source, cut).find("SEARCH CUT SHORT: the bound of 100 states"),
            std::string::npos);

  // A width-limited search keeps only states that show something new and still finds the
  // way out.
  ExploreOptions narrow = Jobs(3);
  narrow.width = 2;
  const ExploreReport kept = Explore(book, narrow);
  EXPECT_LT(Page(kept, 2)->states, 100);
  EXPECT_GT(kept.pruned, 0);
  ASSERT_NE(Ending(kept, 10), nullptr);
}

TEST(ExploreTest, SameReportOnAnyNumberOfThreads) {
  for (const char* name : {"vault", "switches"}) {
    LoadedBook book;
    Load(name, &book);
    ExploreOptions options = Jobs(1);
    options.maxStates = 700;  // cut inside a block of work, where threads would differ first
    const std::string one = Findings(book.source, Explore(book, options));
    for (int jobs : {2, 5}) {
      options.jobs = jobs;
      EXPECT_EQ(one, Findings(book.source, Explore(book, options))) << name << " " << jobs;
    }
  }
}

TEST(ExploreTest, RandomAssignmentFollowsEveryValue) {
  LoadedBook book;
  Load("dice", &book);
  ExploreOptions options = Jobs(2);
  options.variantsParagraph = 20;
  const ExploreReport r = Explore(book, options);
  for (const auto& [ending, route] :
       {std::pair{21, "2 [Sit down] > 20 [The first door] (the page drew 0) > 21"},
        std::pair{22, "2 [Sit down] > 20 [The second door] (the page drew 1) > 22"},
        std::pair{23, "2 [Sit down] > 20 [The third door] (the page drew 2) > 23"}}) {
    const ExploreEnding* e = Ending(r, ending);
    ASSERT_NE(e, nullptr) << ending;
    EXPECT_EQ(FormatPath(e->route), route);
    EXPECT_NEAR(e->probability, 1.0 / 3.0, 1e-6) << ending;
  }
  EXPECT_EQ(r.variants.size(), 3u);
  ASSERT_EQ(r.randomBuilds.size(), 1u);
  EXPECT_EQ(r.randomBuilds[0].paragraph, 20);
  EXPECT_FALSE(r.Failed());
}

TEST(ExploreTest, PageANarrowSearchMissesIsNotProvenAndFails) {
  LoadedBook book;
  Load("vault", &book);
  ExploreOptions narrow = Jobs(2);
  narrow.width = 1;
  const ExploreReport r = Explore(book, narrow);
  ASSERT_GT(r.pruned, 0);
  EXPECT_FALSE(r.Complete());
  // The vault and the cellar need the key and the lamp together, in either order: a state
  // holding both shows no single fact the first one to hold either did not show.
  EXPECT_EQ(Ending(r, 23), nullptr);
  ASSERT_FALSE(r.NotProven().empty());
  EXPECT_TRUE(r.UnexpectedUnreached().empty());  // not a fault of the book
  EXPECT_TRUE(r.Failed());                       // and not a pass either
  const std::string text = FormatExploreReport(book.source, r);
  EXPECT_NE(text.find("pages NOT PROVEN"), std::string::npos) << text;
  EXPECT_NE(text.find("the width-1 search left out"), std::string::npos) << text;
  EXPECT_EQ(text.find("[FAULT]"), std::string::npos) << text;
  EXPECT_NE(FormatExploreJson(book.source, r).find("\"kind\":\"not-proven\""), std::string::npos);

  // Searching again with the variables the pages before the missed ones test kept in every
  // combination finds them.
  narrow.focusRounds = 3;
  const ExploreReport focused = Explore(book, narrow);
  EXPECT_GT(focused.rounds, 1);
  EXPECT_NE(Ending(focused, 23), nullptr);
  EXPECT_NE(Ending(focused, 24), nullptr);
  EXPECT_LT(focused.NotProven().size(), r.NotProven().size());
}

TEST(ExploreTest, ActByActSearchStartsEachActFromTheStatesThatReachIt) {
  LoadedBook book;
  Load("vault", &book);
  ExploreOptions options = Jobs(1);
  options.acts = {ExploreAct{"Start", 2, 20}, ExploreAct{"Hall", 20, 23}};
  const ExploreReport flat = Explore(book, options);
  options.stagedActs = true;
  const ExploreReport staged = Explore(book, options);
  EXPECT_EQ(staged.stages, 2);
  // An exhaustive search finds the same states in whatever order it takes them.
  EXPECT_EQ(staged.states, flat.states);
  EXPECT_EQ(staged.pages.size(), flat.pages.size());
  ASSERT_EQ(staged.acts.size(), 2u);
  ASSERT_TRUE(staged.acts[1].reached);
  EXPECT_EQ(staged.acts[1].route.front().paragraph, 20);
  EXPECT_EQ(staged.acts[1].route.back().paragraph, 23);
  EXPECT_NE(FormatExploreReport(book.source, staged).find("searched in 2 stages"),
            std::string::npos);
  for (int width : {0, 2}) {
    options.width = width;
    options.jobs = 1;
    const std::string one = Findings(book.source, Explore(book, options));
    options.jobs = 4;
    EXPECT_EQ(one, Findings(book.source, Explore(book, options))) << width;
  }
}

TEST(ExploreTest, HiddenPageIsAFaultOfTheBook) {
  LoadedBook book;
  Load("hidden", &book);
  const ExploreReport r = Explore(book, Jobs(2));
  ASSERT_EQ(r.UnexpectedUnreached(), std::vector<int>{21});
  EXPECT_EQ(r.unreached[0].why, "page 20 never offers the way to it");
  EXPECT_TRUE(r.Failed());
}

}  // namespace
}  // namespace bookc
