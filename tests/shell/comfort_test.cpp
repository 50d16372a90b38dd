// The reader's keys (digits, the toolbar's keys, the step back) and the step history's
// bounds, over the story fixture book.
#include <string>

#include "shell/reader_internals.h"
#include "shell_test.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

constexpr int16_t kGate = 2;   // North, South, Take the lamp, Corridor; Next to 20
constexpr int16_t kNorth = 9;  // one button; Prev to 2
constexpr int16_t kSouth = 10;
constexpr int16_t kCorridorFirst = 20;
constexpr int16_t kCorridorEnd = 31;
constexpr int kLampVariable = 1;

int Digit(int n) { return kVkDigit0 + n; }

TEST(ComfortTest, KeysOfTheMainWindow) {
  struct Case {
    const char* name;
    int key;
    uint32_t modifiers;
    int16_t paragraph;  // where the reader is afterwards
    bool storyMode;
    const char* firstLine;  // of the page shown afterwards
  };
  const Case cases[] = {
      {"1 chooses the first button", Digit(1), 0, kNorth, true, "North"},
      {"3 the third", Digit(3), 0, kSouth, true, "South"},
      {"keypad 2 the second", kVkNumpad0 + 2, 0, kSouth, true, "South"},
      {"Shift does not change a digit", Digit(2), kModShift, kSouth, true, "South"},
      {"5: there is no fifth button", Digit(5), 0, kGate, true, "The Gate"},
      {"0 chooses nothing", Digit(0), 0, kGate, true, "The Gate"},
      {"Ctrl+1 is no choice", Digit(1), kModControl, kGate, true, "The Gate"},
      {"Alt+Down is Next", kVkDown, kModAlt, kCorridorFirst, true, "Corridor 1"},
      {"Alt+Up is Prev: none here", kVkUp, kModAlt, kGate, true, "The Gate"},
      {"Ctrl+I is Information", 'I', kModControl, kInformationParagraph, false, "Information"},
      {"F1 is the help page", kVkF1, 0, kGate, false, "The buttons below"},
      {"Alt+Left is Return: inert in the story", kVkLeft, kModAlt, kGate, true, "The Gate"},
      {"Backspace with no step taken", kVkBack, 0, kGate, true, "The Gate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(FixtureBook("story"));
    OpenFirstStoryPage(s);
    s.Key(c.key, c.modifiers);
    EXPECT_EQ(Inside(s.reader()).nav.CurrentParagraph, c.paragraph);
    EXPECT_EQ(Inside(s.reader()).nav.StoryMode, c.storyMode);
    EXPECT_EQ(FirstLine(s).rfind(c.firstLine, 0), 0u) << FirstLine(s);
    EXPECT_TRUE(s.Messages().empty());
  }
}

TEST(ComfortTest, KeysOnSidePagesAndFromAnEditBox) {
  Session s(FixtureBook("story"));
  OpenFirstStoryPage(s);
  // Alt+Left is Return on a side page; Alt+Up is Prev where a page sets one.
  s.Key('I', kModControl);
  s.Key(kVkLeft, kModAlt);
  EXPECT_EQ(Inside(s.reader()).nav.CurrentParagraph, kGate);
  EXPECT_TRUE(Inside(s.reader()).nav.StoryMode);
  s.Key(Digit(1));
  s.Key(kVkUp, kModAlt);
  EXPECT_EQ(Inside(s.reader()).nav.CurrentParagraph, kGate);
  s.Key(Digit(2));
  ASSERT_EQ(Inside(s.reader()).nav.CurrentParagraph, kSouth);
  const int box = kEditBoxIdBase;
  Reader& reader = s.reader();
  // From the answer box: Backspace edits, Ctrl+Z in a box with text is the box's own undo,
  // Ctrl+Z in an empty box and the toolbar's keys act.
  EXPECT_FALSE(reader.OnEditKey(box, kVkBack, 0));
  s.platform().Control(Inside(reader).controls.editHandles[0])->text = "re";
  EXPECT_FALSE(reader.OnEditKey(box, 'Z', kModControl));
  EXPECT_EQ(Inside(reader).nav.CurrentParagraph, kSouth);
  s.platform().Control(Inside(reader).controls.editHandles[0])->text = "";
  EXPECT_TRUE(reader.OnEditKey(box, 'Z', kModControl));
  EXPECT_EQ(Inside(reader).nav.CurrentParagraph, kGate);
  s.Key(Digit(2));
  EXPECT_FALSE(reader.OnEditKey(box, Digit(1), 0));  // a digit is typed into the box
  EXPECT_TRUE(reader.OnEditKey(box, kVkF1, 0));
  EXPECT_FALSE(Inside(reader).nav.StoryMode);
}

TEST(ComfortTest, StepsBackUpToTheLastHundredChoicesAndNotPastTheBeginning) {
  Session s(FixtureBook("story"));
  OpenFirstStoryPage(s);
  // Twelve choices down the corridor and back to the gate, ten times over: 130 choices.
  for (int round = 0; round < 10; ++round) {
    s.Key(Digit(4));
    for (int16_t p = kCorridorFirst; p < kCorridorEnd; ++p) s.Key(Digit(1));
    ASSERT_EQ(Inside(s.reader()).nav.CurrentParagraph, kCorridorEnd);
    s.Key(Digit(1));
    ASSERT_EQ(Inside(s.reader()).nav.CurrentParagraph, kGate);
  }
  EXPECT_EQ(s.reader().stepsBack(), kMaxSteps);
  for (int step = 0; step < kMaxSteps; ++step) ASSERT_TRUE(s.reader().StepBack()) << step;
  EXPECT_FALSE(s.reader().StepBack());
  // 130 - 100: the reader is where the 31st choice was made, in the third walk's corridor.
  EXPECT_EQ(Inside(s.reader()).nav.CurrentParagraph, kCorridorFirst + 3);

  // Side pages are no steps; Start at the Beginning forgets them all.
  s.Key(Digit(1));
  s.Command(command::kInformation);
  s.Command(command::kReturn);
  EXPECT_EQ(s.reader().stepsBack(), 1);
  s.AnswerYesNo(true);
  s.Command(command::kBeginning);
  EXPECT_EQ(s.reader().stepsBack(), 0);
  s.Key(kVkBack);
  EXPECT_EQ(Inside(s.reader()).nav.CurrentParagraph, kGate);
}

TEST(ComfortTest, AStepBackRestoresTheFlagsAndTheRestartPoints) {
  Session s(FixtureBook("story"));
  OpenFirstStoryPage(s);
  s.Key(Digit(3));  // Take the lamp
  ASSERT_EQ(Inside(s.reader()).bookState.variables[kLampVariable].flag, 1);
  s.Key(kVkBack);
  EXPECT_EQ(Inside(s.reader()).nav.CurrentParagraph, kGate);
  EXPECT_EQ(Inside(s.reader()).bookState.variables[kLampVariable].flag, 0);
  EXPECT_EQ(Inside(s.reader()).bookState.restartPoints[0].enabled, 1);  // the gate records it again
}

}  // namespace
}  // namespace qm::test
