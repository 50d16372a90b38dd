// The page previewer over the fixture book: the real core builds pages loaded from sources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/bookc/check.h"
#include "tools/bookc/preview.h"

namespace bookc {
namespace {

const std::string kFixture = std::string(QM_TEST_DIR) + "/fixtures/engine";

// Loads the fixture book, builds one page and returns the printed output as lines. The options
// come by value, so setting bookDir leaves the caller's copy alone. Failures use EXPECT because
// the fatal ASSERT macros need a function returning void.
std::vector<std::string> Render(PreviewOptions options) {
  options.bookDir = kFixture;
  Preview preview(options);
  std::string error;
  EXPECT_TRUE(preview.Load(&error)) << error;
  preview.BuildPage();
  std::string out;
  PrintPage(preview, &out);
  if (options.hasChoose) {
    int paragraph = 0;
    int mode = 0;
    // The choice is made after the page is printed and before the changes are, so the page shows
    // the state before the choice and the changes include its effects.
    EXPECT_TRUE(preview.Choose(&paragraph, &mode));
    out += "goto " + std::to_string(paragraph) + " " + std::to_string(mode) + "\n";
  }
  preview.PrintChanges(&out);
  std::vector<std::string> lines;
  size_t start = 0;
  // Each newline closes a line, so "a\nb\n" gives "a" and "b". Text after the last newline would
  // be dropped.
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  return lines;
}

// Compares whole lines, not parts of them: one different field, width or space is a miss.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

TEST(RenderTest, TheFixtureBookPassesTheChecker) {
  BookSource source;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(LoadBookSource(kFixture, &source, &diagnostics));
  // Adds to the same list that loading filled, so the check below covers errors from both steps.
  CheckBook(source, &diagnostics);
  EXPECT_FALSE(HasErrors(diagnostics));
}

TEST(RenderTest, ItemsControlsAndTargetsOfAPage) {
  PreviewOptions options;
  options.paragraph = 2;
  const std::vector<std::string> lines = Render(options);
  ASSERT_FALSE(lines.empty());
  // The title must come first; the other lines may stand anywhere in the output.
  EXPECT_EQ(lines[0], R"({"type":"item","kind":12,"text":"The start"})");
  EXPECT_TRUE(Has(lines, R"({"type":"item","kind":13,"value":1828,"inline":0})"));
  EXPECT_TRUE(
      Has(lines, R"({"type":"item","kind":1,"text":"Welcome, Wren. You have 0 pennies."})"));
  EXPECT_TRUE(Has(
      lines,
      R"({"type":"control","control":"button","id":5000,"text":"To the gate","width":89,"height":20,"bold":0})"));
  EXPECT_TRUE(Has(
      lines,
      R"({"type":"control","control":"picture","id":5001,"text":"","width":80,"height":60,"bold":0})"));
}

TEST(RenderTest, PresetsChoicesAndChanges) {
  PreviewOptions options;
  options.paragraph = 3;
  // Presets the flag of variable 5, with which the page text speaks of the rusty key.
  options.flags = {5};
  options.hasChoose = true;
  options.choose = 5002;  // "Open it": sets the door to 2 and goes to paragraph 5
  const std::vector<std::string> lines = Render(options);
  EXPECT_TRUE(Has(lines, R"({"type":"item","kind":1,"text":"A gate. You have the rusty key."})"));
  EXPECT_TRUE(Has(lines, R"({"type":"sound","action":"play","name":"CORK"})"));
  // Paragraph first, then mode, as Render writes them.
  EXPECT_TRUE(Has(lines, "goto 5 0"));
  EXPECT_TRUE(Has(lines, R"({"type":"variable","number":6,"flag":0,"state":2})"));
}

TEST(RenderTest, TypedAnswersAndMarkup) {
  PreviewOptions options;
  options.paragraph = 5;
  options.hasChoose = true;
  options.choose = 4000;
  // The capital and the spaces around the word are deliberate: the answer must still be accepted
  // and lead to paragraph 7.
  options.answer = " Cherry ";
  EXPECT_TRUE(Has(Render(options), "goto 7 0"));

  // Fresh options, so the choice and the answer above do not carry over to the markup page.
  PreviewOptions markup;
  markup.hasMarkup = true;
  markup.markup = "<H>Given<J>text<s *1><U>";
  markup.paragraph = 13;
  const std::vector<std::string> lines = Render(markup);
  EXPECT_TRUE(Has(lines, R"({"type":"item","kind":12,"text":"Given"})"));
  // The page is paragraph 13, but the restart line says 12, because a restart point counts
  // paragraphs from zero.
  EXPECT_TRUE(Has(lines, R"({"type":"restart","number":1,"enabled":1,"paragraph":12})"));
}

TEST(RenderTest, RestartButtonsNeedTheirPointEnabled) {
  PreviewOptions options;
  options.paragraph = 8;
  options.restarts = {1};
  const std::vector<std::string> lines = Render(options);
  EXPECT_TRUE(Has(
      lines,
      R"({"type":"control","control":"button","id":5000,"text":"Back again","width":82,"height":20,"bold":0})"));
  EXPECT_TRUE(Has(lines, R"({"type":"item","kind":1,"text":"The Gate "})"));
}

// Numbers out of their range are refused, not wrapped around.
TEST(RenderTest, SeedOutOfRangeIsRefused) {
  // 4294967295 is the largest 32-bit unsigned value. One more would wrap to 0, itself an accepted
  // seed, so the wrap would go unnoticed. "12x" checks that digits followed by other text are
  // refused as a whole.
  for (const auto& [seed, accepted] :
       std::vector<std::pair<std::string, bool>>{{"0", true},
                                                 {"4294967295", true},
                                                 {"4294967296", false},
                                                 {"-1", false},
                                                 {"99999999999999999999", false},
                                                 {"12x", false}}) {
    std::vector<std::string> storage = {"render", kFixture, "--seed", seed};
    std::vector<char*> argv;
    // The loop takes references because argv keeps pointers into these strings. Copies would leave
    // the pointers dangling, and storage must stay unchanged until parse returns.
    for (std::string& a : storage) argv.push_back(a.data());
    PreviewOptions options;
    CLI::App command;
    // The parser writes into options through this pointer, so options has to outlive the parse
    // call. Each seed gets a new parser and new options.
    AddPreviewOptions(&command, &options);
    bool parsed = true;
    try {
      command.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError&) {
      parsed = false;
    }
    EXPECT_EQ(parsed, accepted) << seed;
  }
}

}  // namespace
}  // namespace bookc
