// Packing paragraphs into word chunks: pools of distinct words, 16-bit word starts, chunk
// limits, and absent and empty paragraphs.
#include "tools/bookc/packing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/bookc/fixture_support.h"

namespace {

using bookc::ParagraphSource;

bookc::BookSource BookOf(const std::vector<std::string>& texts) {
  bookc::BookSource book;
  for (size_t i = 0; i < texts.size(); ++i) {
    ParagraphSource p;
    p.number = static_cast<int>(i) + 1;
    p.at = {"text/p.txt", static_cast<int>(i) + 1};
    p.state = texts[i] == "-" ? ParagraphSource::State::Absent : ParagraphSource::State::Defined;
    if (texts[i] != "-") p.text = texts[i];
    book.paragraphs.push_back(p);
  }
  return book;
}

// Every word position of every chunk starts below the limit and names a pool word.
void ExpectOffsetsValid(const bookc::PackedText& packed, int poolLimit) {
  for (const bookc::PackedChunk& c : packed.chunks) {
    for (uint16_t offset : c.offsets) {
      EXPECT_LT(offset, poolLimit);
      ASSERT_LT(offset, c.pool.size());
      EXPECT_TRUE(offset == 0 || c.pool[offset - 1] == '\0');
    }
  }
}

struct Entry {
  int chunk, first, end;
};

TEST(PackText, StartsANewChunkWhenAWordWouldStartAtTheLimit) {
  constexpr int kLimit = 16;
  // "aaaa\0bbbb\0" 10 bytes, "cccc" starts at 10, "dd" at 15 (still below 16), "ee" would
  // start at 18: new chunk. Repeated words cost no pool bytes.
  const bookc::BookSource book =
      BookOf({"aaaa bbbb", "cccc aaaa", "dd", "-", "", "ee aaaa", "ee ee"});
  bookc::PackedText packed;
  std::vector<bookc::Diagnostic> diagnostics;
  ASSERT_TRUE(bookc::PackText(book, {3, kLimit}, &packed, &diagnostics));
  const std::vector<Entry> expected = {{0, 0, 2}, {0, 2, 4}, {0, 4, 5}, {-1, 0, 0},
                                       {0, 5, 5}, {1, 0, 2}, {1, 2, 4}};
  ASSERT_EQ(packed.paragraphs.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(packed.paragraphs[i].chunk, expected[i].chunk) << "paragraph " << i + 1;
    EXPECT_EQ(packed.paragraphs[i].firstWord, expected[i].first) << "paragraph " << i + 1;
    EXPECT_EQ(packed.paragraphs[i].endWord, expected[i].end) << "paragraph " << i + 1;
  }
  ASSERT_EQ(packed.chunks.size(), 2u);
  EXPECT_EQ(packed.chunks[0].pool, std::string("aaaa\0bbbb\0cccc\0dd\0", 18));
  EXPECT_EQ(packed.chunks[1].pool, std::string("ee\0aaaa\0", 8));
  EXPECT_EQ(packed.chunks[1].firstParagraph, 6);
  ExpectOffsetsValid(packed, kLimit);
}

TEST(PackText, TooMuchTextForTheChunksIsAnError) {
  const bookc::BookSource book = BookOf({"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc"});
  bookc::PackedText packed;
  std::vector<bookc::Diagnostic> diagnostics;
  EXPECT_FALSE(bookc::PackText(book, {2, 8}, &packed, &diagnostics));
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].Format(),
            "text/p.txt:3: error: too much text: paragraph 3 does not fit into 2 word chunks");
}

TEST(PackText, AParagraphLargerThanAPoolIsAnError) {
  const bookc::BookSource book = BookOf({"aaaaaaaaaa bbbbbbbbbb"});
  bookc::PackedText packed;
  std::vector<bookc::Diagnostic> diagnostics;
  EXPECT_FALSE(bookc::PackText(book, {7, 8}, &packed, &diagnostics));
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_NE(diagnostics[0].message.find("alone has more distinct words"), std::string::npos);
}

// At the real 16-bit limit: 10-byte words, 1000 distinct ones a paragraph. Six paragraphs
// fill 60,000 bytes; the seventh would put words beyond 65,535 and opens chunk 1.
TEST(PackText, RealPoolLimit) {
  constexpr int kWordsPerParagraph = 1000;
  constexpr int kParagraphs = 14;
  std::vector<std::string> texts;
  for (int p = 0; p < kParagraphs; ++p) {
    std::string text;
    for (int w = 0; w < kWordsPerParagraph; ++w) {
      char word[16];
      std::snprintf(word, sizeof word, "%s%09d", w == 0 ? "" : " ", p * kWordsPerParagraph + w);
      text += word;
    }
    texts.push_back(text);
  }
  bookc::PackedText packed;
  std::vector<bookc::Diagnostic> diagnostics;
  ASSERT_TRUE(bookc::PackText(BookOf(texts), bookc::PackLimits(), &packed, &diagnostics));
  ASSERT_EQ(packed.chunks.size(), 3u);
  EXPECT_EQ(packed.chunks[0].lastParagraph, 6);
  EXPECT_EQ(packed.chunks[1].firstParagraph, 7);
  EXPECT_EQ(packed.chunks[0].pool.size(), 60000u);
  EXPECT_EQ(packed.paragraphs[6].chunk, 1);
  EXPECT_EQ(packed.paragraphs[6].firstWord, 0);
  ExpectOffsetsValid(packed, qm::kPoolLimit);
}

// A word may start just below the limit and end beyond it.
TEST(PackText, LastWordMayStartJustBelowTheLimit) {
  const bookc::BookSource book = BookOf({"aaaaaaa", "bbbbbbbbbbbb"});  // 8 bytes, then 13
  bookc::PackedText packed;
  std::vector<bookc::Diagnostic> diagnostics;
  ASSERT_TRUE(bookc::PackText(book, {1, 9}, &packed, &diagnostics));
  EXPECT_EQ(packed.chunks[0].offsets.back(), 8);
  EXPECT_FALSE(bookc::PackText(book, {1, 8}, &packed, &diagnostics));
}

// A book the checker refuses still gives tables a reader can index by state: the lists
// are padded to `count` entries.
TEST(CompiledBook, StateListsHoldCountEntries) {
  bookc::BookSource book;
  bookc::VariableSource names;
  names.count = 3;
  names.stateNames = {"a", "b"};
  bookc::VariableSource pictures;
  pictures.kind = qm::PictureStates;
  pictures.count = 2;
  pictures.statePictures = {4};
  book.variables = {names, pictures};
  bookc::CompiledBook compiled;
  std::vector<bookc::Diagnostic> diagnostics;
  ASSERT_TRUE(compiled.Build(book, &diagnostics));
  const qm::VariableDefinition& n = compiled.book().variables[0];
  EXPECT_STREQ(n.stateNames[1], "b");
  EXPECT_STREQ(n.stateNames[2], "");
  EXPECT_EQ(compiled.book().variables[1].statePictures[1], 0);
}

}  // namespace
