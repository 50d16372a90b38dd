// The C++ that bookc emits for the fixture book (compiled into this test by
// qm_add_book_library) holds exactly the tables that CompiledBook builds in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "book/book.h"
#include "tests/bookc/fixture_support.h"
#include "tools/bookc/packing.h"

namespace qm {
// Compares two results of compiling the same fixture: the tables emitted as C++ and linked into
// this program, reached through this function, and the tables that CompiledBook builds while the
// test runs. The helpers below take the emitted book first and the in-memory one second, check
// that sizes agree and then go through the contents. A second test pins chosen values of the
// emitted book, since equality alone would also hold if both results were wrong in the same way.
const Book& FixtureBook();
}

namespace {

// Keeps a missing text apart from an empty one: null matches only null, and the characters are
// compared only when both pointers are set.
void ExpectSameText(const char* a, const char* b, const std::string& what) {
  ASSERT_EQ(a == nullptr, b == nullptr) << what;
  if (a != nullptr) {
    EXPECT_STREQ(a, b) << what;
  }
}

void ExpectSameChunks(const qm::Book& emitted, const qm::Book& memory) {
  // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on to
  // compare the remaining tables.
  ASSERT_EQ(emitted.chunks.size(), memory.chunks.size());
  for (size_t i = 0; i < memory.chunks.size(); ++i) {
    const qm::WordChunk& e = emitted.chunks[i];
    const qm::WordChunk& m = memory.chunks[i];
    ASSERT_EQ(e.wordCount, m.wordCount);
    ASSERT_EQ(e.poolSize, m.poolSize);
    // Compares by size rather than as a C string, so bytes after an embedded zero count as well.
    // The sizes were asserted equal just before, which keeps the comparison within both pools.
    EXPECT_EQ(std::memcmp(e.pool, m.pool, m.poolSize), 0) << "pool of chunk " << i;
    // The length is in bytes: three words have three 16-bit offsets, so 6 bytes are compared.
    EXPECT_EQ(std::memcmp(e.offsets, m.offsets, m.wordCount * sizeof(uint16_t)), 0);
  }
}

void ExpectSameVariables(const qm::Book& emitted, const qm::Book& memory) {
  ASSERT_EQ(emitted.variables.size(), memory.variables.size());
  for (size_t i = 0; i < memory.variables.size(); ++i) {
    const qm::VariableDefinition& e = emitted.variables[i];
    const qm::VariableDefinition& m = memory.variables[i];
    const std::string what = "variable " + std::to_string(i);
    ExpectSameText(e.name, m.name, what);
    EXPECT_EQ(e.kind, m.kind) << what;
    EXPECT_EQ(e.flag, m.flag) << what;
    EXPECT_EQ(e.state, m.state) << what;
    EXPECT_EQ(e.count, m.count) << what;
    EXPECT_EQ(e.minimum, m.minimum) << what;
    EXPECT_EQ(e.detailParagraph, m.detailParagraph) << what;
    // Once both sides are known to agree on whether the array exists, the loop below needs to test
    // only the in-memory pointer.
    ASSERT_EQ(e.stateNames == nullptr, m.stateNames == nullptr) << what;
    ASSERT_EQ(e.statePictures == nullptr, m.statePictures == nullptr) << what;
    // A variable may have names, pictures, both or neither; with neither, the loop compares
    // nothing.
    for (int s = 0; s < m.count; ++s) {
      if (m.stateNames != nullptr) ExpectSameText(e.stateNames[s], m.stateNames[s], what);
      if (m.statePictures != nullptr) {
        EXPECT_EQ(e.statePictures[s], m.statePictures[s]) << what;
      }
    }
  }
}

void ExpectSameInfo(const qm::BookInfo& e, const qm::BookInfo& m) {
  ExpectSameText(e.title, m.title, "title");
  ExpectSameText(e.rightsNotice, m.rightsNotice, "rightsNotice");
  EXPECT_EQ(e.reserved, m.reserved);
  ExpectSameText(e.language, m.language, "language");
  ExpectSameText(e.author, m.author, "author");
  EXPECT_EQ(e.logoPicture, m.logoPicture);
  ExpectSameText(e.closingLine, m.closingLine, "closingLine");
  EXPECT_EQ(e.titlePicture, m.titlePicture);
  ExpectSameText(e.webAddress, m.webAddress, "webAddress");
  ExpectSameText(e.contactAddress, m.contactAddress, "contactAddress");
  ExpectSameText(e.supportAddress, m.supportAddress, "supportAddress");
}

TEST(EmitCpp, EmittedTablesEqualTheInMemoryBook) {
  bookc::CompiledBook compiled;
  std::vector<bookc::Diagnostic> diagnostics;
  // Without a compiled book there is nothing to compare with, so the test ends here and prints the
  // diagnostics.
  ASSERT_TRUE(bookc::CompileBookDirectory(bookc_test::GoodBook(), &compiled, &diagnostics))
      << bookc_test::Describe(diagnostics);
  // Refers to the result held by the compiled object, which therefore has to stay in scope until
  // the last comparison.
  const qm::Book& memory = compiled.book();
  const qm::Book& emitted = qm::FixtureBook();

  ASSERT_EQ(emitted.paragraphs.size(), memory.paragraphs.size());
  for (size_t i = 0; i < memory.paragraphs.size(); ++i) {
    // The index starts at 0 but paragraphs are numbered from 1, so a failure prints i + 1: index
    // 18 is paragraph 19.
    EXPECT_EQ(emitted.paragraphs[i].chunk, memory.paragraphs[i].chunk) << i + 1;
    EXPECT_EQ(emitted.paragraphs[i].firstWord, memory.paragraphs[i].firstWord) << i + 1;
    EXPECT_EQ(emitted.paragraphs[i].endWord, memory.paragraphs[i].endWord) << i + 1;
    // Compares the readable text as well, so a mismatch shows the words and not just word
    // positions. Absent and empty paragraphs go through this call too.
    EXPECT_EQ(bookc::AssembleParagraph(emitted, static_cast<int>(i) + 1),
              bookc::AssembleParagraph(memory, static_cast<int>(i) + 1));
  }
  ExpectSameChunks(emitted, memory);
  ASSERT_EQ(emitted.pictures.size(), memory.pictures.size());
  for (size_t i = 0; i < memory.pictures.size(); ++i) {
    EXPECT_EQ(emitted.pictures[i].resourceId, memory.pictures[i].resourceId);
    EXPECT_EQ(emitted.pictures[i].width, memory.pictures[i].width);
    EXPECT_EQ(emitted.pictures[i].height, memory.pictures[i].height);
  }
  ASSERT_EQ(emitted.sounds.size(), memory.sounds.size());
  for (size_t i = 0; i < memory.sounds.size(); ++i) {
    ExpectSameText(emitted.sounds[i], memory.sounds[i], "sound");
  }
  ExpectSameVariables(emitted, memory);
  ASSERT_EQ(emitted.restartPoints.size(), memory.restartPoints.size());
  for (size_t i = 0; i < memory.restartPoints.size(); ++i) {
    ExpectSameText(emitted.restartPoints[i].name, memory.restartPoints[i].name, "restart");
    EXPECT_EQ(emitted.restartPoints[i].enabled, memory.restartPoints[i].enabled);
    EXPECT_EQ(emitted.restartPoints[i].paragraph, memory.restartPoints[i].paragraph);
  }
  ExpectSameInfo(emitted.info, memory.info);
}

// What the tables say about the fixture, as the reader reads them.
TEST(EmitCpp, FixtureTablesAsTheReaderSeesThem) {
  const qm::Book& book = qm::FixtureBook();
  // Index 0 is paragraph 1. A chunk of -1 marks a paragraph that is absent, which is different
  // from the empty one checked next.
  EXPECT_EQ(book.paragraphs[0].chunk, -1);                              // absent
  // The end position is exclusive, so equal positions mean no words.
  EXPECT_EQ(book.paragraphs[7].firstWord, book.paragraphs[7].endWord);  // 8 is empty
  // The space after the last command belongs to the assembled text and must stay in the expected
  // string.
  EXPECT_EQ(bookc::AssembleParagraph(book, 19), "<H>Locked Out<J><F>The door stays shut.<G> ");
  // Stored as one less than the paragraph number, like the targets in the story's commands.
  EXPECT_EQ(book.restartPoints[1].paragraph, 16);  // recorded on paragraph 17
  EXPECT_EQ(book.variables[0].detailParagraph, 10);
  EXPECT_EQ(book.variables[2].flag, 1);
  // A single space is a value of its own here: it must be neither trimmed to an empty string nor
  // turned into null.
  EXPECT_STREQ(book.info.closingLine, " ");
  EXPECT_STREQ(book.info.rightsNotice, "\xA9 2026 Harbourlight Books");
}

}  // namespace
