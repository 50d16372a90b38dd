// Navigation between story and side pages, the command table, Next/Prev, page controls.
#include "shell/reader_internals.h"
#include "tests/shell/shell_test.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

// A session on story paragraph 9 ("North"), reached by a choice from paragraph 2.
void OpenNorth(Session& session) {
  // The click matters: it moves the story from paragraph 2 to 9, so a test that comes back to
  // "North" can't be mistaken for one that fell back to the first page. A failed ASSERT here ends
  // the helper, not the test that called it.
  OpenFirstStoryPage(session);
  ASSERT_TRUE(session.Click("North"));
  ASSERT_EQ(FirstLine(session), "North");
}

struct SidePageCase {
  int command;
  const char* firstLine;  // of the side page
};

class SidePageTest : public ::testing::TestWithParam<SidePageCase> {};

// Walks from the story to a side page, on to a second one and back with a single Return, checking
// at each stop that paragraph 9 is still the one remembered.
TEST_P(SidePageTest, MenuItemOpensASidePageAndReturnComesBack) {
  const SidePageCase& c = GetParam();
  Session session(FixtureBook("story"));
  OpenNorth(session);
  session.Command(c.command);
  EXPECT_EQ(FirstLine(session), c.firstLine);
  // A reference, not a copy, so the checks further down see the state as it is after the later
  // commands.
  const NavigationState& nav = Inside(session.reader()).nav;
  EXPECT_FALSE(nav.StoryMode);
  EXPECT_EQ(nav.ReturnParagraph, 9);
  EXPECT_TRUE(session.Toolbar().returnOn);

  // A second side page keeps the story paragraph.
  session.Command(command::kCredits);
  // In the kCredits case this opens the same page twice, which must not change the return
  // paragraph either.
  EXPECT_EQ(FirstLine(session), "Credits");
  EXPECT_EQ(nav.ReturnParagraph, 9);

  ASSERT_TRUE(session.PressToolbar(toolbar::kReturn));
  EXPECT_EQ(FirstLine(session), "North");
  EXPECT_TRUE(nav.StoryMode);
  EXPECT_EQ(nav.CurrentParagraph, 9);
  EXPECT_FALSE(session.Toolbar().returnOn);
}

// The help line ends with a space because the page has one before its line break, and FirstLine()
// keeps it.
INSTANTIATE_TEST_SUITE_P(
    Commands, SidePageTest,
    ::testing::Values(SidePageCase{command::kInformation, "Information"},
                      SidePageCase{command::kRestart, "Restart points"},
                      SidePageCase{command::kObjective, "Objective"},
                      SidePageCase{command::kSounds, ""},  // starts with line breaks
                      SidePageCase{command::kHints, "Hints"},
                      SidePageCase{command::kAbout, "[pic 1100]"},
                      SidePageCase{command::kCredits, "Credits"},
                      SidePageCase{command::kHelp,
                                   "The buttons below the Horizontal line at the "
                                   "bottom of the screen have the following "
                                   "actions. "}));

// Takes the toolbar's route to the side pages instead of the menu's. Three are opened in a row
// without a Return, and paragraph 9 must survive them all.
TEST(Navigation, ToolbarInfoAndRestartAreSidePages) {
  Session session(FixtureBook("story"));
  OpenNorth(session);
  ASSERT_TRUE(session.PressToolbar(toolbar::kInfo));
  EXPECT_EQ(FirstLine(session), "Information");
  ASSERT_TRUE(session.PressToolbar(toolbar::kRestart));
  EXPECT_EQ(FirstLine(session), "Restart points");
  ASSERT_TRUE(session.PressToolbar(toolbar::kHelp));
  EXPECT_EQ(Inside(session.reader()).nav.ReturnParagraph, 9);
  EXPECT_FALSE(Inside(session.reader()).nav.StoryMode);
}

TEST(Navigation, ReturnIsInertInStoryMode) {
  Session session(FixtureBook("story"));
  OpenNorth(session);
  EXPECT_FALSE(session.PressToolbar(toolbar::kReturn)) << "the button is disabled";
  const size_t opsBefore = session.platform().ops.size();
  // PressToolbar() refuses a disabled button, so the command is sent directly to reach the
  // reader's own check for story mode.
  session.Command(command::kReturn);
  EXPECT_EQ(session.platform().ops.size(), opsBefore) << "not even a repaint";
  EXPECT_EQ(Inside(session.reader()).nav.CurrentParagraph, 9);
}

TEST(Navigation, NextAndPrevFollowThePageTargets) {
  Session session(FixtureBook("story"));
  OpenFirstStoryPage(session);
  SessionToolbar bar = session.Toolbar();
  // The number in the tag is one less than the paragraph: <n 19> leads to paragraph 20, "Corridor
  // 1", and <p 1> further down leads to paragraph 2, "The Gate".
  EXPECT_TRUE(bar.nextOn);  // <n 19>
  EXPECT_FALSE(bar.prevOn);
  const size_t opsBefore = session.platform().ops.size();
  session.Command(command::kPrev);
  EXPECT_EQ(session.platform().ops.size(), opsBefore) << "no target, no effect";

  ASSERT_TRUE(session.PressToolbar(toolbar::kNext));
  EXPECT_EQ(FirstLine(session), "Corridor 1");
  // In story mode the return paragraph moves along with the current one, so a side page opened
  // from here would come back to 20 and not to 2.
  EXPECT_EQ(Inside(session.reader()).nav.ReturnParagraph, 20) << "Next keeps the story mode";
  bar = session.Toolbar();
  EXPECT_FALSE(bar.nextOn || bar.prevOn) << "a page without n and p";
  EXPECT_FALSE(session.PressToolbar(toolbar::kNext));
  // A disabled button has a picture of its own: Prev shows 1114 here and 1110 once paragraph 9
  // gives it a target.
  EXPECT_EQ(session.platform().toolbarBitmap[toolbar::kNext], 1115);
  EXPECT_EQ(session.platform().toolbarBitmap[toolbar::kPrev], 1114);
  EXPECT_EQ(session.platform().toolbarBitmap[toolbar::kReturn], 1113);

  Inside(session.reader()).GoToParagraph(9, PageMove::Story);
  EXPECT_TRUE(session.Toolbar().prevOn);  // <p 1>
  EXPECT_EQ(session.platform().toolbarBitmap[toolbar::kPrev], 1110);
  ASSERT_TRUE(session.PressToolbar(toolbar::kPrev));
  EXPECT_EQ(FirstLine(session), "The Gate");
}

TEST(Navigation, StartAtTheBeginningAnsweredNoChangesNothing) {
  Session session(FixtureBook("story"));
  OpenFirstStoryPage(session);
  ASSERT_TRUE(session.Click("Take the lamp"));
  session.Command(command::kInformation);
  session.ClearRecord();
  // The answer has to be in place before the command, because the question is asked while the
  // command runs.
  session.AnswerYesNo(false);
  session.Command(command::kBeginning);
  const std::vector<SessionMessage> messages = session.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].yesNo);
  EXPECT_EQ(messages[0].text, "Do you really want to start again?");
  EXPECT_EQ(messages[0].caption, "Beginning of Book");
  // The question itself is recorded as an operation, so a count of one means that no page was
  // rebuilt or painted.
  EXPECT_EQ(session.platform().ops.size(), 1u) << "nothing but the question";
  EXPECT_EQ(FirstLine(session), "Information");
  // Flag 1 is the lamp taken before the question; a No must leave it held.
  EXPECT_EQ(Inside(session.reader()).bookState.variables[1].flag, 1);
}

TEST(Navigation, StartAtTheBeginningAnsweredYesOnASidePage) {
  Session session(FixtureBook("story"));
  OpenFirstStoryPage(session);
  ASSERT_TRUE(session.Click("Take the lamp"));  // paragraph 10, lamp held
  session.Command(command::kInformation);
  Reader& reader = session.reader();
  // Layout and restart point are put out of their starting state by hand, so that the checks below
  // prove a reset and don't pass on values that were never touched.
  Inside(reader).layout.layoutBold = true;
  Inside(reader).bookState.restartPoints[3].enabled = 1;
  session.AnswerYesNo(true);
  session.Command(command::kBeginning);
  EXPECT_EQ(FirstLine(session), "The Gate");
  EXPECT_TRUE(Inside(reader).nav.StoryMode);
  // The session was on a side page with paragraph 10 to return to. Starting again must replace
  // that too, or a later Return would lead back into the old story.
  EXPECT_EQ(Inside(reader).nav.ReturnParagraph, 2);
  EXPECT_EQ(Inside(reader).bookState.variables[1].flag, 0);
  EXPECT_EQ(Inside(reader).bookState.restartPoints[3].enabled, 0);
  EXPECT_EQ(Inside(reader).bookState.restartPoints[0].enabled, 1) << "paragraph 2 records it again";
  EXPECT_FALSE(Inside(reader).layout.layoutBold);
  EXPECT_FALSE(session.Toolbar().returnOn);
}

// A hotword of mode g opens a side page and leaves the return paragraph alone, even from one side
// page to the next. Mode m goes back into story mode and makes its target the new return
// paragraph.
TEST(Navigation, HotwordModesMoveBetweenStoryAndSidePages) {
  Session session(FixtureBook("story"));
  OpenNorth(session);
  const NavigationState& nav = Inside(session.reader()).nav;
  session.Command(command::kInformation);
  ASSERT_TRUE(session.Click("Lamp details"));  // g: a side page
  EXPECT_EQ(FirstLine(session), "The lamp");
  EXPECT_FALSE(nav.StoryMode);
  ASSERT_TRUE(session.Click("Credits"));  // g again
  EXPECT_EQ(nav.CurrentParagraph, 5);
  EXPECT_EQ(nav.ReturnParagraph, 9);
  ASSERT_TRUE(session.PressToolbar(toolbar::kReturn));
  EXPECT_EQ(FirstLine(session), "North");

  session.Command(command::kInformation);
  ASSERT_TRUE(session.Click("Lamp details"));
  ASSERT_TRUE(session.Click("To the gate"));  // m: back into the story elsewhere
  EXPECT_EQ(FirstLine(session), "The Gate");
  EXPECT_TRUE(nav.StoryMode);
  EXPECT_EQ(nav.ReturnParagraph, 2);
}

TEST(Navigation, ButtonWithoutAHotwordLatchesThePage) {
  Session session(FixtureBook("story"));
  OpenFirstStoryPage(session);
  Reader& reader = session.reader();
  // Confirms that entry 0 belongs to the first button before it is overwritten; otherwise the test
  // would cut off a different one.
  ASSERT_EQ(Inside(reader).script.HotwordTable[0].controlId, kPageButtonIdBase);
  Inside(reader).script.HotwordTable[0].controlId = 0;  // "North" now has no hotword
  session.ClearRecord();
  ASSERT_TRUE(session.Click("North"));
  EXPECT_TRUE(Inside(reader).nav.ActionLatch);
  EXPECT_TRUE(session.platform().ops.empty()) << "nothing else happens";
  // South still has its hotword, so the latch alone keeps the reader at paragraph 2.
  ASSERT_TRUE(session.Click("South"));
  EXPECT_EQ(Inside(reader).nav.CurrentParagraph, 2)
      << "every control of the page is without effect";

  // A command that rebuilds the page frees its controls again.
  session.Command(command::kInformation);
  EXPECT_FALSE(Inside(reader).nav.ActionLatch);
  // Return builds the story page anew, and its buttons work again because the latch was released
  // with the page change.
  session.Command(command::kReturn);
  ASSERT_TRUE(session.Click("South"));
  EXPECT_EQ(FirstLine(session), "South");
}

TEST(Navigation, CommandsBeyondThePageControlsAreIgnored) {
  Session session(FixtureBook("story"));
  OpenFirstStoryPage(session);
  const Reader& reader = session.reader();
  ASSERT_EQ(Inside(reader).controls.buttonCount, 4);
  session.ClearRecord();
  // Four buttons take the ids from the base to base + 3, so base + 4 is the first without a
  // control; the next id lies beyond even the largest number of buttons a page can have.
  session.Command(kPageButtonIdBase + 4);
  session.Command(kPageButtonIdBase + kMaxButtons + 7);
  session.Command(kEditBoxIdBase, kEditSubmitCode);  // the page has no edit box
  session.Command(505);                              // no entry in the command table
  session.Command(command::kSoundCheckBox);
  // An id with no control behind it must not latch the page, unlike a click on a real button
  // without a hotword. The click on North below shows that the page still works.
  EXPECT_FALSE(Inside(reader).nav.ActionLatch);
  EXPECT_TRUE(session.platform().ops.empty());
  ASSERT_TRUE(session.Click("North"));
  EXPECT_EQ(FirstLine(session), "North");
}

TEST(Navigation, CommandIdIsTheLowSixteenBits) {
  Session session(FixtureBook("story"));
  OpenFirstStoryPage(session);
  // Adding 0x10000 changes just the bits above the low sixteen, so the id that remains is
  // kObjective.
  session.Command(0x10000 + command::kObjective);
  EXPECT_EQ(FirstLine(session), "Objective");
}

struct AnswerCase {
  const char* typed;
  int paragraph;
};

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, TypedAnswerChoosesTheParagraph) {
  Session session(FixtureBook("story"));
  OpenFirstStoryPage(session);
  ASSERT_TRUE(session.Click("South"));
  ASSERT_EQ(session.EditBoxes().size(), 1u);
  EXPECT_EQ(session.EditBoxes()[0].maxChars, 4);
  // Type() also submits the text: the paragraph is checked straight afterwards, with no command in
  // between.
  ASSERT_TRUE(session.Type(GetParam().typed));
  EXPECT_EQ(Inside(session.reader()).nav.CurrentParagraph, GetParam().paragraph);
}

// Spaces and letter case don't count: "r ed" fits the four characters and matches red, giving 20.
// "R E D" is cut to "R E " first, which leaves RE, matches nothing and goes to 22, the paragraph
// for any other answer, the empty one included.
INSTANTIATE_TEST_SUITE_P(Answers, AnswerTest,
                         ::testing::Values(AnswerCase{"red", 20}, AnswerCase{"r ed", 20},
                                           // the box takes 4 characters: "R E "
                                           AnswerCase{"R E D", 22}, AnswerCase{"Blue", 21},
                                           AnswerCase{"BLUE", 21}, AnswerCase{"green", 22},
                                           AnswerCase{"", 22}));

TEST(Navigation, EditTextIsCutToTheBoxLimit) {
  Session session(FixtureBook("story"));
  OpenFirstStoryPage(session);
  ASSERT_TRUE(session.Click("South"));
  // A control that hands back more than its limit (here: one with no limit of its own).
  HeadlessControl* box =
      session.platform().Control(Inside(session.reader()).controls.editHandles[0]);
  ASSERT_NE(box, nullptr);
  // With the control's own limit gone, its text can be longer than the reader expects, so the cut
  // has to happen on the reader's side.
  box->maxChars = 0;
  box->text = "blue!";
  session.Command(kEditBoxIdBase, 0x100);  // another notification: ignored
  EXPECT_EQ(Inside(session.reader()).nav.CurrentParagraph, 10);
  session.Command(kEditBoxIdBase, kEditSubmitCode);
  // "blue!" has five characters and the page allows four. The cut text is what gets compared, so
  // the reader goes to 21 and not to 22.
  EXPECT_STREQ(Inside(session.reader()).nav.answer, "blue");
  EXPECT_EQ(Inside(session.reader()).nav.CurrentParagraph, 21);
}

TEST(Navigation, ScrollKeysArePostedAndNavigationStartsAtTheTop) {
  Session session(FixtureBook("story"));
  OpenFirstStoryPage(session);
  Reader& reader = session.reader();
  Inside(reader).GoToParagraph(42, PageMove::Story);
  ASSERT_EQ(FirstLine(session), "A tall page");
  // Makes sure the page is taller than the window; on a page that fits, the scroll checks below
  // would have nothing to move.
  ASSERT_GT(Inside(reader).scroll.scrollMax, Inside(reader).scroll.pageHeight);

  session.Key(kVkEnd);
  EXPECT_LT(Inside(reader).scroll.scrollOrigin, 0);
  // The origin is zero or negative and the scroll bar's position is the same distance as a
  // positive number, so the two must be changed together.
  EXPECT_EQ(Inside(reader).scroll.scrollOrigin, -session.platform().scrollBar.pos);
  session.Key(kVkHome);
  EXPECT_EQ(Inside(reader).scroll.scrollOrigin, 0);
  session.Key(kVkDown);
  EXPECT_EQ(Inside(reader).scroll.scrollOrigin, -kScrollLine);
  // The scroll bar's line step goes as far as the Down key and adds to it, which gives two lines
  // in all.
  session.Scroll(kSbLineDown);
  EXPECT_EQ(Inside(reader).scroll.scrollOrigin, -2 * kScrollLine);

  const size_t opsBefore = session.platform().ops.size();
  session.Key(kVkReturn);  // not a scroll key
  EXPECT_EQ(session.platform().ops.size(), opsBefore);

  // The page is still two lines down at this point, so the zeros below show a real return to the
  // top, for the scroll bar as well as the origin.
  session.Command(command::kInformation);
  EXPECT_EQ(Inside(reader).scroll.scrollOrigin, 0);
  EXPECT_EQ(session.platform().scrollBar.pos, 0);
}

}  // namespace
}  // namespace qm::test
