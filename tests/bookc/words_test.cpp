// Word splitting and the reader's assembly: the words, each followed by one space, give the
// text back exactly, through the packed tables too.
#include "tools/bookc/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bookc/fixture_support.h"
#include "tools/bookc/packing.h"

namespace {

// Checks that splitting text into words loses nothing. SplitWords is first compared with fixed
// word lists, then its words are joined again by AssembleWords, and last the same texts go through
// CompiledBook and come back from AssembleParagraph. Both round trips share the list in
// TrickyTexts.
struct SplitCase {
  std::string text;
  std::vector<std::string> words;
};

TEST(SplitWords, SplitsAtSpacesOutsideQuotes) {
  // Each space outside quotes ends a word, so three spaces give four empty words, and only the
  // empty text gives none. A quote may open in the middle of a word, and one that never closes
  // keeps the rest of the text together.
  const std::vector<SplitCase> cases = {
      {"", {}},
      {"one", {"one"}},
      {"one two", {"one", "two"}},
      {"one  two", {"one", "", "two"}},
      {" lead", {"", "lead"}},
      {"trail ", {"trail", ""}},
      {"<M \"Go north\" 40>", {"<M", "\"Go north\"", "40>"}},
      {"<L \"Jump the  gap\" (8) 50 60>", {"<L", "\"Jump the  gap\"", "(8)", "50", "60>"}},
      {"a\"b c\"d e", {"a\"b c\"d", "e"}},
      {"open \"quote never closes", {"open", "\"quote never closes"}},
      {"\"\" \"\"", {"\"\"", "\"\""}},
      {"   ", {"", "", "", ""}},
  };
  for (const SplitCase& c : cases) {
    const std::vector<std::string_view> words = bookc::SplitWords(c.text);
    // The words are views, so they are copied into strings to be compared with the expected list.
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.end()), c.words)
        << "'" << c.text << "'";
  }
}

// The empty text is left out: it has no words, so assembly would add no final space and the
// comparison with text + " " would fail.
const std::vector<std::string>& TrickyTexts() {
  static const std::vector<std::string> texts = {
      "x",
      "<H>Title<J><F>Plain text.<G>",
      "two  spaces and   three",
      " leading and trailing ",
      "<M \"Go  north \" 40><S ( red ) 4 (blue) 5 6><G>",
      "unbalanced \" quote with spaces <G>",
      "\x93quoted\x94 \x85 \x96 dash\xE9",
      "          ",
      "<H>A<J><F>same same same same<G>",
  };
  return texts;
}

TEST(SplitWords, AssemblyGivesTheTextBack) {
  for (const std::string& text : TrickyTexts()) {
    // Assembly puts a space after the last word as well, hence the one added to the expected text.
    EXPECT_EQ(bookc::AssembleWords(bookc::SplitWords(text)), text + " ") << "'" << text << "'";
  }
}

// The same texts as paragraphs of a book, packed, and assembled from the tables.
TEST(SplitWords, PackedParagraphsAssembleToTheirText) {
  bookc::BookSource book;
  const std::vector<std::string>& texts = TrickyTexts();
  for (size_t i = 0; i < texts.size(); ++i) {
    bookc::ParagraphSource p;
    // Paragraph numbers start at 1, so texts[i] is paragraph i + 1, both here and when it is read
    // back.
    p.number = static_cast<int>(i) + 1;
    p.state = bookc::ParagraphSource::State::Defined;
    p.text = texts[i];
    book.paragraphs.push_back(p);
  }
  bookc::CompiledBook compiled;
  std::vector<bookc::Diagnostic> diagnostics;
  ASSERT_TRUE(compiled.Build(book, &diagnostics)) << bookc_test::Describe(diagnostics);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(bookc::AssembleParagraph(compiled.book(), static_cast<int>(i) + 1), texts[i] + " ");
  }
}

}  // namespace
