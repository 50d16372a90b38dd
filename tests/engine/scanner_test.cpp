// The page script's scanner: visible text, commands, blocks and the title.
#include <string>

#include "shell/reader_internals.h"
#include "tests/support/engine_fixture.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

class ScannerTest : public EngineTest {};

TEST_F(ScannerTest, TextCommandsAndBlocksBecomeItems) {
  const ScanCase cases[] = {
      {"", ""},
      {"no command at all", ""},  // text after the last command is not shown
      {"one <B>two<D> three<U>", "T:one |B|T:two|b|T:three|U"},
      {"one <B>two<D><a>three<U>", "T:one |B|T:two|b|T: three|U"},
      {"   leading <U>", "T:leading |U"},
      {"a  b <U>", "T:a  b |U"},   // spaces inside text are kept exactly
      {"<U}>x<U>", "T:x|U"},       // } abandons the command; its > is dropped
      {"x<{U>y", "T:x|U"},         // { inside a command is dropped
      {"<B<U>", "U"},              // < inside a command starts the capture afresh
      {"a}b{c>d<U>", "T:abcd|U"},  // stray braces and > never show
      {"<O (%4 = 1) >{Yes. }<E>{No. }<U>", "T:No. |U"},
      {"<O (%4 = 0) >{Yes. }<E>{No. }<U>", "T:Yes. |U"},
      {"<O (%4 = 1) >{<N %5>hidden }shown <U>", "T:shown |U"},
      {"<O (%4 = 1) >3{ab}c}d<U>", "T:d|U"},  // skip count jumps over a brace
      {"<O (%4 = 1) >99{ab", ""},             // a skip past the end ends the scan
      {"<E>{hidden}<o (%4 = 0) >{also hidden}<U>", "U"},
      {"<F><G><I><K><X><U>", "U"},
      // A word that ends its block: a command right after it flushes it; anything else
      // joins it, and at the very end of the text it is never shown.
      {"{Yes. }<U>", "T:Yes. |U"},
      {"{Yes}, no<U>", "T:Yes, no|U"},
      {"<O (%4 = 0) >{Yes}", ""},
      {"<O (%4 = 0) >{Yes}<", "T:Yes"},  // the last character: a command begun
      {"<O (%4 = 0) >{Yes}<H>Title<J>", "T:Yes|H:Title"},
  };
  for (const ScanCase& c : cases) {
    Build(c.markup);
    EXPECT_EQ(Items(), c.items) << "markup: " << c.markup;
  }
  EXPECT_TRUE(Messages().empty());
}

// Runs of text and of commands are searched several characters at a time: a character with a
// meaning of its own must be found wherever it falls in a run, and DEL (which the search first
// mistakes for one) stays plain text.
TEST_F(ScannerTest, SpecialCharactersEndRunsAtEveryPosition) {
  // Text after the last command is not shown: the tail only gives every search room for its
  // widest steps.
  const std::string tail(40, 'z');
  auto Build = [this, &tail](const std::string& markup) { EngineTest::Build(markup + tail); };
  for (size_t at = 0; at < 40; ++at) {
    const std::string before(at, 'a');
    const std::string word = at == 0 ? "" : "T:" + before;
    Build(before + ">b<U>");  // > is dropped
    EXPECT_EQ(Items(), "T:" + before + "b|U") << at;
    Build(before + "{b<U>");  // { is dropped
    EXPECT_EQ(Items(), "T:" + before + "b|U") << at;
    Build(before + "}  b<U>");  // } ends the word; the spaces after it are dropped
    EXPECT_EQ(Items(), "T:" + before + "b|U") << at;
    Build(before + "<B>b<U>");
    EXPECT_EQ(Items(), (at == 0 ? "" : word + "|") + "B|T:b|U") << at;
    Build("<" + before + "}U>b<U>");  // } abandons the command: U is text, > dropped
    EXPECT_EQ(Items(), "T:Ub|U") << at;
    Build("<M \"" + before + "\" 7>b<U>");  // the whole command reaches its parser
    EXPECT_EQ(Items(), "Btn0|T:b|U") << at;
    EXPECT_EQ(Inside(*reader).script.HotwordTable[0].target, 7) << at;
    Build("<O (%4 = 1) >{" + before + "<B>{" + before + "}b<U>");  // a passed-over block
    EXPECT_EQ(Items(), "T:b|U") << at;
    const std::string del = before + "\x7f" + before + "\x7f\x7f";
    Build(del + "<U>");
    EXPECT_EQ(Items(), "T:" + del + "|U") << at;
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ScannerTest, FalseBlockSkipsItsCommands) {
  Make();
  Build("<O (%4 = 1) >{<N %5><R %6 3><M \"Go\" 5><s *2>}<U>");
  EXPECT_EQ(Inside(*reader).bookState.variables[5].flag, 0);
  EXPECT_EQ(Inside(*reader).story.VariableValue(6), 0);
  EXPECT_EQ(Inside(*reader).script.hotwordCount, 0);
  EXPECT_EQ(Inside(*reader).bookState.restartPoints[2].enabled, 0);
}

TEST_F(ScannerTest, LongTextIsHandedOverInPiecesThatJoin) {
  std::string noSpaceAfter150(160, 'a');
  noSpaceAfter150[10] = ' ';
  std::string spaceAfter150(160, 'b');
  spaceAfter150[155] = ' ';
  for (const std::string& text : {noSpaceAfter150, spaceAfter150}) {
    Build(text + "<U>");
    EXPECT_EQ(Items(), "T:" + text + "|U");
  }
  // Without a command, only what a space beyond the 150th character flushed is shown.
  Build(spaceAfter150);
  EXPECT_EQ(Items(), "T:" + spaceAfter150.substr(0, 156));
}

TEST_F(ScannerTest, TitleCollectsTextShownBlocksAndCommands) {
  Make();
  Inside(*reader).story.SetVariableValue(2, 1);
  Inside(*reader).story.SetVariableValue(39, 2);
  Build("<H>Room <O (%2 = 1) >{two}<E>{one}<J><F>text<G>");
  EXPECT_EQ(Items(), "H:Room two|T:text");
  Build("<H>Day <l %39><a><l %37><J>");
  EXPECT_EQ(Items(), "H:Day s2  0");
  Build("<H>Day <l %11><J>");
  EXPECT_EQ(Items(), "H:Day ");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Images not allowed in title"});
}

TEST_F(ScannerTest, TitleModeLastsAcrossPages) {
  Build("<H>Unclosed title ");
  EXPECT_EQ(Items(), "");
  EXPECT_TRUE(Inside(*reader).script.TitleMode);
  Build("goes on<J>text<U>");
  EXPECT_EQ(Items(), "H:goes on|T:text|U");
}

TEST_F(ScannerTest, FullBuffersDropCharactersAndReportOnce) {
  Build("<H>" + std::string(400, 'w') + "<J>");
  EXPECT_EQ(Items(), "H:" + std::string(kWordBufferSize - 1, 'w'));
  EXPECT_EQ(Messages(), std::vector<std::string>{"300 is Too many letters in word"});

  // A word ending its block before a command: 299 letters fit, the 300th is dropped.
  for (const int letters : {kWordBufferSize - 1, kWordBufferSize}) {
    platform.ClearOps();
    Build("{" + std::string(static_cast<size_t>(letters), 'w') + "}<U>");
    EXPECT_EQ(Items(), "T:" + std::string(kWordBufferSize - 1, 'w') + "|U") << letters;
    EXPECT_EQ(Messages().size(), letters < kWordBufferSize ? 0u : 1u) << letters;
  }

  platform.ClearOps();
  Build("<U" + std::string(500, 'x') + "><B>");
  EXPECT_EQ(Items(), "U|B");
  EXPECT_EQ(Messages(), std::vector<std::string>{"400 is Too many letters in command"});
}

}  // namespace
}  // namespace qm::test
