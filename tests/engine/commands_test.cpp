// Command letters, number parsing and condition expressions.
#include <string>

#include "shell/reader_internals.h"
#include "tests/support/engine_fixture.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

class CommandsTest : public EngineTest {};

TEST_F(CommandsTest, ParseNumberReadsSignsAnywhereAndWraps) {
  Make();
  struct Case {
    const char* text;
    int32_t value;
    int cursorAfter;
  };
  const Case cases[] = {{"x-12>", -12, 4}, {"x+7", 7, 3}, {"x1-2", -12, 4},
                        {"x", 0, 1},       {"x 5", 0, 1}, {"x12a", 12, 3}};
  for (const Case& c : cases) {
    std::strcpy(Inside(*reader).script.CommandBuffer, c.text);
    Inside(*reader).script.CommandCursor = 1;
    EXPECT_EQ(Inside(*reader).pageScript.ParseNumber(), c.value) << c.text;
    EXPECT_EQ(Inside(*reader).script.CommandCursor, c.cursorAfter) << c.text;
  }
  // A number far beyond 32 bits wraps instead of overflowing (the sanitizer run checks it).
  std::strcpy(Inside(*reader).script.CommandBuffer, "x99999999999999999999999");
  Inside(*reader).script.CommandCursor = 1;
  Inside(*reader).pageScript.ParseNumber();
  EXPECT_EQ(Inside(*reader).script.CommandCursor, 24);
}

TEST_F(CommandsTest, AssignmentsClampAndStoreAtBuildTime) {
  struct Case {
    const char* markup;
    int before5;
    int before6;
    int after5;
  };
  const Case cases[] = {
      {"<R %5 2>", 0, 0, 2},
      {"<R %5 9>", 0, 0, 2},
      {"<r %5 -1>", 0, 0, 0},
      {"<r %5 1>", 1, 0, 2},
      {"<r %5 -%6>", 2, 1, 1},
      {"<R %5 -%6>", 0, 1, 1},
      {"<R %5 %6>", 0, 2, 2},
      {"<r %5 %6>", 1, 1, 2},
      {"<R %5 2 \"Go\" 40>", 0, 0, 0},
      // A written value is kept to its low 16 bits before it is bounded: 65535 is -1.
      {"<R %5 65535>", 2, 0, 0},
      {"<r %5 65537>", 0, 0, 1},
  };
  for (const Case& c : cases) {
    Make();
    Inside(*reader).story.SetVariableValue(5, c.before5);
    Inside(*reader).story.SetVariableValue(6, c.before6);
    Build(c.markup);
    EXPECT_EQ(Inside(*reader).story.VariableValue(5), c.after5) << c.markup;
  }
  // A variable with more states, so that 4 - 1 stays inside it.
  testBook.Variable(7,
                    VariableSpec{"Seven", NamedStates, 6, 0, {"a", "b", "c", "d", "e", "f"}, {}});
  Make();
  Inside(*reader).story.SetVariableValue(7, 4);
  Inside(*reader).story.SetVariableValue(8, 1);
  Build("<r %7 -%8>");
  EXPECT_EQ(Inside(*reader).story.VariableValue(7), 3);
}

TEST_F(CommandsTest, RandomAssignmentStaysWithinTheCount) {
  Make();
  for (int i = 0; i < 50; ++i) {
    Build("<R %6 z>");
    EXPECT_GE(Inside(*reader).story.VariableValue(6), 0);
    EXPECT_LT(Inside(*reader).story.VariableValue(6), 6);
  }
}

TEST_F(CommandsTest, MarkersImmediateOrAsHotwords) {
  Make();
  Build("<N %54>");
  EXPECT_EQ(Inside(*reader).bookState.variables[54].flag, 1);
  Build("<Q %54>");
  EXPECT_EQ(Inside(*reader).bookState.variables[54].flag, 0);
  Build("<N %54 \"Take\" 80>");
  EXPECT_EQ(Inside(*reader).bookState.variables[54].flag, 0);
  ASSERT_EQ(Inside(*reader).script.hotwordCount, 1);
  EXPECT_EQ(Inside(*reader).script.HotwordTable[0].kind, 'N');
  EXPECT_EQ(Inside(*reader).script.HotwordTable[0].variable, 54);
  EXPECT_EQ(Inside(*reader).script.HotwordTable[0].target, 80);
  EXPECT_EQ(Inside(*reader).script.HotwordTable[0].controlId, kPageButtonIdBase);
  EXPECT_STREQ(Inside(*reader).controls.buttons[0].text, "Take");
}

TEST_F(CommandsTest, CounterBytesOverlayFlagAndState) {
  Make();
  Inside(*reader).story.SetVariableValue(37, 257);
  EXPECT_EQ(Inside(*reader).bookState.variables[37].flag, 1);
  EXPECT_EQ(Inside(*reader).bookState.variables[37].state, 1);
  Inside(*reader).story.SetVariableValue(37, 512);
  Build("<N %37>");
  EXPECT_EQ(Inside(*reader).story.VariableValue(37), 513);
  Inside(*reader).story.SetVariableValue(37, -2);
  EXPECT_EQ(Inside(*reader).story.VariableValue(37), -2);
  Inside(*reader).bookState.variables[6].state = 200;
  EXPECT_EQ(Inside(*reader).story.VariableValue(6), 200);
  Inside(*reader).story.ClearVariables();
  EXPECT_EQ(Inside(*reader).story.VariableValue(37), 0);
}

TEST_F(CommandsTest, FormattingPicturesAndShownValues) {
  Make();
  Inside(*reader).story.SetVariableValue(37, 7);
  Inside(*reader).story.SetVariableValue(39, 3);
  Inside(*reader).story.SetVariableValue(11, 1);
  const ScanCase cases[] = {
      {"<W 1>a<W 2>b<W 0><U>", "AC|T:a|AR|T:b|AL|U"},
      {"<V 12><v 12><P><T>", "Pic1712|Pic1712i|P|Tab"},
      {"x<l %37>y<l %39><l %11><U>", "T:x 7ys3|Pic1703i|U"},
      {"<W 3><W -1><U>", "U"},  // no such alignment
  };
  for (const ScanCase& c : cases) {
    Build(c.markup);
    EXPECT_EQ(Items(), c.items) << c.markup;
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(CommandsTest, NumbersOutOfTheTablesAreReportedAndIgnored) {
  Make();
  Inside(*reader).bookState.variables[6].state = 200;  // a state beyond its list of six
  Build("<V 500><l %999><N %-1><R %170 1><s *14><u *99 \"x\">{hidden}<A 40><l %6><U>");
  EXPECT_EQ(Items(), "U");
  const std::vector<std::string> expected = {
      "Picture 500 does not exist",      "Variable 999 does not exist",
      "Variable -1 does not exist",      "Variable 170 does not exist",
      "Restart point 14 does not exist", "Restart point 99 does not exist",
      "Sound 40 does not exist",
  };
  std::vector<std::string> messages = Messages();
  ASSERT_GE(messages.size(), expected.size());
  messages.resize(expected.size());
  EXPECT_EQ(messages, expected);
}

TEST_F(CommandsTest, NextPrevSoundsAndRestartRecording) {
  Make();
  Inside(*reader).nav.CurrentParagraph = 177;
  Build("<n 360><p  4><A 3><A  3><A3><s *0>");
  EXPECT_EQ(Inside(*reader).nav.NextTarget.mode, TargetKind::Paragraph);
  EXPECT_EQ(Inside(*reader).nav.NextTarget.value, 360);
  EXPECT_EQ(Inside(*reader).nav.PrevTarget.value, 0);  // a second space makes the number 0
  std::vector<std::string> sounds;
  for (const HeadlessOp& op : platform.ops) {
    if (op.type == HeadlessOp::PlaySound) sounds.push_back(op.text);
  }
  EXPECT_EQ(sounds, (std::vector<std::string>{"SOUND3", "SOUND0", "SOUND3"}));
  EXPECT_EQ(Inside(*reader).bookState.restartPoints[0].enabled, 1);
  EXPECT_EQ(Inside(*reader).bookState.restartPoints[0].paragraph, 176);
}

TEST_F(CommandsTest, RestartButtonOnlyWhenEnabled) {
  Make();
  Build("<u *3 \"Restart\">{<U>}after<G>");
  EXPECT_EQ(Items(), "T:after");
  EXPECT_EQ(Inside(*reader).script.hotwordCount, 0);
  Inside(*reader).bookState.restartPoints[3].enabled = 1;
  Build("<u *3 \"Restart\">{<U>}after<G>");
  EXPECT_EQ(Items(), "Btn0|T:Restart 3 |U|T:after");
  ASSERT_EQ(Inside(*reader).script.hotwordCount, 1);
  EXPECT_EQ(Inside(*reader).script.HotwordTable[0].kind, 'u');
  EXPECT_EQ(Inside(*reader).script.HotwordTable[0].variable, 3);
}

TEST_F(CommandsTest, HundredthHotwordIsDefinedThenEveryCommandReportsTheOverflow) {
  std::string markup;
  for (int i = 0; i < 101; ++i) markup += "<M \"b\" 2>";
  markup += "<U>";
  Build(markup);
  EXPECT_EQ(Inside(*reader).script.hotwordCount, kMaxHotwords);
  // The 100th definition and each of the two commands after it.
  EXPECT_EQ(Messages(), std::vector<std::string>(3, "Hotwords structure array overflow"));
  EXPECT_EQ(Inside(*reader).controls.buttonCount, kMaxButtons);
}

struct ConditionCase {
  const char* condition;
  bool expected;
};

TEST_F(CommandsTest, ConditionsFollowTheGrammarLeftToRight) {
  Make();
  Inside(*reader).story.SetVariableValue(12, 3);
  Inside(*reader).story.SetVariableValue(13, 3);
  Inside(*reader).story.SetVariableValue(14, 1);
  Inside(*reader).story.SetVariableValue(37, -2);
  Inside(*reader).bookState.variables[54].flag = 1;
  const ConditionCase cases[] = {
      {"(%12 = 3)", true},
      {"(%12 = 4)", false},
      {"(%37 x 5)", false},
      {"(%37 y 5)", true},
      {"(%12 = %13)", true},
      {"(%12 = %14)", false},
      {"!(%12 = 0)", true},
      {"(%12 = 3) | (%13 = 1) & (%14 = 2)", false},
      {"(%12 = 0) & (%13 = 3) & (%14 = 1)", false},
      {"(%12 = 3) & !((%13 = 1) | (%14 = 2))", true},
      {"!((%12 = 1) | (%13 = 1) | (%14 = 1))", false},
      {"((%12 = 3) & (%14 y 91)) | ((%12 = 4) & (%14 y 91))", true},
      {"(X %54)", true},
      {"(X %55)", false},
      {"(%14 = -1)", true},  // the minus is ignored
      {"", false},
      {"))((", false},
  };
  for (const ConditionCase& c : cases) {
    Build(std::string("<O ") + c.condition + " >{yes}<E>{no}<U>");
    EXPECT_EQ(Items(), c.expected ? "T:yes|U" : "T:no|U") << c.condition;
  }
}

TEST_F(CommandsTest, DecidedOperandsAreNotEvaluated) {
  Make();
  Inside(*reader).story.SetVariableValue(12, 1);
  // The skipped operand names a variable that does not exist: no message proves it was
  // passed over unread.
  Build("<O (%12 = 0) & (%999 = 1) >{a}<O (%12 = 1) | (%999 = 1) >{b}<U>");
  EXPECT_EQ(Items(), "T:b|U");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(CommandsTest, ElseIfChains) {
  for (int state : {1, 2, 3}) {
    Make();
    Inside(*reader).story.SetVariableValue(12, state);
    Build("<O (%12 = 1) >{A}<o (%12 = 2) >{B}<E>{C}<U>");
    EXPECT_EQ(Items(), std::string("T:") + "ABC"[state - 1] + "|U");
  }
}

TEST_F(CommandsTest, ConditionStacksNeverOverflow) {
  Build("<O " + std::string(30, '!') + "(%12 = 0) >{x}<U>");
  EXPECT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().front(), "Operators stack overflow");
  platform.ClearOps();
  std::string many = "<O (%1";
  for (int i = 2; i < 14; ++i) many += " = %" + std::to_string(i);
  Build(many + ") >{x}<U>");
  EXPECT_EQ(Messages().front(), "Operands stack overflow");
  platform.ClearOps();
  Build("<O (X) ) & | ! ) >{x}<U>");
  EXPECT_EQ(Messages().front(), "Can't remove an operand from an empty stack!");
}

}  // namespace
}  // namespace qm::test
