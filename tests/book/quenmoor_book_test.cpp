// The shipped book: the facts the reader relies on hold for the linked tables, and the
// side pages and the written story pages build without a message box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "book/book.h"
#include "shell/reader_internals.h"
#include "tools/bookc/book_source.h"
#include "tools/bookc/packing.h"
#include "tools/bookc/play.h"
#include "tools/bookc/preview.h"

using qm::internal::Inside;

namespace qm {
namespace {

// Checks the linked book tables entry by entry, then loads the book's sources and checks their
// text, the pages built from them and random play through the last act. Source paragraphs are
// numbered from 1, while linked restart points and navigation targets count from 0, hence the
// additions and subtractions of 1 below. Tests that need the sources load their own copy through
// LoadSources, so they can run in any order and PlayTheDawn can rewrite a paragraph without
// touching the others.
const char* const kSoundNames[] = {"PHONE_RINGING_OUT",
                                   "CORK",
                                   "POLICE_SIREN",
                                   "START_GUN",
                                   "BURGLARALARM0",
                                   "ALARMCLOCK0",
                                   "DRINKING",
                                   "EAT2",
                                   "CAT",
                                   "TOILET_FLUSH",
                                   "AEROPLANE",
                                   "TAXIHORN0",
                                   "CAT_FALLING",
                                   "CHOPPING",
                                   "FALLING",
                                   "EAT",
                                   "BEAR",
                                   "FLIES",
                                   "SPLASH",
                                   "SEASPLASH",
                                   "PHONE_RING",
                                   "BAT",
                                   "HEARTBEAT"};
constexpr int kPictureStateVariables[] = {11, 21, 134, 138};
constexpr int kCounterVariable = 37;
constexpr int kEndingVariable = 160;
constexpr int kLastFixedParagraph = 10;
constexpr int kLastDetailParagraph = 175;
constexpr int kClosingParagraph = 866;
constexpr int kFirstParagraphOfLastAct = 686;

std::string BookDirectory() { return std::string(QM_SOURCE_DIR) + "/data/quenmoor"; }

// A function that returns a value cannot use ASSERT_TRUE, so a failed load is recorded as a
// failure and the caller still goes on with whatever was read.
bookc::BookSource LoadSources() {
  bookc::BookSource source;
  std::vector<bookc::Diagnostic> diagnostics;
  EXPECT_TRUE(bookc::LoadBookSource(BookDirectory(), &source, &diagnostics));
  return source;
}

TEST(QuenmoorBookTest, CountsAndFixedRoles) {
  const Book& book = QuenmoorBook();
  EXPECT_EQ(book.paragraphs.size(), static_cast<size_t>(kMaxParagraphs));
  // The chunk table alone may stay below its limit; the other tables must fill theirs exactly.
  EXPECT_EQ(book.chunks.size() <= static_cast<size_t>(kMaxChunks), true);
  EXPECT_EQ(book.pictures.size(), static_cast<size_t>(kMaxPictures));
  EXPECT_EQ(book.sounds.size(), static_cast<size_t>(kMaxSounds));
  EXPECT_EQ(book.variables.size(), static_cast<size_t>(kMaxVariables));
  EXPECT_EQ(book.restartPoints.size(), static_cast<size_t>(kMaxRestartPoints));

  for (int n = 1; n <= kMaxParagraphs; ++n) {
    const ParagraphEntry& entry = book.paragraphs[static_cast<size_t>(n - 1)];
    // Comparing the two conditions checks both directions: the one paragraph without text has
    // chunk -1, and no other paragraph has it.
    EXPECT_EQ(entry.chunk == -1, n == kNoTextParagraph) << "paragraph " << n;
    const bool empty = entry.firstWord == entry.endWord;
    // Paragraphs 8 to 10 must be empty, 2 to 7 and 11 to 175 must have words. Paragraph 1 and
    // those above 175 may be either, so that unwritten story pages do not fail here.
    if (n >= 8 && n <= kLastFixedParagraph) {
      EXPECT_TRUE(empty) << "paragraph " << n;
    } else if ((n >= 2 && n <= 7) || (n > kLastFixedParagraph && n <= kLastDetailParagraph)) {
      EXPECT_FALSE(empty) << "paragraph " << n;
    }
  }
  EXPECT_STREQ(book.info.title, "Quenmoor");
  EXPECT_STREQ(book.info.language, "English");
  EXPECT_STREQ(book.info.closingLine, " ");
  EXPECT_EQ(book.info.logoPicture, 0);
  EXPECT_EQ(book.info.titlePicture, 1);
  for (const char* address :
       {book.info.webAddress, book.info.contactAddress, book.info.supportAddress}) {
    EXPECT_NE(std::strstr(address, "example.org"), nullptr) << address;
  }
  EXPECT_GT(std::strlen(book.info.author), 0u);
  EXPECT_GT(std::strlen(book.info.rightsNotice), 0u);
}

TEST(QuenmoorBookTest, PicturesAndSounds) {
  const Book& book = QuenmoorBook();
  EXPECT_EQ(book.pictures[0].resourceId, 1100);
  EXPECT_EQ(book.pictures[1].resourceId, 1828);
  std::set<uint16_t> ids;
  // The first two pictures have fixed ids, checked above. The rest must stay within 1702 to 1842
  // and may not use 1828 again, which belongs to picture 1.
  for (size_t p = 2; p < book.pictures.size(); ++p) {
    const uint16_t id = book.pictures[p].resourceId;
    EXPECT_TRUE(id >= 1702 && id <= 1842 && id != 1828) << "picture " << p << ": " << id;
    ids.insert(id);
  }
  // A set drops duplicates, so a repeated id makes it smaller than the number of pictures put in.
  EXPECT_EQ(ids.size(), book.pictures.size() - 2);  // each id once
  // Order matters as well as the names: Reader::PlaySoundNumber uses the number in the page as an
  // index into this table, so two swapped entries would play each other's sound.
  for (size_t s = 0; s < book.sounds.size(); ++s) EXPECT_STREQ(book.sounds[s], kSoundNames[s]);
}

TEST(QuenmoorBookTest, Variables) {
  const Book& book = QuenmoorBook();
  int characters = 0;
  int namedWithoutStates = 0;
  for (size_t i = 0; i < book.variables.size(); ++i) {
    const VariableDefinition& v = book.variables[i];
    EXPECT_EQ(v.flag, 0);
    EXPECT_EQ(v.state, 0);
    EXPECT_EQ(v.minimum, 0);
    // Detail paragraphs follow the variables in order, 10 places on: variable 0 has 10 and
    // variable 37 has 47. Inserting a variable in the middle shifts the detail paragraph of each
    // one after it.
    EXPECT_EQ(v.detailParagraph, static_cast<int16_t>(i + 10)) << "variable " << i;
    EXPECT_GE(v.count, 0);
    EXPECT_LE(v.count, 122);
    const bool pictures =
        std::find(std::begin(kPictureStateVariables), std::end(kPictureStateVariables),
                  static_cast<int>(i)) != std::end(kPictureStateVariables);
    // The three branches cover every variable, so a second counter or a further picture variable
    // fails until the constants above are changed to match.
    if (static_cast<int>(i) == kCounterVariable) {
      EXPECT_EQ(v.kind, Counter);
      EXPECT_EQ(v.count, 21);
    } else if (pictures) {
      EXPECT_EQ(v.kind, PictureStates) << "variable " << i;
      EXPECT_EQ(v.count, 9);
    } else {
      EXPECT_EQ(v.kind, NamedStates) << "variable " << i;
      // A named variable may have no states at all, but the number of such variables is fixed
      // below, so one that loses its states by mistake is noticed.
      if (v.count == 0) ++namedWithoutStates;
    }
    if (std::strcmp(v.name, "Character") == 0) ++characters;
  }
  EXPECT_EQ(characters, 1);
  EXPECT_EQ(namedWithoutStates, 2);
}

TEST(QuenmoorBookTest, RestartPointsNameTheParagraphThatRecordsThem) {
  const Book& book = QuenmoorBook();
  for (size_t k = 0; k < book.restartPoints.size(); ++k) {
    EXPECT_EQ(book.restartPoints[k].enabled, 0) << "restart point " << k;
  }
  const bookc::BookSource source = LoadSources();
  ASSERT_EQ(source.restarts.size(), book.restartPoints.size());
  for (const bookc::RestartSource& point : source.restarts) {
    const std::string command = "<s *" + std::to_string(point.number) + ">";
    std::vector<int> recordedBy;
    for (const bookc::ParagraphSource& p : source.paragraphs) {
      if (p.text.find(command) != std::string::npos) recordedBy.push_back(p.number);
    }
    EXPECT_EQ(recordedBy, std::vector<int>{static_cast<int>(point.paragraph)})
        << "restart point " << point.number << " (" << point.name << ")";
    EXPECT_EQ(book.restartPoints[static_cast<size_t>(point.number)].paragraph + 1, point.paragraph);
  }
  // The story climbs the lighthouse stair twice: one name, two restart points, two pages.
  std::vector<const bookc::RestartSource*> sharing;
  for (const bookc::RestartSource& a : source.restarts) {
    for (const bookc::RestartSource& b : source.restarts) {
      if (a.number != b.number && a.name == b.name) sharing.push_back(&a);
    }
  }
  ASSERT_EQ(sharing.size(), 2u);
  EXPECT_EQ(sharing[0]->name, "The Lighthouse Stair");
  EXPECT_NE(sharing[0]->paragraph, sharing[1]->paragraph);
  // Act 1 climbs it as point 1 on 200, the dawn as point 12 on 700.
  EXPECT_EQ(sharing[0]->number, 1);
  EXPECT_EQ(sharing[0]->paragraph, 200L);
  EXPECT_EQ(sharing[1]->number, 12);
  EXPECT_EQ(sharing[1]->paragraph, 700L);
}

// The bible's twelve endings, each marked, each of its kind, each recording that kind in the
// Ending variable for the credits page.
TEST(QuenmoorBookTest, TwelveMarkedEndingsOfTheirKinds) {
  const bookc::BookSource source = LoadSources();
  struct Kind {
    const char* label;
    int value;  // of the Ending variable
    int count;
  };
  // The counts add up to the twelve endings expected below; a new ending needs its kind's count
  // and the total changed together.
  const Kind kinds[] = {{"(best)", 1, 1}, {"(good)", 2, 2}, {"(bad)", 3, 6}, {"(funny)", 4, 3}};
  int endings = 0;
  int found[4] = {};
  for (const bookc::ParagraphSource& p : source.paragraphs) {
    if (!p.ending) continue;
    ++endings;
    EXPECT_TRUE(p.HasText()) << "ending " << p.number;
    bool known = false;
    for (size_t n = 0; n < std::size(kinds); ++n) {
      const std::string& label = p.endingLabel;
      const std::string suffix = kinds[n].label;
      // The length is compared first because the subtraction is unsigned: for a label shorter than
      // the suffix it would wrap to a huge position, and compare would throw.
      if (label.size() < suffix.size() ||
          label.compare(label.size() - suffix.size(), suffix.size(), suffix) != 0) {
        continue;
      }
      known = true;
      ++found[n];
      // The text must hold the command exactly as spelled here, such as "<R %160 3>" for a bad
      // ending; other spacing would not be found.
      const std::string sets =
          "<R %" + std::to_string(kEndingVariable) + " " + std::to_string(kinds[n].value) + ">";
      EXPECT_NE(p.text.find(sets), std::string::npos) << "ending " << p.number << " " << label;
    }
    EXPECT_TRUE(known) << "ending " << p.number << " has no kind: " << p.endingLabel;
  }
  EXPECT_EQ(endings, 12);
  for (size_t n = 0; n < std::size(kinds); ++n) {
    EXPECT_EQ(found[n], kinds[n].count) << kinds[n].label;
  }
}

// 866 closes the book: not an ending itself, reached by the Next button of the last act's
// endings that bring the fleet home, and offering nothing but restart buttons.
TEST(QuenmoorBookTest, TheLastPageClosesTheBook) {
  const bookc::BookSource source = LoadSources();
  const bookc::ParagraphSource* closing = source.Paragraph(kClosingParagraph);
  ASSERT_NE(closing, nullptr);
  ASSERT_TRUE(closing->HasText());
  EXPECT_FALSE(closing->ending);

  const auto build = [](int paragraph, const std::vector<int>& restarts) {
    bookc::PreviewOptions options;
    options.bookDir = BookDirectory();
    options.paragraph = paragraph;
    options.hasSeed = true;
    options.restarts = restarts;
    auto preview = std::make_unique<bookc::Preview>(options);
    std::string error;
    EXPECT_TRUE(preview->Load(&error)) << error;
    preview->BuildPage();
    return preview;
  };
  std::vector<int> allRestarts;
  for (int k = 0; k < kMaxRestartPoints; ++k) allRestarts.push_back(k);
  const auto last = build(kClosingParagraph, allRestarts);
  const Reader& reader = last->reader();
  EXPECT_GT(Inside(reader).script.hotwordCount, 0);
  for (int i = 0; i < Inside(reader).script.hotwordCount; ++i) {
    EXPECT_EQ(Inside(reader).script.HotwordTable[i].kind, 'u') << "hotword " << i;
  }

  int leadingThere = 0;
  for (const bookc::ParagraphSource& p : source.paragraphs) {
    if (!p.ending || p.number < kFirstParagraphOfLastAct) continue;
    const bool fleetHome = p.endingLabel.find("(bad)") == std::string::npos;
    const auto page = build(p.number, {});
    const NavigationTarget next = Inside(page->reader()).nav.NextTarget;
    const bool leads = next.mode == TargetKind::Paragraph && next.value + 1 == kClosingParagraph;
    EXPECT_EQ(leads, fleetHome) << "ending " << p.number << " " << p.endingLabel;
    if (leads) ++leadingThere;
  }
  EXPECT_EQ(leadingThere, 3);

  // A good or best ending of any act closes the book the same way (Act 1's Bonfire Harbour too).
  int goodEndings = 0;
  for (const bookc::ParagraphSource& p : source.paragraphs) {
    if (!p.ending) continue;
    const bool good = p.endingLabel.find("(good)") != std::string::npos ||
                      p.endingLabel.find("(best)") != std::string::npos;
    if (!good) continue;
    ++goodEndings;
    const NavigationTarget next = Inside(build(p.number, {})->reader()).nav.NextTarget;
    EXPECT_TRUE(next.mode == TargetKind::Paragraph && next.value + 1 == kClosingParagraph)
        << "ending " << p.number << " " << p.endingLabel;
  }
  EXPECT_EQ(goodEndings, 3);
}

// The last act played at random from its first page, with the book's own text: a reader who
// comes up into the store at twenty past four with the Sunglass whole, the promise to Hester and
// proof against Crane can reach each of the act's four endings; one who comes without the
// Sunglass can bring the fleet home but never reach the best.
bookc::PlayReport PlayTheDawn(const std::string& broughtIn) {
  // The copy is changed before it is compiled, so the source and the compiled book handed to
  // PlayBook agree. The button of the rewritten page leads to 685, which is paragraph 686 counted
  // from 0.
  bookc::BookSource source = LoadSources();
  // Paragraph 2 becomes a page that sets the state Act 3 hands over and goes on to 686.
  source.paragraphs[1].text = "<H>Dawn<J><F>" + broughtIn +
                              "<R %1 112><R %133 1><R %61 1><R %105 1><R %5 1><N %2><N %3><N %4>"
                              "<N %23><R %23 1><N %8><R %8 1>Dawn.<R %0 0 \"Go\" " +
                              std::to_string(kFirstParagraphOfLastAct - 1) + "><G>";
  bookc::CompiledBook compiled;
  std::vector<bookc::Diagnostic> diagnostics;
  EXPECT_TRUE(compiled.Build(source, &diagnostics));
  bookc::PlayOptions options;
  // Enough runs for chance to reach the rarer endings; the seed is fixed so that the checks do not
  // depend on a new random start each time.
  options.runs = 1000;
  options.seed = 1;
  return bookc::PlayBook(source, compiled.book(), options);
}

TEST(QuenmoorBookTest, EveryEndingOfTheDawnIsWithinReach) {
  const bookc::PlayReport prepared = PlayTheDawn("<N %7><R %7 2><N %10><R %9 2><R %41 3>");
  EXPECT_FALSE(prepared.Failed()) << prepared.error;
  // An ending that was not reached has no entry, and at would throw for it, so count is asked
  // first and a missing ending reads as 0.
  for (const int ending : {860, 861, 862, 863}) {
    EXPECT_GT(prepared.endings.count(ending) ? prepared.endings.at(ending) : 0, 0)
        << "ending " << ending;
  }
  const bookc::PlayReport withoutTheGlass = PlayTheDawn("<R %7 1><R %108 4>");
  EXPECT_FALSE(withoutTheGlass.Failed()) << withoutTheGlass.error;
  // 860 is the best ending, which must not turn up in any of the runs, while 861 must, so the
  // fleet can still come home without the Sunglass.
  EXPECT_EQ(withoutTheGlass.endings.count(860), 0u);
  EXPECT_GT(withoutTheGlass.endings.count(861) ? withoutTheGlass.endings.at(861) : 0, 0);
}

// Random play with a fixed seed reaches every marked ending, from the start or from the last
// restart point (begun from states that runs recorded there), with no error box and no dead
// end.
TEST(QuenmoorBookTest, RandomPlayReachesEveryEnding) {
  const bookc::BookSource source = LoadSources();
  bookc::CompiledBook compiled;
  std::vector<bookc::Diagnostic> diagnostics;
  ASSERT_TRUE(compiled.Build(source, &diagnostics));
  constexpr int kLastRestartPoint = kMaxRestartPoints - 1;
  bookc::PlayOptions fromStart;
  fromStart.runs = 2000;
  fromStart.seed = 1;
  bookc::PlayOptions fromLastPoint = fromStart;
  fromLastPoint.runs = 500;
  fromLastPoint.gatheringRuns = 500;
  fromLastPoint.startRestart = kLastRestartPoint;
  std::set<int> reached;
  for (const bookc::PlayOptions& options : {fromStart, fromLastPoint}) {
    const bookc::PlayReport report = bookc::PlayBook(source, compiled.book(), options);
    EXPECT_FALSE(report.Failed()) << "from restart point " << options.startRestart << ": "
                                  << bookc::FormatPlayReport(source, report);
    for (const auto& [ending, runs] : report.endings) reached.insert(ending);
  }
  for (const bookc::ParagraphSource& p : source.paragraphs) {
    if (p.ending) {
      EXPECT_EQ(reached.count(p.number), 1u) << "ending " << p.number;
    }
  }
  EXPECT_EQ(reached.size(), 12u);
}

// Every written page of the book, built from the sources by the real core, raises no message
// box; the information and restart pages are built with every item held and every restart
// point enabled.
TEST(QuenmoorBookTest, EveryWrittenPageBuildsWithoutAMessage) {
  const std::string dir = BookDirectory();
  const bookc::BookSource source = LoadSources();
  for (const bookc::ParagraphSource& p : source.paragraphs) {
    if (!p.HasText()) continue;
    bookc::PreviewOptions options;
    options.bookDir = dir;
    options.paragraph = p.number;
    options.hasSeed = true;
    // These two pages depend on what the reader holds and has enabled. Turning everything on makes
    // them as full as they can get, which also tests them against the reader's fixed limits.
    if (p.number == kInformationParagraph || p.number == kRestartPointsParagraph) {
      for (int v = 0; v < kMaxVariables; ++v) options.flags.push_back(v);
      for (int k = 0; k < kMaxRestartPoints; ++k) options.restarts.push_back(k);
    }
    // A new preview for each page keeps the messages and story state of one page out of the next.
    bookc::Preview preview(options);
    std::string error;
    // A failed load ends the whole test here, since there would be no page to build.
    ASSERT_TRUE(preview.Load(&error)) << error;
    preview.BuildPage();
    // The text after the check is evaluated only when it fails, so front is never called on an
    // empty list.
    EXPECT_TRUE(preview.platform().Messages().empty())
        << "paragraph " << p.number << ": " << preview.platform().Messages().front();
  }
}

}  // namespace
}  // namespace qm
