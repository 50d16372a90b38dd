// The markup as the reader reads it: conditions, command arguments, the scanner's view of
// text and blocks, and the analysis of the fixture's paragraphs.
#include "tools/bookc/markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bookc/fixture_support.h"
#include "tools/bookc/analysis.h"

namespace {

// Feeds hand-written markup to the checks of tools/bookc and compares what they report with fixed
// expectations. It moves from small to large: single conditions, single command bodies, scanned
// pages, then the analysis of paragraphs. The first three need nothing but a string. The analysis
// takes its paragraphs from the good fixture, or from one filled in by hand, and a book has to be
// loaded before its paragraphs can be looked up.
struct ConditionCase {
  std::string text;
  bool valid;
  std::vector<int> variables;
};

TEST(CheckCondition, AcceptsTheBookGrammarOnly) {
  // The expected variables are listed in reading order with repeats kept, so a condition that
  // tests 9 and 50 twice gives 9, 50, 9, 50. Spaces between tokens are optional. A minus sign and
  // the number 99999 are refused here, although the reader itself ignores a minus, as the engine's
  // condition tests show.
  const std::vector<ConditionCase> cases = {
      {"(%12 = 3)", true, {12}},
      {"!(%12 = 0)", true, {12}},
      {"(%12 = 3) & (%40 x 0)", true, {12, 40}},
      {"((%9 = 1) & (%50 y 91)) | ((%9 = 4) & (%50 y 91))", true, {9, 50, 9, 50}},
      {"(X %54)", true, {54}},
      {"(%7 = %8)", true, {7, 8}},
      {"!((%12 = 1) | (%13 = 1) | (%14 = 1))", true, {12, 13, 14}},
      {" ( %1=2 )&!( X%3 ) ", true, {1, 3}},
      {"", false, {}},
      {"%12 = 3", false, {}},
      {"(%12 = 3) & %40 x 0", false, {}},
      {"(%12 = -1)", false, {}},
      {"(%12 = 3", false, {}},
      {"(%12 = 3))", false, {}},
      {"(%12 == 3)", false, {}},
      {"(%12 > 3)", false, {}},
      {"(12 = 3)", false, {}},
      {"(X 54)", false, {}},
      {"& (%1 = 1)", false, {}},
      {"(%1 = 1) &", false, {}},
      {"(%1 = 1) (%2 = 2)", false, {}},
      {"(%1 = 99999)", false, {}},
  };
  for (const ConditionCase& c : cases) {
    std::vector<int> variables;
    std::string error;
    int depth = 0;
    EXPECT_EQ(bookc::CheckCondition(c.text, &variables, &error, &depth), c.valid)
        << "'" << c.text << "': " << error;
    if (c.valid) {
      // The variable list is compared just for accepted conditions. A refused one has to leave an
      // error text instead, which is what the user of the checker gets to see.
      EXPECT_EQ(variables, c.variables) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

// Right-nested alternatives keep every level's operand and operator on the stacks.
TEST(CheckCondition, StackDepthOfNestedConditions) {
  std::string condition = "(X %1)";
  // Nine rounds wrap the first test, so ten tests end up nested to the right. No alternative can
  // be combined until the innermost bracket closes, which makes the left operands and their
  // operators pile up.
  for (int level = 0; level < 9; ++level) condition = "((X %1) | " + condition + ")";
  std::vector<int> variables;
  std::string error;
  int depth = 0;
  EXPECT_TRUE(bookc::CheckCondition(condition, &variables, &error, &depth)) << error;
  EXPECT_GE(depth, bookc::kConditionStackSize);
  // Without nesting, each operator can be applied as soon as its right operand is complete, so a
  // third term needs no more room than the second and the depth stays small.
  EXPECT_TRUE(bookc::CheckCondition("(%1 = 1) & (%2 = 2) | (%3 = 3)", &variables, &error, &depth));
  EXPECT_LE(depth, 4);
}

TEST(ParseCommand, ReadsArgumentsAsTheReaderDoes) {
  using Form = bookc::ParsedCommand::ValueForm;
  const auto parse = [](const char* body) { return bookc::ParseCommand(body); };

  EXPECT_EQ(parse("A 3").number, 3);
  EXPECT_EQ(parse("A3").number, 3);
  // One space after the letter is skipped. A second one stands where a digit is expected, so
  // reading ends at once with 0, and the parser records a problem because the 3 is lost.
  const bookc::ParsedCommand twoSpaces = parse("A  3");
  EXPECT_EQ(twoSpaces.number, 0);
  EXPECT_FALSE(twoSpaces.problems.empty());
  EXPECT_EQ(parse("n 360").number, 360);

  // For a value taken from a variable, value holds that variable's number, here 6, and valueForm
  // tells how to use it. Code that reads value without looking at valueForm would take 6 for an
  // amount.
  const bookc::ParsedCommand minus = parse("r %5 -%6");
  EXPECT_EQ(minus.variable, 5);
  EXPECT_EQ(minus.valueForm, Form::MinusVariable);
  EXPECT_EQ(minus.value, 6);
  EXPECT_TRUE(minus.immediate);
  EXPECT_EQ(parse("R %5 z").valueForm, Form::Random);

  // A caption turns the assignment into a hotword: it no longer happens at once, and the number
  // after the caption becomes the target.
  const bookc::ParsedCommand button = parse("R %5 2 \"Go\" 40");
  EXPECT_FALSE(button.immediate);
  EXPECT_TRUE(button.hotword);
  EXPECT_EQ(button.button.caption, "Go");
  EXPECT_EQ(button.target, 40);
  EXPECT_TRUE(parse("N %54").immediate);
  // Without a caption, the button's face comes from a variable after '%' or from a number after
  // '$'. The last number is still the target.
  EXPECT_EQ(parse("M %3 7").button.kind, bookc::ButtonSpec::Kind::Variable);
  EXPECT_EQ(parse("g $12 7").button.number, 12);

  // Each number in brackets belongs to the target after it, and a final number without brackets is
  // the target when no outcome applies. The size is asserted first because the next line indexes
  // the list.
  const bookc::ParsedCommand chance = parse("d \"Try\" (30) 100 (30) 200 (30) 300 400");
  ASSERT_EQ(chance.outcomes.size(), 3u);
  EXPECT_EQ(chance.outcomes[2].target, 300);
  EXPECT_EQ(chance.elseTarget, 400);
  const bookc::ParsedCommand pull = parse("d \"Pull\" (10) 224 225");
  ASSERT_EQ(pull.outcomes.size(), 1u);
  EXPECT_EQ(pull.elseTarget, 225);

  const bookc::ParsedCommand answer = parse("S (red) 40 (blue) 41 42");
  ASSERT_EQ(answer.outcomes.size(), 2u);
  EXPECT_EQ(answer.outcomes[1].answer, "blue");
  EXPECT_EQ(answer.elseTarget, 42);

  // The number after '*' names the restart point. The command counts as conditional because its
  // block is shown only when that point is enabled.
  const bookc::ParsedCommand restart = parse("u *3 \"Restart\"");
  EXPECT_EQ(restart.restart, 3);
  EXPECT_TRUE(restart.conditional);
  EXPECT_TRUE(restart.problems.empty());
  // Just the letter and one space are removed, so the condition keeps its trailing space.
  EXPECT_EQ(parse("O (%4 = 1) ").condition, "(%4 = 1) ");
  EXPECT_FALSE(parse("X").known);
  EXPECT_TRUE(parse("G").known);
}

// Collects the text elements in page order, including those inside blocks, so that a test can
// compare the visible text without counting commands.
std::vector<std::string> VisibleTexts(const bookc::PageMarkup& page) {
  std::vector<std::string> texts;
  for (const auto& e : page.elements) {
    if (e.kind == bookc::MarkupElement::Kind::Text) texts.push_back(e.text);
  }
  return texts;
}

TEST(ScanMarkup, FollowsTheScannerRules) {
  // Spaces after a command or a '}' are dropped, spaces before '<' kept.
  const bookc::PageMarkup page = bookc::ScanMarkup("one <B>two<D>  three <O (X %1) >{ yes }<G>");
  // The space after '{' is dropped too, while the one before '}' stays, which leaves "yes " from
  // "{ yes }".
  EXPECT_EQ(VisibleTexts(page), (std::vector<std::string>{"one ", "two", "three ", "yes "}));
  EXPECT_TRUE(page.endsWithCommand);
  EXPECT_TRUE(page.problems.empty());
  // Counted from 0, index 5 is the O command, which lies outside the block it opens, and index 6
  // comes after its brace and lies inside.
  EXPECT_TRUE(page.elements[6].inBlock);
  EXPECT_FALSE(page.elements[5].inBlock);

  // Text after the last command makes the answer false, but trailing spaces do not, as they are
  // dropped.
  EXPECT_FALSE(bookc::ScanMarkup("<G> tail").endsWithCommand);
  EXPECT_TRUE(bookc::ScanMarkup("<G>   ").endsWithCommand);
  EXPECT_FALSE(bookc::ScanMarkup("<G>>").endsWithCommand);  // a stray '>' is not a command

  const char* kTroubled[] = {
      "<U}>", "x<{U>y<G>", "<B<U><G>", "a > b<G>", "{x}<G>", "<O (X %1) >text{x}<G>", "<G"};
  for (const char* text : kTroubled) {
    EXPECT_FALSE(bookc::ScanMarkup(text).problems.empty()) << text;
  }
  // A second '<' before the '>' starts the command over, so the B is lost and U becomes the first
  // element.
  const bookc::PageMarkup restarted = bookc::ScanMarkup("<B<U><G>");
  EXPECT_EQ(restarted.elements.front().text, "U");
}

TEST(AnalyzeParagraph, TargetsAndVariablesOfTheFixture) {
  std::vector<bookc::Diagnostic> diagnostics;
  bookc::BookSource book;
  ASSERT_TRUE(bookc::LoadBookSource(bookc_test::GoodBook(), &book, &diagnostics));

  const bookc::ParagraphAnalysis gate = bookc::AnalyzeParagraph(book, *book.Paragraph(15));
  std::vector<std::pair<int, bool>> targets;
  for (const bookc::Target& t : gate.targets) targets.push_back({t.paragraph, t.conditional});
  // Targets keep their order in the text and are not merged: 15 is listed twice. The flag is true
  // for a target that depends on a condition.
  const std::vector<std::pair<int, bool>> expected = {
      {15, false}, {16, true}, {17, true}, {15, false}};
  EXPECT_EQ(targets, expected);
  EXPECT_EQ(gate.setsVariables, (std::vector<int>{1, 2}));
  EXPECT_EQ(gate.testsVariables, (std::vector<int>{0, 1}));
  EXPECT_EQ(gate.recordsRestarts, (std::vector<int>{0}));
  EXPECT_TRUE(gate.hasChoices);
  // The first command stands one line below the position recorded for the paragraph, so
  // diagnostics can point at the command itself.
  EXPECT_EQ(gate.commands.front().line, book.Paragraph(15)->at.line + 1);

  // The restart page leads to the restart points' paragraphs; they are not choices.
  const bookc::ParagraphAnalysis restarts = bookc::AnalyzeParagraph(book, *book.Paragraph(3));
  ASSERT_EQ(restarts.targets.size(), 2u);
  EXPECT_EQ(restarts.targets[1].paragraph, 17);
  EXPECT_TRUE(restarts.targets[1].conditional);
  EXPECT_FALSE(restarts.hasChoices);
  // A page may have a way forward without offering choices, so the two flags have to be judged
  // apart.
  EXPECT_TRUE(restarts.hasWayForward);

  // A button inside a conditional block is a conditional target.
  const bookc::ParagraphAnalysis lantern = bookc::AnalyzeParagraph(book, *book.Paragraph(13));
  ASSERT_EQ(lantern.targets.size(), 1u);
  EXPECT_EQ(lantern.targets[0].paragraph, 6);
  EXPECT_TRUE(lantern.targets[0].conditional);
  EXPECT_EQ(lantern.readsVariables, (std::vector<int>{2}));
}

// Only one block of an O/o/E chain is shown, so a chain counts with its richest block.
TEST(AnalyzeParagraph, HotwordCountOfChains) {
  // The book stays empty, as counting the hotwords of this paragraph needs no other paragraph.
  bookc::BookSource book;
  bookc::ParagraphSource p;
  p.number = 1;
  p.state = bookc::ParagraphSource::State::Defined;
  p.text =
      "<M \"a\" 1><O (X %1) >{<M \"b\" 1><M \"c\" 1>}<o (X %2) >{<M \"d\" 1>}<E>{<M \"e\" 1>}"
      "<O (X %3) >{<M \"f\" 1>}<G>";
  // Button a counts 1, the chain counts its largest block, max(2, 1, 1) = 2, and the separate O
  // block with f adds 1, which makes 4. Counting every button would give 6.
  EXPECT_EQ(bookc::AnalyzeParagraph(book, p).hotwordCount, 4);
}

}  // namespace
