// Hotword definitions and their actions, the random generator and answer comparison.
#include <string>

#include "shell/reader_internals.h"
#include "tests/support/engine_fixture.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

// Defines hotwords through markup and activates them by control id, checking the paragraph reached
// and the variables changed. Most tests go through Choose, which builds the page, seeds the
// generator and resets the paragraph before activating, so a result depends on the markup, the
// typed text and the seed. FirstRoll recomputes the first roll apart from the reader, which lets
// the chance tests predict the branch for a seed. Targets in markup count from 0 and paragraphs
// from 1, so target 50 leads to paragraph 51.
class HotwordsTest : public EngineTest {
 protected:
  // The book is filled to its limit so that the targets used below exist and a jump is not refused
  // for a missing paragraph.
  HotwordsTest() { testBook.Paragraphs(kMaxParagraphs); }

  // The roll NextRandom gives first after SeedRandom(seed), reduced as the hotword does.
  static int FirstRoll(uint32_t seed, int sides) {
    // Unsigned arithmetic wraps, as the generator needs. For seed 0 the state is 2531011, whose
    // upper bits give 38, the first number expected below; with 20 sides the roll is 38 % 20 + 1 =
    // 19.
    const uint32_t state = seed * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fff) % sides + 1;
  }

  // Builds the page, then chooses control id with the generator seeded; returns the paragraph
  // the reader went to.
  int Choose(const std::string& markup, int16_t id, const char* typed = "", uint32_t seed = 0) {
    Build(markup);
    // Seeding comes after the build, so numbers drawn while building cannot shift the roll.
    Inside(*reader).pageScript.SeedRandom(seed);
    // A known start makes a refused jump visible: the result is then still 2.
    Inside(*reader).nav.CurrentParagraph = 2;
    Inside(*reader).pageScript.ActivateHotword(id, typed);
    return Inside(*reader).nav.CurrentParagraph;
  }
};

TEST_F(HotwordsTest, GeneratorSeededWithZero) {
  Make();
  Inside(*reader).pageScript.SeedRandom(0);
  EXPECT_EQ(Inside(*reader).pageScript.NextRandom(), 38);
  EXPECT_EQ(Inside(*reader).pageScript.NextRandom(), 7719);
  EXPECT_EQ(Inside(*reader).pageScript.NextRandom(), 21238);
}

TEST_F(HotwordsTest, GeneratorSeedsItselfFromTheTickCountOnce) {
  platform.tickCount = 6000;  // seed 100
  Reader r(testBook.book(), platform);
  // No seed has been given yet, so the first draw must take one from the tick count. Seeding with
  // 100 by hand then has to give the same first number.
  const int32_t first = Inside(r).pageScript.NextRandom();
  Inside(r).pageScript.SeedRandom(100);
  EXPECT_EQ(Inside(r).pageScript.NextRandom(), first);
}

TEST_F(HotwordsTest, LuckRollsAgainstItsThreshold) {
  Make();
  for (uint32_t seed = 0; seed < 60; ++seed) {
    const int roll = FirstRoll(seed, 20);
    // A roll up to and including the threshold takes the first target. Seed 0 rolls 19, above 8,
    // and goes to 61.
    EXPECT_EQ(Choose("<L \"Jump\" (8) 50 60>", kPageButtonIdBase, "", seed), roll <= 8 ? 51 : 61)
        << "roll " << roll;
  }
}

TEST_F(HotwordsTest, PercentageOutcomesUseRunningSums) {
  Make();
  Build("<d \"Try\" (30) 100 (30) 200 (30) 300 400>");
  // This refers to the live table, which the builds in the loop below fill again, so the
  // thresholds are checked before it.
  const Hotword& h = Inside(*reader).script.HotwordTable[0];
  EXPECT_EQ(h.value, 30);
  EXPECT_EQ(h.threshold2, 60);
  EXPECT_EQ(h.threshold3, 90);
  for (uint32_t seed = 0; seed < 80; ++seed) {
    const int roll = FirstRoll(seed, 100);
    // The stored sums 30, 60 and 90 split the rolls 1 to 100 into ranges, with 91 to 100 left for
    // the last target. Seed 0 rolls 39, which lies above 30 but not above 60, and goes to 201.
    const int expected = roll <= 30 ? 101 : roll <= 60 ? 201 : roll <= 90 ? 301 : 401;
    EXPECT_EQ(Choose("<d \"Try\" (30) 100 (30) 200 (30) 300 400>", kPageButtonIdBase, "", seed),
              expected);
    // The same letter with one percentage needs just two targets, and a roll above it takes the
    // second.
    const int single = roll <= 10 ? 225 : 226;
    EXPECT_EQ(Choose("<d \"Pull\" (10) 224 225>", kPageButtonIdBase, "", seed), single);
  }
}

TEST_F(HotwordsTest, TypedAnswersIgnoreSpacesAndLetterCase) {
  Make();
  const char* markup = "<S (red) 40 (blue) 41 42>";
  struct Case {
    const char* typed;
    int paragraph;
  };
  // Text that matches neither answer takes the last target, 42, and so paragraph 43. An empty or
  // blank entry does the same.
  const Case cases[] = {{"Red", 41}, {"RED", 41}, {" r e d ", 41}, {"Blue", 42},
                        {"", 43},    {"   ", 43}, {"green", 43},   {"redd", 43}};
  for (const Case& c : cases) {
    EXPECT_EQ(Choose(markup, kEditBoxIdBase, c.typed), c.paragraph) << c.typed;
  }
  // An accepted answer of spaces only is still never reached by a blank entry.
  EXPECT_EQ(Choose("<S ( ) 40 41>", kEditBoxIdBase, "  "), 42);
  // The box accepts as many characters as the longest answer.
  Build("<S (ab) 1 (abcde) 2 (abc) 3 4>");
  EXPECT_EQ(Inside(*reader).controls.editBoxes[0].maxChars, 5);
  // The width follows the longest answer, not the first or last: 2 * 5 * 7 + 2 = 72 for "abcde".
  EXPECT_EQ(Inside(*reader).controls.editBoxes[0].width, 2 * 5 * 7 + 2);
}

TEST_F(HotwordsTest, ActionsChangeVariablesThenGo) {
  Make();
  EXPECT_EQ(Choose("<N %54 \"Take\" 79>", kPageButtonIdBase), 80);
  EXPECT_EQ(Inside(*reader).bookState.variables[54].flag, 1);
  EXPECT_EQ(Choose("<Q %54 \"Drop\" 5>", kPageButtonIdBase), 6);
  EXPECT_EQ(Inside(*reader).bookState.variables[54].flag, 0);

  // A relative value is computed when the page is built and assigned as it was then.
  Inside(*reader).story.SetVariableValue(5, 1);
  // The build computes 1 + 1 = 2 and stores it in the hotword. Setting the variable to 0
  // afterwards must not matter: adding at the time of the click would give 1.
  Build("<r %5 1 \"Up\" 9>");
  Inside(*reader).story.SetVariableValue(5, 0);
  Inside(*reader).pageScript.ActivateHotword(kPageButtonIdBase, "");
  EXPECT_EQ(Inside(*reader).story.VariableValue(5), 2);
  EXPECT_EQ(Inside(*reader).nav.CurrentParagraph, 10);
}

TEST_F(HotwordsTest, ModesOfTheJumps) {
  Make();
  struct Case {
    const char* markup;
    bool storyAfter;
  };
  const Case cases[] = {{"<g \"Side\" 9>", false}, {"<m \"Story\" 9>", true}};
  for (const Case& c : cases) {
    // The mode starts as the opposite of the expected one, so the check passes only if the jump
    // itself changed it.
    Inside(*reader).nav.StoryMode = !c.storyAfter;
    EXPECT_EQ(Choose(c.markup, kPageButtonIdBase), 10);
    EXPECT_EQ(Inside(*reader).nav.StoryMode, c.storyAfter) << c.markup;
  }
}

TEST_F(HotwordsTest, VariableButtonsShowTheValueAtBuildTime) {
  Make();
  Inside(*reader).story.SetVariableValue(5, 2);
  Inside(*reader).story.SetVariableValue(11, 4);
  Inside(*reader).story.SetVariableValue(37, 12);
  Build("<M %5 3><M %11 3><M %37 3><M %40 3>");
  EXPECT_STREQ(Inside(*reader).controls.buttons[0].text, "s2");
  // State 4 shows the picture at the base plus 4 + 2, the same rule as for a shown value.
  EXPECT_EQ(Inside(*reader).controls.buttons[1].bitmap, kTestPictureBase + 6);
  EXPECT_STREQ(Inside(*reader).controls.buttons[2].text, " 12");
  EXPECT_EQ(Inside(*reader).controls.buttonCount, 3);  // a variable without names makes no button
  // The hotword still takes its place in the table, but with control id 0 because there is no
  // button to choose.
  EXPECT_EQ(Inside(*reader).script.HotwordTable[3].controlId, 0);
}

TEST_F(HotwordsTest, RestartButtonRestoresTheSnapshot) {
  Make();
  Inside(*reader).nav.CurrentParagraph = 11;
  Inside(*reader).bookState.variables[54].flag = 1;
  Build("<s *2>");
  EXPECT_EQ(Inside(*reader).bookState.restartPoints[2].paragraph, 10);
  // Both changes come after the snapshot and in opposite directions, so restoring has to set one
  // flag again and clear the other.
  Inside(*reader).bookState.variables[54].flag = 0;
  Inside(*reader).bookState.variables[55].flag = 1;
  Inside(*reader).nav.StoryMode = false;
  // Choose sets the paragraph to 2 first, so the 11 must come from the snapshot, which stored it
  // as 10.
  EXPECT_EQ(Choose("<u *2 \"Back\">{}", kPageButtonIdBase), 11);
  EXPECT_EQ(Inside(*reader).bookState.variables[54].flag, 1);
  EXPECT_EQ(Inside(*reader).bookState.variables[55].flag, 0);
  EXPECT_TRUE(Inside(*reader).nav.StoryMode);
  EXPECT_EQ(Inside(*reader).nav.ReturnParagraph, 11);
}

TEST_F(HotwordsTest, UnknownIdsAndBadTargetsDoNothing) {
  Make();
  EXPECT_EQ(Choose("<M \"Go\" 5>", kPageButtonIdBase + 1), 2);
  EXPECT_EQ(Choose("<M \"Go\" 5>", 0), 2);
  // Target 900 means paragraph 901, one the book does not have; the message gives the number
  // counted from 1.
  EXPECT_EQ(Choose("<M \"Go\" 900>", kPageButtonIdBase), 2);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Paragraph 901 does not exist"});
}

TEST_F(HotwordsTest, CompareAnswer) {
  EXPECT_EQ(PageScript::CompareAnswer("abc", "ABC"), 0);
  EXPECT_EQ(PageScript::CompareAnswer(" a b", "ab "), 0);
  EXPECT_NE(PageScript::CompareAnswer("abc", "abd"), 0);
  EXPECT_NE(PageScript::CompareAnswer("ab", "abc"), 0);
  EXPECT_NE(PageScript::CompareAnswer("1", "l"), 0);
  EXPECT_NE(PageScript::CompareAnswer("a", nullptr), 0);
  // An empty text equals one of spaces here, so comparing alone would let a blank entry match the
  // answer "( )". The expected 42 for that case above relies on blank entries being turned away
  // separately.
  EXPECT_EQ(PageScript::CompareAnswer("", "   "), 0);
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// Checks how edit box keys behave while the building flag is on. The full book makes targets 40
// and 41 valid, so staying on the same paragraph cannot come from a missing one.
class EditKeysTest : public EngineTest {
 protected:
  EditKeysTest() { testBook.Paragraphs(kMaxParagraphs); }
};

// Keys of an edit box are taken but do nothing while a build (and its message box) is on.
TEST_F(EditKeysTest, ReturnDuringABuildDoesNotNavigate) {
  Make();
  Build("<S (red) 40 41>");
  Inside(*reader).nav.CurrentParagraph = 2;
  // Build has already returned, so the flag is raised by hand to imitate a key arriving in the
  // middle of a build.
  Inside(*reader).shell.building = true;
  // True means the reader has taken the key. The letter below returns false, which leaves it to
  // the edit box.
  EXPECT_TRUE(reader->OnEditKey(kEditBoxIdBase, kVkReturn));
  EXPECT_TRUE(reader->OnEditKey(kEditBoxIdBase, kVkDown));
  EXPECT_FALSE(reader->OnEditKey(kEditBoxIdBase, 'A'));
  EXPECT_EQ(Inside(*reader).nav.CurrentParagraph, 2);
  EXPECT_FALSE(Inside(*reader).nav.ActionLatch);
}

}  // namespace
}  // namespace qm::test
