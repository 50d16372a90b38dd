// Command letters, number parsing and condition expressions.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "shell/reader_internals.h"
#include "tests/support/engine_fixture.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

// Builds small pages of markup, or fills the command buffer directly, and checks what the script
// code leaves behind: variables, the hotword table, recorded output items and reported messages. A
// test usually calls Make, sets variables through Inside, calls Build with the markup, then reads
// Items, Messages or the internal state. The condition tests work on two levels: some look at
// which block of a page is shown, while the long comparison runs two evaluators on the same text
// and requires equal outcomes, down to what stays on the operand stack.
class CommandsTest : public EngineTest {};

// ParseNumber starts at CommandCursor, collects digits and leaves the cursor on the first
// character it cannot use. A minus counts wherever it stands: "x1-2" gives the digits 12 and a
// negative sign, so -12. A space stops it at once, so "x 5" gives 0 with the cursor still at 1.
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
    // Index 0 holds the command letter, so parsing starts just after it.
    Inside(*reader).script.CommandCursor = 1;
    EXPECT_EQ(Inside(*reader).pageScript.ParseNumber(), c.value) << c.text;
    EXPECT_EQ(Inside(*reader).script.CommandCursor, c.cursorAfter) << c.text;
  }
  // A number far beyond 32 bits wraps instead of overflowing (the sanitizer run checks it).
  std::strcpy(Inside(*reader).script.CommandBuffer, "x99999999999999999999999");
  Inside(*reader).script.CommandCursor = 1;
  Inside(*reader).pageScript.ParseNumber();
  // The cursor must pass the whole run of digits even though the value no longer fits: 1 for the
  // letter plus 23 digits is 24.
  EXPECT_EQ(Inside(*reader).script.CommandCursor, 24);
}

// Capital R sets the variable and small r adds to it, and the result is bounded to the states the
// variable has, here 0 to 2 for %5. A minus before a variable subtracts with r (2 - 1 = 1) but has
// no effect with R, where -%6 stores 1. With a label and a target the command becomes a hotword,
// so the build leaves %5 at 0.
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
  // The step down is 4 - 1 = 3. On %5 the starting value 4 would lie outside the states, which is
  // why a variable with six is used here.
  EXPECT_EQ(Inside(*reader).story.VariableValue(7), 3);
}

TEST_F(CommandsTest, RandomAssignmentStaysWithinTheCount) {
  Make();
  // The letter z in place of a number asks for a random state. Variable 6 has six states, so a
  // result must lie in 0 to 5; fifty builds give a value outside that range many chances to
  // appear.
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
  // With a label and a target the same command changes nothing during the build. It is stored in
  // the hotword table, and the flag stays 0 until the button is chosen.
  Build("<N %54 \"Take\" 80>");
  EXPECT_EQ(Inside(*reader).bookState.variables[54].flag, 0);
  ASSERT_EQ(Inside(*reader).script.hotwordCount, 1);
  EXPECT_EQ(Inside(*reader).script.HotwordTable[0].kind, 'N');
  EXPECT_EQ(Inside(*reader).script.HotwordTable[0].variable, 54);
  // The target is stored as written, counting paragraphs from 0; choosing it leads to paragraph
  // 81.
  EXPECT_EQ(Inside(*reader).script.HotwordTable[0].target, 80);
  EXPECT_EQ(Inside(*reader).script.HotwordTable[0].controlId, kPageButtonIdBase);
  EXPECT_STREQ(Inside(*reader).controls.buttons[0].text, "Take");
}

// A counter such as %37 is one signed 16-bit value laid over the flag and state bytes, with the
// flag as the low byte. So 257, which is 1 * 256 + 1, reads back as flag 1 and state 1.
TEST_F(CommandsTest, CounterBytesOverlayFlagAndState) {
  Make();
  Inside(*reader).story.SetVariableValue(37, 257);
  EXPECT_EQ(Inside(*reader).bookState.variables[37].flag, 1);
  EXPECT_EQ(Inside(*reader).bookState.variables[37].state, 1);
  Inside(*reader).story.SetVariableValue(37, 512);
  // Setting the marker writes just the low byte: 512 is state 2 and flag 0, and with flag 1 it
  // becomes 2 * 256 + 1 = 513.
  Build("<N %37>");
  EXPECT_EQ(Inside(*reader).story.VariableValue(37), 513);
  Inside(*reader).story.SetVariableValue(37, -2);
  EXPECT_EQ(Inside(*reader).story.VariableValue(37), -2);
  // Writing the state byte directly goes around the bounding that assignments do, and reading
  // gives 200 back unchanged. Later tests use this to plant a state outside a variable's list.
  Inside(*reader).bookState.variables[6].state = 200;
  EXPECT_EQ(Inside(*reader).story.VariableValue(6), 200);
  Inside(*reader).story.ClearVariables();
  EXPECT_EQ(Inside(*reader).story.VariableValue(37), 0);
}

// A shown value takes the form its variable calls for: %37 is written as a number with a leading
// space, %39 as the name of its state, and %11 as a picture. Text values join the text around
// them, so "x", " 7", "y" and "s3" come out as one item. For %11 the picture number is the base
// plus the state plus 2, so state 1 shows 1703.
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
  // None of the bad commands leaves an item, and the block after the bad restart point is skipped
  // with it. The closing <U> still comes out, so the build goes on after every report.
  EXPECT_EQ(Items(), "U");
  const std::vector<std::string> expected = {
      "Picture 500 does not exist",      "Variable 999 does not exist",
      "Variable -1 does not exist",      "Variable 170 does not exist",
      "Restart point 14 does not exist", "Restart point 99 does not exist",
      "Sound 40 does not exist",
  };
  std::vector<std::string> messages = Messages();
  // The first seven messages are compared, in the order of their commands. Messages raised after
  // these, such as by the state 200 shown through <l %6>, may follow and are not pinned down.
  ASSERT_GE(messages.size(), expected.size());
  messages.resize(expected.size());
  EXPECT_EQ(messages, expected);
}

TEST_F(CommandsTest, NextPrevSoundsAndRestartRecording) {
  Make();
  // The current paragraph counts from 1 but a restart point stores it from 0, so <s *0> below must
  // record 176.
  Inside(*reader).nav.CurrentParagraph = 177;
  Build("<n 360><p  4><A 3><A  3><A3><s *0>");
  EXPECT_EQ(Inside(*reader).nav.NextTarget.mode, TargetKind::Paragraph);
  EXPECT_EQ(Inside(*reader).nav.NextTarget.value, 360);
  EXPECT_EQ(Inside(*reader).nav.PrevTarget.value, 0);  // a second space makes the number 0
  std::vector<std::string> sounds;
  for (const HeadlessOp& op : platform.ops) {
    if (op.type == HeadlessOp::PlaySound) sounds.push_back(op.text);
  }
  // One space before the number is optional, so <A 3> and <A3> both play sound 3. With two spaces
  // the parser stops on the second and returns 0, which is itself a valid sound.
  EXPECT_EQ(sounds, (std::vector<std::string>{"SOUND3", "SOUND0", "SOUND3"}));
  EXPECT_EQ(Inside(*reader).bookState.restartPoints[0].enabled, 1);
  EXPECT_EQ(Inside(*reader).bookState.restartPoints[0].paragraph, 176);
}

TEST_F(CommandsTest, RestartButtonOnlyWhenEnabled) {
  Make();
  Build("<u *3 \"Restart\">{<U>}after<G>");
  // While the point is not enabled, the button and its whole block disappear, including the <U>
  // inside the braces, and no hotword is defined.
  EXPECT_EQ(Items(), "T:after");
  EXPECT_EQ(Inside(*reader).script.hotwordCount, 0);
  // Setting the flag by hand stands for an earlier <s *3>. The same markup then yields the button
  // and the contents of its block.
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
  // The closing <U> defines no hotword, so its message shows that a full table is reported by
  // other commands as well.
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
  // The operators & and | have equal rank and are applied from left to right. In "(%12 = 3) | (%13
  // = 1) & (%14 = 2)" the first two terms give true, and true & false is false; if & bound more
  // tightly the result would be true. X tests a variable's flag instead of its value. Empty or
  // unbalanced text counts as false.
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
    // Both branches produce text, so a wrong result shows as the other word, and <U> after them
    // shows that the build went on past the skipped block.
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
  // State 1 also satisfies the first test alone, so both <o> and <E> must stay silent after a
  // branch was taken; state 3 fails both tests and reaches <E>.
  for (int state : {1, 2, 3}) {
    Make();
    Inside(*reader).story.SetVariableValue(12, state);
    Build("<O (%12 = 1) >{A}<o (%12 = 2) >{B}<E>{C}<U>");
    EXPECT_EQ(Items(), std::string("T:") + "ABC"[state - 1] + "|U");
  }
}

// What one evaluation of a condition text gives: its result, where the cursor ends, the
// messages it raised, and the bottom of the operand stack, which a later malformed condition
// can read even when the stack is empty.
struct ConditionOutcome {
  bool result;
  int cursor;
  std::vector<std::string> messages;
  int16_t bottomValue;
  int32_t bottomKind;
  int operands;
  // The defaulted comparison covers every field, so a field added here joins the agreement check
  // by itself.
  bool operator==(const ConditionOutcome&) const = default;
};

// The quick reading of the usual form must agree with the general evaluation on every text:
// the usual forms, their near misses (which must go the general way) and random noise, each
// alone and before and after others.
TEST_F(CommandsTest, QuickConditionsAgreeWithTheGeneralEvaluation) {
  Make();
  Inside(*reader).story.SetVariableValue(12, 3);
  Inside(*reader).story.SetVariableValue(13, 3);
  Inside(*reader).story.SetVariableValue(37, -2);
  Inside(*reader).bookState.variables[54].flag = 1;
  // This flag is neither 0 nor 1, so (X %12) would reveal one evaluator testing for nonzero and
  // the other for exactly 1.
  Inside(*reader).bookState.variables[12].flag = 255;
  // The bottom entry gets a known value because a malformed condition may read it while the stack
  // is empty.
  Inside(*reader).script.OperandStack[0] = OperandEntry{7, VariableRef};
  // This is a copy, not a reference, so it keeps the starting state while the evaluations change
  // the live one.
  const ScriptState start = Inside(*reader).script;
  auto evaluate = [&](const std::string& condition, bool full) {
    ScriptState& s = Inside(*reader).script;
    // Longer text is cut so that the terminator still fits in the buffer.
    const size_t length = std::min(condition.size(), size_t{kCommandBufferSize - 1});
    std::memcpy(s.CommandBuffer, condition.data(), length);
    s.CommandBuffer[length] = '\0';
    // Without this, messages of earlier evaluations would be counted in this outcome.
    platform.ClearOps();
    PageScript& script = Inside(*reader).pageScript;
    const bool result = full ? script.EvaluateConditionInFull() : script.EvaluateCondition();
    return ConditionOutcome{
        result,        s.CommandCursor, Messages(), s.OperandStack[0].value, s.OperandStack[0].kind,
        s.operandCount};
  };
  auto run = [&](const std::vector<std::string>& conditions, bool full) {
    // The state is put back once per list, not before each condition. Both evaluators therefore
    // start alike, while what one condition leaves on the stacks is still there for the next one
    // in the list.
    Inside(*reader).script = start;
    std::vector<ConditionOutcome> outcomes;
    for (const std::string& condition : conditions) outcomes.push_back(evaluate(condition, full));
    return outcomes;
  };
  auto expectAgreement = [&](const std::vector<std::string>& conditions) {
    std::string shown;
    for (const std::string& condition : conditions) shown += "[" + condition + "] ";
    EXPECT_EQ(run(conditions, false), run(conditions, true)) << shown;
  };

  // These texts have the form they take in the command buffer, with the letter but no angle
  // brackets. Two of them exercise the 16-bit limit of operand values: 65539 - 65536 is 3, the
  // value of %12, and 70000 - 65536 is 4464.
  const char* const written[] = {
      "O (%12 = 3) ",
      "O(%12 = 3)",
      "o (%37 x 5) ",
      "O (%37 y 5)",
      "O (%12 = %13) ",
      "O (X %54) ",
      "O (X %12)",
      "O (X%54)",
      "O (%12 = 3) & (X %12) ",
      "O !(X %12) | (X %12)",
      "O !(X %55) & (%12 = 3) ",
      "O !(%12 = 0)",
      "O (%12 = 3) | (%13 = 1) & (%14 = 2) ",
      "O (%12 = 0) & (%999 = 1) ",
      "O (%12 = 3) | (%999 = 1) ",
      "O (%999 = 1) ",
      "O (%12 = %999) ",
      "O (%998 = %999) ",
      "O (X %999) ",
      "O (%70000 = 4464) ",
      "O (%12 = 65539) ",
      "O (%12 = 3)& (%13 = 3)",
      "O (%12=3)",
      // Near misses: a second space, a missing number, a sign, nesting, a bare variable,
      // something after the last term, an operator with nothing after it.
      "O  (%12 = 3) ",
      "O (%12  = 3) ",
      "O (%12 = ) ",
      "O (% 12 = 3) ",
      "O (%12 = -3) ",
      "O ((%12 = 3)) ",
      "O (%12) ",
      "O (%12 = 3) 4",
      "O (%12 = 3) &",
      "O (%12 = 3) & ",
      "O (%12 = 3 4) ",
      "O (%1 2 = 3) ",
      "O !!(%12 = 3) ",
      "O ! (%12 = 3) ",
      "O (X %54 ) ",
      "O (X) ",
      "O ",
      "O",
      "O )",
      "O (%12 = 3) (%13 = 3) ",
      "O (%1 = 0) & (%1 = 0) & (%1 = 0) & (%1 = 0) & (%1 = 0) & (%1 = 0) & (%1 = 0) ",
      "O (%1 = 0) & (%1 = 0) & (%1 = 0) & (%1 = 0) & (%1 = 0) & (%1 = 0) & (%1 = 0) & (%1 = 0) "
      "& (%1 = 0) ",
  };
  for (const char* condition : written) {
    expectAgreement({condition});
    // Malformed conditions after it that read the stack's bottom entry.
    expectAgreement({condition, "O ) & (%12 = 3) "});
    expectAgreement({condition, "O &"});
  }

  // A number that runs to the very end of a full buffer.
  expectAgreement({"O (%12 = " + std::string(kCommandBufferSize, '3')});
  // Here the first term is true and settles the |, so the overlong number lies in an operand that
  // is being passed over.
  expectAgreement({"O (%12 = 3) | (X %" + std::string(kCommandBufferSize, '5')});

  // Terms of the usual form joined at random, and texts of the condition alphabet at random.
  std::mt19937 random(7);
  // An option listed more than once is drawn more often: "" twice among four makes half the terms
  // free of a "!". The returned pointer refers to a string literal and so outlives the list.
  auto pick = [&random](std::initializer_list<const char*> options) {
    return std::data(options)[random() % options.size()];
  };
  for (int round = 0; round < 3000; ++round) {
    std::string condition = pick({"O ", "o ", "O", "O  "});
    const int terms = 1 + static_cast<int>(random() % 4);
    for (int t = 0; t < terms; ++t) {
      if (t > 0) condition += pick({" & ", " | ", "&", " &", "| ", "  & ", " ^ "});
      condition += pick({"", "", "!", "! "});
      condition += std::string("(") + pick({"", "", "X ", "X", "X  "}) + "%" +
                   pick({"12", "13", "37", "54", "55", "999", "", "1 2"});
      condition += std::string(pick({" = ", " x ", " y ", "=", "  = ", " =  ", "", ""})) +
                   pick({"3", "%13", "-2", "", "65535", "% 3", "0"});
      condition += pick({")", ")", ")", "", " )", "))"});
    }
    condition += pick({" ", "", "  ", " 1", ")"});

    std::string noise = "O ";
    const char alphabet[] = "()%X!&|=xy0123456789 -";
    const int length = static_cast<int>(random() % 40);
    // The size of the array includes its terminator; subtracting 1 keeps a zero character from
    // ending the text early.
    for (int i = 0; i < length; ++i) noise += alphabet[random() % (sizeof alphabet - 1)];
    // The condition is evaluated before and after the noise, so the second time it starts from
    // whatever the noise left on the stacks.
    expectAgreement({condition, noise, condition});
  }
}

TEST_F(CommandsTest, ConditionStacksNeverOverflow) {
  // Thirty pending "!" have no operand to act on yet, so they pile up on the operator stack until
  // it is full.
  Build("<O " + std::string(30, '!') + "(%12 = 0) >{x}<U>");
  EXPECT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().front(), "Operators stack overflow");
  platform.ClearOps();
  std::string many = "<O (%1";
  // This chains thirteen operands, %1 to %13, inside a single pair of parentheses to fill the
  // other stack.
  for (int i = 2; i < 14; ++i) many += " = %" + std::to_string(i);
  Build(many + ") >{x}<U>");
  EXPECT_EQ(Messages().front(), "Operands stack overflow");
  platform.ClearOps();
  Build("<O (X) ) & | ! ) >{x}<U>");
  // The closing parentheses and operators ask for operands that were never pushed. Just the first
  // message is checked; the rest of the malformed text may raise more.
  EXPECT_EQ(Messages().front(), "Can't remove an operand from an empty stack!");
}

}  // namespace
}  // namespace qm::test
