// The checker on the good fixture and on copies of it that each break one rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bookc/fixture_support.h"

namespace {

using bookc::Diagnostic;
using bookc::Severity;
using bookc_test::BookCopy;
using bookc_test::CheckDirectory;
using bookc_test::Describe;

// Runs a book directory through loading, checking and packing and examines the diagnostics that
// come out: none for the good fixture, and a specific one for each deliberately broken copy. The
// broken copies are rows of the table in Cases(). For each row the parameterized test copies the
// fixture, applies the row's replacements, notes the line where the first one landed, and then
// searches the diagnostics for one that agrees in file, line, severity and message. The test on
// the unedited fixture is the baseline for the rest: while it yields nothing, whatever a broken
// copy reports comes from its edits.
TEST(CheckBook, GoodFixtureIsClean) {
  const std::vector<Diagnostic> diagnostics = CheckDirectory(bookc_test::GoodBook());
  EXPECT_TRUE(diagnostics.empty()) << Describe(diagnostics);
}

// One text replacement, with the file given relative to the book directory. Only the first
// occurrence of the text is replaced, so it must be long enough to hit the intended place; text
// that does not occur fails the test.
struct Edit {
  std::string file;
  std::string from;
  std::string to;
};

struct BrokenCase {
  const char* name;
  std::vector<Edit> edits;  // the expected diagnostic points at the line of the first edit
  Severity severity;
  std::string message;  // a part of the expected message
  int lineShift = 0;    // expected line relative to the first edit's line
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// Builds input that exceeds a size limit without a long literal in the table: "up " taken 100
// times gives the 300 characters that the TitleTooLong row expects in its message. A count of zero
// gives an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// These paths serve twice: to find the file to edit in the copy, and to build the file name that
// the diagnostic must carry.
const std::string kStory = "text/c_story.txt";
const std::string kSpecial = "text/a_special.txt";
const std::string kDetails = "text/b_details.txt";
constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

// The table is built on the first call and kept for the whole run, so the returned reference stays
// valid. A new rule needs only a new row, whose first edit must be the one on the line the
// diagnostic refers to.
const std::vector<BrokenCase>& Cases() {
  // Sizes in the messages follow from the edits. CommandTooLong has 8 characters from O to the
  // closing parenthesis plus 400 spaces, which makes 408 without the angle brackets.
  // ChancesAbove100 raises one chance from 30 to 50, and the total of 110 includes a further 30
  // that the edit does not touch. DisplayTextPool needs two edits: 40 showings of a 90-character
  // name give 3600 characters. The Unmappable literal is split because the c of "come" would
  // otherwise be read as one more hex digit of the escape.
  static const std::vector<BrokenCase> cases = {
      // Table indices.
      {"VariableAfterPercent", {{kDetails, "<l %0>", "<l %9>"}}, E, "%9 is not a variable"},
      {"RestartAfterStar", {{kStory, "<s *1>", "<s *5>"}}, E, "*5 is not a restart point"},
      {"PictureInV", {{kSpecial, "<V 0>", "<V 3>"}}, E, "picture 3 is not a picture"},
      {"PictureInSmallV", {{kStory, "<v 2>", "<v 30>"}}, E, "picture 30 is not a picture"},
      {"PictureButton",
       {{kStory, "<M $1 16>", "<M $7 16>"}},
       E,
       "button picture 7 is not a picture"},
      {"StatePicture", {{"variables.txt", "| 1 2 |", "| 1 5 |"}}, E, "picture 5 is not"},
      {"LogoPicture", {{"book.txt", "logoPicture: 0", "logoPicture: 9"}}, E, "logoPicture 9"},
      {"Sound", {{kStory, "<A 1>", "<A 2>"}}, E, "sound 2 is not in the sound table"},
      {"Alignment", {{kSpecial, "<W 1>", "<W 3>"}}, E, "alignment 3 is not 0, 1 or 2"},
      {"DetailParagraph",
       {{"variables.txt", "| 13 | 1", "| 40 | 1"}},
       E,
       "detail page paragraph 40 is outside 1..22"},
      {"RestartParagraphTable",
       {{"restarts.txt", "The tower | 17", "The tower | 18"}},
       E,
       "restart point 1: paragraph 18 has no <s *1>"},
      {"RestartRecordedElsewhere",
       {{kStory, "<s *1>", "<s *0>"}},
       E,
       "gives restart point 0 paragraph 15"},
      // Values and counts.
      {"ValueCount",
       {{"variables.txt", "Wren; Pip |", "Wren; Pip; Kit |"}},
       E,
       "3 values given for count 2"},
      {"InitialStateOutsideValues",
       {{"variables.txt", "| 13 | 1 | 0", "| 13 | 1 | 2"}},
       E,
       "initial state 2 is not below count 2"},
      {"FirstPageWithoutText",
       {{"book.txt", "absent: 1", "absent: 1, 2"}},
       E,
       "paragraph 2, which the reader opens by number, has no text",
       -1},
      {"CountOutsideType",
       {{"variables.txt", "counter | 21", "counter | 40000"}},
       E,
       "count 40000 is outside 0..32767"},
      {"NamesCountAboveByte",
       {{"variables.txt", "pictures | 2 | 0 | 1 2 |", "pictures | 300 | 0 | 1 2 |"}},
       E,
       "a state index is one byte"},
      // Targets: reference + 1 must be a paragraph with text.
      {"HotwordTargetEmpty",
       {{kStory, "<M \"Go on\" 21>", "<M \"Go on\" 13>"}},
       E,
       "target 13 leads to paragraph 14, which is empty"},
      {"ElseTargetAbsent",
       {{kStory, "(8) 15 16>", "(8) 15 0>"}},
       E,
       "failure target 0 leads to paragraph 1, which has no text (absent)"},
      {"NextTargetOutside",
       {{kStory, "<n 21>", "<n 40>"}},
       E,
       "Next target 40 leads to paragraph 41, which is outside 1..22"},
      {"AnswerTarget",
       {{kStory, "(south) 17 18>", "(south) 17 13>"}},
       E,
       "target for other answers 13"},
      // Titles and page shape.
      {"TitleNotClosed",
       {{kStory, "<H>The Top<J>", "<H>The Top"}},
       E,
       "title <H> is not closed by <J>"},
      {"NoFinalCommand",
       {{kStory, "You light the lamp.<G>", "<G>You light the lamp."}},
       E,
       "does not end with a command"},
      {"TitleTooLong",
       {{kStory, "<H>Up<J>", "<H>" + Repeat("up ", 100) + "<J>"}},
       E,
       "title has up to 300 characters"},
      {"PageTextTooLong",
       {{kSpecial, "Take the lantern.", Repeat("step ", 610)}},
       E,
       "page text assembles to",
       -1},
      {"DisplayItems",
       {{kSpecial, "Count the steps.", Repeat("<U>", 401)}},
       E,
       "display items",
       -1},
      {"DisplayTextPool",
       {{kDetails, "You are <l %0>.", Repeat("<l %0>", 40)},
        {"variables.txt", "Wren; Pip", Repeat("w", 90) + "; Pip"}},
       E,
       "bytes of display text",
       -1},
      {"HotwordsPerPage",
       {{kSpecial, "Reach the top", Repeat("<M \"x\" 14>", 50)}},
       E,
       "may define 50 hotwords",
       -1},
      {"WordBufferWithoutSpace",
       {{kSpecial, "Count the steps.", Repeat("x", 300)}},
       E,
       "characters without a space"},
      {"NotEndingMarkedButDeadEnd",
       {{kStory, "@ 19 ending Locked Out", "@ 19"}},
       W,
       "no way forward"},
      {"EndingWithChoices",
       {{kStory, "You light the lamp.", "<M \"Again\" 14>"}},
       W,
       "marked as an ending but offers choices",
       -1},
      // Buffers of captions, answers and commands.
      {"CaptionTooLong",
       {{kStory, "Take the lantern", Repeat("t", 100)}},
       E,
       "caption has 100 characters"},
      {"CaptionLong",
       {{kStory, "Take the lantern", "Take the whole lantern"}},
       W,
       "caption has 22 characters"},
      {"AnswerTooLong",
       {{kStory, "(north)", "(" + Repeat("n", 20) + ")"}},
       E,
       "has 20 characters; the reader keeps 19"},
      {"CommandTooLong",
       {{kSpecial, "<O (X %2) >", "<O (X %2)" + Repeat(" ", 400) + ">"}},
       E,
       "command has 408 characters"},
      {"PictureInTitle",
       {{kDetails, "<H>The Time<J>", "<H>The Time <l %2><J>"}},
       E,
       "picture variable shown in a title"},
      // Conditions.
      {"ConditionBareComparison", {{kStory, "& (%1 y 5)", "& %1 y 5"}}, E, "expected '(' or '!'"},
      {"ConditionMinus", {{kStory, "(%1 y 5)", "(%1 y -5)"}}, E, "minus sign is ignored"},
      {"ConditionUnclosed", {{kStory, "(%0 = 1) >", "(%0 = 1 >"}}, E, "expected ')'"},
      {"ConditionVariable",
       {{kSpecial, "<O (X %2) >", "<O (X %7) >"}},
       E,
       "condition reads %7 is not a variable"},
      {"ConditionEmpty", {{kSpecial, "<O (X %2) >", "<O >"}}, E, "empty condition"},
      // Malformed and unknown commands.
      {"UnknownCommand", {{kSpecial, "<T>", "<Z>"}}, W, "unknown command <Z>"},
      {"TwoSpacesBeforeNumber",
       {{kStory, "<A 1>", "<A  1>"}},
       W,
       "expected a number (the reader reads 0)"},
      {"CaptionNotClosed",
       {{kStory, "\"Go on\" 21>", "\"Go on 21>"}},
       E,
       "target 0 leads to paragraph 1"},
      {"MissingPercent", {{kDetails, "<l %0>", "<l 0>"}}, W, "expected %variable"},
      {"NumberBeyond16Bits", {{kStory, "<v 2>", "<v 65538>"}}, W, "does not fit 16 bits"},
      {"MissingBlock",
       {{kSpecial, ">{<g \"Lantern\" 12><U>}", "><g \"Lantern\" 12><U>"}},
       W,
       "not followed by its block"},
      {"NestedBlock",
       {{kStory, "{Wren waits", "{Wren <O (X %2) >{waits}"}},
       W,
       "blocks do not nest"},
      {"ValueClamped", {{kStory, "<R %1 3 ", "<R %1 30 "}}, W, "the reader clamps it"},
      {"ChancesAbove100",
       {{kStory, "(30) 17 (30) 18", "(50) 17 (30) 18"}},
       W,
       "chances add up to 110"},
      // Source syntax.
      {"Unmappable",
       {{kSpecial, "Welcome",
         "Wel\xF0\x9F\x98\x80"
         "come"}},
       E,
       "U+1F600 has no Windows-1252 form"},
      {"DuplicateParagraph", {{kStory, "@ 22", "@ 21"}}, E, "paragraph 21 is already defined"},
      {"TextBeforeFirstParagraph",
       {{kDetails, "@ 11", "stray words\n@ 11"}},
       E,
       "text before the first"},
      {"RowOutOfOrder",
       {{"sounds.txt", "1 | SPLASH", "2 | SPLASH"}},
       E,
       "row 2 out of order: expected row 1"},
      {"ParagraphOutsideBook", {{kStory, "@ 22", "@ 23"}}, E, "paragraph 23 is outside 1..22"},
  };
  return cases;
}

// Carries no state of its own; it exists so that each row runs as a separate test, which can fail
// or be filtered by itself.
class BrokenBook : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenBook, ReportsTheRuleAtItsLine) {
  const BrokenCase& c = GetParam();
  // The directory name is made from the running test's name, which for a parameterized test ends
  // in the row's name. Rows therefore never share a copy, even when they run in parallel
  // processes.
  BookCopy book("copy");
  int line = 0;
  for (const Edit& edit : c.edits) {
    // Each edit reads the file anew and so sees the result of the earlier ones. The line is
    // counted before the replacement goes in, so a replacement that adds a line, as in
    // TextBeforeFirstParagraph, reports where its new text begins.
    const int at = book.Replace(edit.file, edit.from, edit.to);
    // Lines count from 1, so 0 means that no line has been noted yet. Later edits only prepare the
    // book and do not move the expected line.
    if (line == 0) line = at;
  }
  // Compared as a plain string with the diagnostic's file, so it has to be joined in the same way
  // as the loader joins it: the directory as passed in, then a forward slash.
  const std::string file = book.str() + "/" + c.edits.front().file;
  const std::vector<Diagnostic> diagnostics = CheckDirectory(book.str());
  // One match is enough. A single edit can break several rules at once, and the additional
  // diagnostics are accepted here.
  const bool found = std::any_of(diagnostics.begin(), diagnostics.end(), [&](const Diagnostic& d) {
    return d.file == file && d.line == line + c.lineShift && d.severity == c.severity &&
           d.message.find(c.message) != std::string::npos;
  });
  EXPECT_TRUE(found) << "expected " << (c.severity == E ? "error" : "warning") << " at "
                     << c.edits.front().file << ":" << line + c.lineShift << " containing '"
                     << c.message << "'; got:\n"
                     << Describe(diagnostics);
  // A warning case must not turn the book into one that fails to compile.
  if (c.severity == W) {
    // The list holds the findings of loading, checking and packing together, so an error from any
    // of these stages fails a warning case.
    EXPECT_FALSE(bookc::HasErrors(diagnostics)) << Describe(diagnostics);
  }
}

// Produces tests such as Rules/BrokenBook.ReportsTheRuleAtItsLine/VariableAfterPercent.
INSTANTIATE_TEST_SUITE_P(Rules, BrokenBook, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) {
                           // GoogleTest requires these names to be unique and free of spaces and
                           // punctuation, so the same holds for the first field of each row.
                           return std::string(info.param.name);
                         });

}  // namespace
