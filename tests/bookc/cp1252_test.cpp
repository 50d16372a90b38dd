// UTF-8 to Windows-1252: the 27 characters of 0x80-0x9F, Latin-1, and the refusals.
#include "tools/bookc/cp1252.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "platform/utf8.h"
#include "tests/bookc/fixture_support.h"

namespace {

// Tests the conversion at two levels: directly, on short strings passed to the converter and back,
// and through LoadBookSource, where converted text must arrive in the loaded book and
// unconvertible text must become a diagnostic. The direct tests share one row type with two uses.
// In a successful row the second field is the exact expected output, while in a refused row it is
// a part of the expected problem message.
struct ConversionCase {
  std::string utf8;
  std::string bytes;
};

TEST(Windows1252, ConvertsTheSpecialRangeAndLatin1) {
  const std::vector<ConversionCase> cases = {
      {"plain ASCII <M \"Go\" 4>", "plain ASCII <M \"Go\" 4>"},
      {"\u2018\u2019\u201C\u201D", "\x91\x92\x93\x94"},
      {"\u2013\u2014\u2026\u20AC", "\x96\x97\x85\x80"},
      {"\u201A\u0192\u201E\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D",
       "\x82\x83\x84\x86\x87\x88\x89\x8A\x8B\x8C\x8E"},
      {"\u2022\u02DC\u2122\u0161\u203A\u0153\u017E\u0178", "\x95\x98\x99\x9A\x9B\x9C\x9E\x9F"},
      {"\u00A0\u00A9\u00E9\u00FF", "\xA0\xA9\xE9\xFF"},
  };
  for (const ConversionCase& c : cases) {
    std::string out, problem;
    ASSERT_TRUE(bookc::Utf8ToWindows1252(c.utf8, &out, &problem)) << c.utf8 << ": " << problem;
    EXPECT_EQ(out, c.bytes) << c.utf8;
    // Converting back must restore the input, which also shows that no two characters within a row
    // were merged into one byte.
    EXPECT_EQ(bookc::Windows1252ToUtf8(out), c.utf8);
  }
}

TEST(Windows1252, RefusesWhatHasNoForm) {
  // The malformed rows differ in kind: 0x93 is a continuation byte with no lead byte, 0xC3 is a
  // lead byte with nothing after it, and 0xC0 0xA0 spells U+0020 in two bytes where one is
  // required.
  const std::vector<ConversionCase> cases = {
      {"\u0100", "U+0100 has no Windows-1252 form"},
      {"snow \u2603", "U+2603 has no Windows-1252 form"},
      {"\u0081", "U+0081 has no Windows-1252 form"},  // a C1 control, not an unassigned byte
      {"\xF0\x9F\x98\x80", "U+1F600 has no Windows-1252 form"},
      {"a\tb", "tab character"},
      {"\x01", "control character U+0001"},
      {"\x93", "malformed UTF-8"},
      {"\xC3", "malformed UTF-8"},
      {"\xC0\xA0", "malformed UTF-8"},  // overlong
  };
  for (const ConversionCase& c : cases) {
    std::string out, problem;
    EXPECT_FALSE(bookc::Utf8ToWindows1252(c.utf8, &out, &problem)) << c.bytes;
    EXPECT_NE(problem.find(c.bytes), std::string::npos) << problem;
  }
}

// Every reader and tool reads the code page one way: each byte has a character it comes back
// from, and the five bytes the code page leaves out are the C1 controls of the same value, which
// the compiler never writes.
TEST(Windows1252, UnassignedBytesAreTheirC1ControlsAndNeverCompiled) {
  const std::set<int> unassigned = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    EXPECT_EQ(qm::cp1252::ByteOf(qm::cp1252::CharOf(byte)), value) << value;
    EXPECT_EQ(qm::cp1252::IsUnassigned(byte), unassigned.count(value) == 1) << value;
  }
  for (int value : unassigned) {
    EXPECT_EQ(qm::cp1252::CharOf(static_cast<unsigned char>(value)), static_cast<char32_t>(value));
    std::string c1, out, problem;
    qm::AppendUtf8(static_cast<char32_t>(value), &c1);
    EXPECT_EQ(bookc::Windows1252ToUtf8(std::string(1, static_cast<char>(value))), c1) << value;
    EXPECT_FALSE(bookc::Utf8ToWindows1252(c1, &out, &problem)) << value;
  }
  // The C1 controls of assigned bytes stand for no byte at all.
  EXPECT_EQ(qm::cp1252::ByteOf(0x80), qm::cp1252::kNoByte);
  EXPECT_EQ(qm::cp1252::ByteOf(0x9B), qm::cp1252::kNoByte);
}

// The loader names the file and line of an unconvertible character, in text and tables.
TEST(Windows1252, LoaderReportsFileAndLine) {
  bookc_test::BookCopy book("copy");
  const int textLine = book.Replace("text/c_story.txt", "You fall in.", "You fall in \u2603.");
  // A second bad character in another file shows that loading continues after the first failure
  // and collects both.
  const int tableLine = book.Replace("restarts.txt", "At the gate", "At the \u0107ate");
  std::vector<bookc::Diagnostic> diagnostics;
  bookc::BookSource source;
  EXPECT_FALSE(bookc::LoadBookSource(book.str(), &source, &diagnostics));
  // Stops the test on a different count, because the next checks index both entries. Their order
  // matters too: the text file comes before the table.
  ASSERT_EQ(diagnostics.size(), 2u) << bookc_test::Describe(diagnostics);
  EXPECT_EQ(diagnostics[0].Format(), book.str() + "/text/c_story.txt:" + std::to_string(textLine) +
                                         ": error: character U+2603 has no Windows-1252 form");
  EXPECT_EQ(diagnostics[1].Format(), book.str() + "/restarts.txt:" + std::to_string(tableLine) +
                                         ": error: character U+0107 has no Windows-1252 form");
}

// Converted text is what the pools hold: the fixture's typographic characters become bytes.
TEST(Windows1252, ParagraphTextIsConverted) {
  std::vector<bookc::Diagnostic> diagnostics;
  bookc::BookSource source;
  ASSERT_TRUE(bookc::LoadBookSource(bookc_test::GoodBook(), &source, &diagnostics));
  // The bytes are the quotes, dash and ellipsis of the conversion table above, now inside a whole
  // paragraph.
  EXPECT_NE(source.Paragraph(2)->text.find("Welcome, \x93reader\x94 \x97 the tower waits\x85"),
            std::string::npos);
  // The notice comes from the book's information rather than a paragraph, so this covers the other
  // path by which text enters.
  EXPECT_EQ(source.info.rightsNotice.value, "\xA9 2026 Harbourlight Books");
}

}  // namespace
