// The shipped book: the facts the reader relies on hold for the linked tables, and the
// side pages and the written story pages build without a message box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "book/book.h"
#include "tools/bookc/book_source.h"
#include "tools/bookc/preview.h"

namespace qm {
namespace {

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
constexpr int kLastFixedParagraph = 10;
constexpr int kLastDetailParagraph = 175;

TEST(QuenmoorBookTest, CountsAndFixedRoles) {
  const Book& book = QuenmoorBook();
  EXPECT_EQ(book.paragraphs.size(), static_cast<size_t>(kMaxParagraphs));
  EXPECT_EQ(book.chunks.size() <= static_cast<size_t>(kMaxChunks), true);
  EXPECT_EQ(book.pictures.size(), static_cast<size_t>(kMaxPictures));
  EXPECT_EQ(book.sounds.size(), static_cast<size_t>(kMaxSounds));
  EXPECT_EQ(book.variables.size(), static_cast<size_t>(kMaxVariables));
  EXPECT_EQ(book.restartPoints.size(), static_cast<size_t>(kMaxRestartPoints));

  for (int n = 1; n <= kMaxParagraphs; ++n) {
    const ParagraphEntry& entry = book.paragraphs[static_cast<size_t>(n - 1)];
    EXPECT_EQ(entry.chunk == -1, n == kNoTextParagraph) << "paragraph " << n;
    const bool empty = entry.firstWord == entry.endWord;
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
  for (size_t p = 2; p < book.pictures.size(); ++p) {
    const uint16_t id = book.pictures[p].resourceId;
    EXPECT_TRUE(id >= 1702 && id <= 1842 && id != 1828) << "picture " << p << ": " << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), book.pictures.size() - 2);  // each id once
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
    EXPECT_EQ(v.detailParagraph, static_cast<int16_t>(i + 10)) << "variable " << i;
    EXPECT_GE(v.count, 0);
    EXPECT_LE(v.count, 122);
    const bool pictures =
        std::find(std::begin(kPictureStateVariables), std::end(kPictureStateVariables),
                  static_cast<int>(i)) != std::end(kPictureStateVariables);
    if (static_cast<int>(i) == kCounterVariable) {
      EXPECT_EQ(v.kind, Counter);
      EXPECT_EQ(v.count, 21);
    } else if (pictures) {
      EXPECT_EQ(v.kind, PictureStates) << "variable " << i;
      EXPECT_EQ(v.count, 9);
    } else {
      EXPECT_EQ(v.kind, NamedStates) << "variable " << i;
      if (v.count == 0) ++namedWithoutStates;
    }
    if (std::strcmp(v.name, "Character") == 0) ++characters;
  }
  EXPECT_EQ(characters, 1);
  EXPECT_EQ(namedWithoutStates, 2);
}

TEST(QuenmoorBookTest, RestartPointsNameTheParagraphThatRecordsThem) {
  const Book& book = QuenmoorBook();
  std::set<std::string> names;
  for (size_t k = 0; k < book.restartPoints.size(); ++k) {
    const RestartPointDefinition& point = book.restartPoints[k];
    EXPECT_EQ(point.enabled, 0);
    names.insert(point.name);
    const int paragraph = point.paragraph + 1;
    // The page that records it, once it is written, holds <s *k>.
    std::string text;
    const ParagraphEntry& entry = book.paragraphs[static_cast<size_t>(paragraph - 1)];
    if (entry.chunk < 0 || entry.firstWord == entry.endWord) continue;
    const WordChunk& chunk = book.chunks[static_cast<size_t>(entry.chunk)];
    for (int32_t w = entry.firstWord; w < entry.endWord; ++w) {
      text += chunk.pool + chunk.offsets[w];
      text += ' ';
    }
    EXPECT_NE(text.find("<s *" + std::to_string(k) + ">"), std::string::npos)
        << "restart point " << k << " on paragraph " << paragraph;
  }
  EXPECT_EQ(names.size(), book.restartPoints.size() - 1);  // two share one name
}

// Every written page of the book, built from the sources by the real core, raises no message
// box; the information and restart pages are built with every item held and every restart
// point enabled.
TEST(QuenmoorBookTest, EveryWrittenPageBuildsWithoutAMessage) {
  const std::string dir = std::string(QM_SOURCE_DIR) + "/data/quenmoor";
  bookc::BookSource source;
  std::vector<bookc::Diagnostic> diagnostics;
  ASSERT_TRUE(bookc::LoadBookSource(dir, &source, &diagnostics));
  for (const bookc::ParagraphSource& p : source.paragraphs) {
    if (!p.HasText()) continue;
    bookc::PreviewOptions options;
    options.bookDir = dir;
    options.paragraph = p.number;
    options.hasSeed = true;
    if (p.number == kInformationParagraph || p.number == kRestartPointsParagraph) {
      for (int v = 0; v < kMaxVariables; ++v) options.flags.push_back(v);
      for (int k = 0; k < kMaxRestartPoints; ++k) options.restarts.push_back(k);
    }
    bookc::Preview preview(options);
    std::string error;
    ASSERT_TRUE(preview.Load(&error)) << error;
    preview.BuildPage();
    EXPECT_TRUE(preview.platform().Messages().empty())
        << "paragraph " << p.number << ": " << preview.platform().Messages().front();
  }
}

}  // namespace
}  // namespace qm
