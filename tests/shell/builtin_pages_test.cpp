// The reader's own pages: help, about, the sound option, and the information and
// instructions pages of a book that leaves paragraphs 6 and 7 without text.
#include "quenmoor_version.h"
#include "shell/reader_internals.h"
#include "tests/shell/shell_test.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

// PageText() gives the page as one string, with pictures written as [pic n], so the comparison
// fixes the wording, the spaces before line breaks and the picture beside each explanation in a
// single check.
TEST(BuiltinPages, HelpExplainsTheToolbar) {
  Session session(FixtureBook("story"));
  OpenFirstStoryPage(session);
  session.Command(command::kHelp);
  EXPECT_EQ(session.PageText(),
            "The buttons below the Horizontal line at the bottom of the screen have the "
            "following actions. \n\n"
            "[pic 1112]Displays this screen\n"
            "[pic 1107]Goes to the RESTART screen. \n\n"
            "The RESTART screen enables the reader to go back to an earlier screen. \n\n"
            "[pic 1108]Goes to the Information Screen.\n\n"
            "[pic 1110]Goes to the previous Screen.\n"
            "[pic 1111]Goes to the next Screen.\n"
            "[pic 1109]Returns to the screen in the main section.\n\n"
            "The above three buttons only appear if the function is available.\n\n"
            "Further information can be found on the hints page selected from the menu.");
  // Help is opened from the story as a side page, so the reader must be offered a way back to it.
  EXPECT_TRUE(session.Toolbar().returnOn);
}

// One platform version and the last line the about page must show for it: major 5 and minor 1 must
// come out as "O 5.1" among the codes.
struct AboutCase {
  int major;
  int minor;
  const char* codes;
};

class AboutTest : public ::testing::TestWithParam<AboutCase> {};

TEST_P(AboutTest, AboutPageCarriesTheSupportCodes) {
  const AboutCase& c = GetParam();
  Session session(FixtureBook("story"));
  // The version is set before the about page is opened, because the page text is compared with the
  // values in force when the command runs.
  session.platform().osMajor = c.major;
  session.platform().osMinor = c.minor;
  OpenFirstStoryPage(session);
  session.Command(command::kAbout);
  // QM_VERSION is a string literal joined to its neighbours at compile time. The std::string
  // around them is needed because c.codes is a pointer known only at run time, and two char
  // pointers can't be added.
  EXPECT_EQ(session.PageText(),
            std::string("[pic 1100]\nwww.example.org\nv" QM_VERSION "\n\n"
                        "For more information (FAQs) please visit our web site. If you have a "
                        "query about \"The Test Gate\" email support@example.org giving the "
                        "title and the following alphanumerical code\n\n\n") +
                c.codes);
  // The about page leaves story mode but not the reader's place: Return has to bring back the
  // paragraph that was on show before the command.
  EXPECT_FALSE(Inside(session.reader()).nav.StoryMode);
  EXPECT_TRUE(session.Toolbar().returnOn);
  ASSERT_TRUE(session.PressToolbar(toolbar::kReturn));
  EXPECT_EQ(FirstLine(session), "The Gate");
}

// The O part is the one that varies between the cases. The pair 10, 0 checks that a two-digit
// major number is written in full and that a zero minor number is kept, giving "O 10.0".
INSTANTIATE_TEST_SUITE_P(
    Versions, AboutTest,
    ::testing::Values(AboutCase{5, 1, "A 2.9.4; B 1769; C 3.55; O 5.1; P 1.10"},
                      AboutCase{6, 1, "A 2.9.4; B 1769; C 3.55; O 6.1; P 1.10"},
                      AboutCase{10, 0, "A 2.9.4; B 1769; C 3.55; O 10.0; P 1.10"}));

// A session on the sound option page, opened from story paragraph 20.
void OpenSoundPage(Session& session, uint8_t soundOn) {
  // The progress file has to exist before Start(), which takes both the paragraph and the sound
  // option from it. The ASSERTs below end just this helper when they fail; the calling test runs
  // on.
  session.WriteProgressFile(ValidRecord(20, soundOn));
  ASSERT_TRUE(session.Start());
  session.Command(command::kSounds);
  ASSERT_TRUE(Inside(session.reader()).nav.SoundPageActive);
}

TEST(SoundPage, ShowsTheOptionInACheckBoxShownAtOnce) {
  Session session(FixtureBook("story"));
  session.WriteProgressFile(ValidRecord(20, 0));
  ASSERT_TRUE(session.Start());
  // Emptying the record here leaves the operations of the sounds command alone in it, so the
  // search below can't meet a control made for the story page.
  session.ClearRecord();
  session.Command(command::kSounds);
  // The stored option is 0, so the box is drawn as "[ ]", without a tick.
  EXPECT_EQ(session.PageText(), "\n\n\n[ ] Sound\n\n\n\n\n\n[Ok]\n");

  // The iterator found here points into the platform's own list. No command may run until the
  // checks on it are done, since an added operation could move the list and leave the iterator
  // dangling.
  const std::vector<HeadlessOp>& ops = session.platform().ops;
  auto created = std::find_if(ops.begin(), ops.end(), [](const HeadlessOp& op) {
    return op.type == HeadlessOp::CreateControl && op.kind == ControlKind::CheckBox;
  });
  ASSERT_NE(created, ops.end());
  EXPECT_EQ(created->id, command::kSoundCheckBox);
  EXPECT_EQ(created->text, "Sound");
  EXPECT_EQ(created->rect.width(), 14 * 7);
  EXPECT_EQ(created->rect.height(), 16 + 4);
  // Stops the test if the creation was the last operation recorded; otherwise the next two lines
  // would read past the end of the list.
  ASSERT_NE(created + 1, ops.end());
  EXPECT_EQ((created + 1)->type, HeadlessOp::ShowControl) << "shown before anything else";
  EXPECT_TRUE((created + 1)->flag);

  const std::vector<SessionButton> buttons = session.Buttons();
  // Fatal, because the lines below index both entries. The check box comes first and Ok second, an
  // order that SoundLeaveTest relies on when it reads Buttons()[0].
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].kind, ControlKind::CheckBox);
  EXPECT_FALSE(buttons[0].checked);
  EXPECT_EQ(buttons[1].caption, "Ok");
  EXPECT_EQ(buttons[1].id, command::kSoundOk);
}

struct LeaveCase {
  const char* name;
  uint8_t soundOn;   // before
  bool tick;         // the box is clicked
  int leaveBy;       // command
  uint8_t expected;  // the option afterwards
};

class SoundLeaveTest : public ::testing::TestWithParam<LeaveCase> {};

// The tick is a draft held by the control until the page is left. The option is therefore read
// three times: after the click, after the leaving command, and from the file once the session has
// closed.
TEST_P(SoundLeaveTest, OnlyOkAndReturnStoreTheBox) {
  const LeaveCase& c = GetParam();
  Session session(FixtureBook("story"));
  OpenSoundPage(session, c.soundOn);
  // The box must start out showing the stored option, or leaving with Ok untouched would change
  // it.
  EXPECT_EQ(session.Buttons()[0].checked, c.soundOn != 0);
  if (c.tick) {
    ASSERT_TRUE(session.Click("Sound"));
  }
  EXPECT_EQ(Inside(session.reader()).bookState.ProgressRecord[progress::kSoundOn], c.soundOn)
      << "the box alone changes nothing";
  session.Command(c.leaveBy);
  EXPECT_EQ(Inside(session.reader()).bookState.ProgressRecord[progress::kSoundOn], c.expected);
  // The file is read after Close(), so the last check covers what was saved and not just what the
  // reader held in memory.
  ASSERT_EQ(session.Close(), 0);
  EXPECT_EQ(session.ProgressFile()[progress::kSoundOn], c.expected);
}

// Two traces: untickThenOk starts at 1, the click clears the box and Ok stores 0; tickThenInfo
// starts at 0, the click ticks the box, but opening another page drops the tick and 0 remains. The
// names become part of the test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Leaving, SoundLeaveTest,
    ::testing::Values(LeaveCase{"tickThenOk", 0, true, command::kSoundOk, 1},
                      LeaveCase{"tickThenReturn", 0, true, command::kReturn, 1},
                      LeaveCase{"untickThenOk", 1, true, command::kSoundOk, 0},
                      LeaveCase{"okUnchanged", 1, false, command::kSoundOk, 1},
                      LeaveCase{"tickThenInfo", 0, true, command::kInformation, 0},
                      LeaveCase{"tickThenHelp", 0, true, command::kHelp, 0},
                      LeaveCase{"untickThenExit", 1, true, command::kExit, 1}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return info.param.name; });

// Paragraph 20 begins with "Corridor 1". The sound page is opened twice because Ok and Return are
// separate commands, and both have to lead back there.
TEST(SoundPage, OkAndReturnGoBackToTheStory) {
  Session session(FixtureBook("story"));
  OpenSoundPage(session, 1);
  ASSERT_TRUE(session.Click("Ok"));
  EXPECT_EQ(FirstLine(session), "Corridor 1");
  EXPECT_TRUE(Inside(session.reader()).nav.StoryMode);
  session.Command(command::kSounds);
  ASSERT_TRUE(session.PressToolbar(toolbar::kReturn));
  EXPECT_EQ(FirstLine(session), "Corridor 1");
}

TEST(SoundPage, BoxThatCannotBeCreatedClosesTheReader) {
  Session session(FixtureBook("story"));
  session.WriteProgressFile(ValidRecord(20, 1));
  ASSERT_TRUE(session.Start());
  // Set after Start(), so that the story page has its controls already and the check box is the
  // first control to fail.
  session.platform().failControls = true;
  session.Command(command::kSounds);
  const std::vector<SessionMessage> messages = session.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Could not create button");
  EXPECT_EQ(messages[0].caption, "No Memory");
  EXPECT_FALSE(session.running());
  // The reader stops after the message, yet as an orderly end: exit code 0, with the progress file
  // written.
  EXPECT_EQ(session.exitCode(), 0);
  // The saved paragraph is the story's 20, although the reader was on its way to the sound page
  // when it stopped.
  EXPECT_EQ(Int16At(session.ProgressFile(), progress::kParagraph), 20) << "still saved";
}

// --- Paragraphs 6 and 7 without text ---

TEST(InformationPage, ListsTheCharacterAndTheItemsHeld) {
  Session session(FixtureBook("generated"));
  OpenFirstStoryPage(session);
  session.Command(command::kInformation);
  // The character's state is itself the button, while an item's button carries its name and the
  // state follows a colon. Coins and Key show no state, and the state of Weather is a picture.
  EXPECT_EQ(session.PageText(),
            "You are : [Scholar]\nYou have the following items\n[Lamp] : lit\n[Coins]\n"
            "[Weather] : [pic 1703]\n[Key]");
  const Reader& reader = session.reader();
  EXPECT_TRUE(Inside(reader).nav.InfoPageActive);
  // The index is the variable's number and the value is the id of its button: Lamp is variable 1
  // and has 5001. -1 marks a variable with no button on the page.
  const int16_t expectedIds[] = {5000, 5001, 5002, 5003, 5004, -1, -1};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Inside(reader).shell.InfoButtonIds[i], expectedIds[i]) << i;
  for (int i = 7; i < kMaxVariables; ++i) ASSERT_EQ(Inside(reader).shell.InfoButtonIds[i], -1) << i;
  EXPECT_TRUE(session.Toolbar().returnOn);
}

TEST(InformationPage, StatesOutsideTheirListShowNothing) {
  Session session(FixtureBook("generated"));
  OpenFirstStoryPage(session);
  Reader& reader = session.reader();
  // States count from 0, so with three states the valid ones are 0 to 2 and 3 is the first
  // outside; for the lamp that is 2. They are set before the command because the page text is made
  // when the page opens.
  Inside(reader).bookState.variables[0].state = 3;    // Character: 3 states
  Inside(reader).bookState.variables[1].state = 2;    // Lamp: 2 states
  Inside(reader).bookState.variables[3].state = 200;  // Weather: 2 pictures
  session.Command(command::kInformation);
  // The character keeps a button with an empty caption, while the items lose the colon along with
  // the state.
  EXPECT_EQ(session.PageText(),
            "You are : []\nYou have the following items\n[Lamp]\n[Coins]\n[Weather]\n[Key]");
  EXPECT_TRUE(session.Messages().empty());
}

TEST(InformationPage, ItemButtonOpensItsDetailPageAsASidePage) {
  Session session(FixtureBook("generated"));
  OpenFirstStoryPage(session);
  session.Command(command::kInformation);
  ASSERT_TRUE(session.Click("Lamp"));
  EXPECT_EQ(FirstLine(session), "About the lamp");  // variable 1: paragraph 12
  EXPECT_FALSE(Inside(session.reader()).nav.StoryMode);
  EXPECT_FALSE(Inside(session.reader()).nav.InfoPageActive);
  ASSERT_TRUE(session.PressToolbar(toolbar::kReturn));
  EXPECT_EQ(FirstLine(session), "The Road") << "back to the story, not to the list";

  session.Command(command::kInformation);
  ASSERT_TRUE(session.Click("Scholar"));  // the character's own detail page: paragraph 11
  // The detail page is now the current paragraph, but the place to return to is still story
  // paragraph 2, even though the click was made on another side page.
  EXPECT_EQ(Inside(session.reader()).nav.CurrentParagraph, 11);
  EXPECT_EQ(Inside(session.reader()).nav.ReturnParagraph, 2);
}

TEST(InformationPage, ClickOnAButtonNotInTheListLatchesThePage) {
  Session session(FixtureBook("generated"));
  OpenFirstStoryPage(session);
  session.Command(command::kInformation);
  // The control stays on the page and can still be clicked; what is gone is the link from its id
  // to a variable.
  Inside(session.reader()).shell.InfoButtonIds[1] = -1;  // the Lamp button is no longer listed
  ASSERT_TRUE(session.Click("Lamp"));
  EXPECT_EQ(Inside(session.reader()).nav.CurrentParagraph, kInformationParagraph);
  EXPECT_TRUE(Inside(session.reader()).nav.ActionLatch);
  // Key is still listed, so on a free page it would open its detail page. That the paragraph stays
  // the same shows that the latch holds back the whole page.
  ASSERT_TRUE(session.Click("Key"));
  EXPECT_EQ(Inside(session.reader()).nav.CurrentParagraph, kInformationParagraph);
}

TEST(InformationPage, HelpAndAboutChosenThereAreShown) {
  Session session(FixtureBook("generated"));
  OpenFirstStoryPage(session);
  session.Command(command::kInformation);
  session.Command(command::kHelp);
  // rfind with position 0 can match at the start of the string and nowhere else, which makes this
  // a test for a prefix.
  EXPECT_EQ(FirstLine(session).rfind("The buttons below", 0), 0u) << FirstLine(session);
  // The request for a special page must be used up once help is shown, or it could affect the page
  // opened next.
  EXPECT_EQ(Inside(session.reader()).nav.SpecialPage, special::kNone);
  session.Command(command::kInformation);
  session.Command(command::kAbout);
  EXPECT_NE(session.PageText().find("; P 1.10"), std::string::npos);
  ASSERT_TRUE(session.PressToolbar(toolbar::kReturn));
  EXPECT_EQ(FirstLine(session), "The Road");
}

// In this book the first variable, Hero, is listed like an ordinary item, and the text starts with
// the heading, with no "You are" line and no empty line in its place.
TEST(InformationPage, WithoutACharacterTheListStartsThePage) {
  Session session(FixtureBook("nocharacter"));
  OpenFirstStoryPage(session);
  session.Command(command::kInformation);
  EXPECT_EQ(session.PageText(), "You have the following items\n[Hero] : Ranger\n[Lamp] : unlit");
}

TEST(InstructionsPage, StandsInForTheHintsPage) {
  Session session(FixtureBook("generated"));
  OpenFirstStoryPage(session);
  session.Command(command::kHints);
  EXPECT_EQ(
      session.PageText(),
      "The idea of an Vorlane  is that you decide how the story ends by the choices you make "
      "along the way.  You can run the story as many times as you like to try out different "
      "scenarios.\n\n"
      "You interact with the Vorlane by using your stylus to select boxes on the screen "
      "containing a word (or words) or by pressing arrows in the icon bar at the bottom of the "
      "screen.  To understand what these arrows mean, tap the help icon '?' in the bottom left "
      "hand corner of your screen.\n\n"
      "You may also collect items during the story which you can check any time by selecting "
      "inventory from the menu or the 'i' on the icon bar.  The inventory page lists all your "
      "items and tells you their status where they have one.  If you select an item from the "
      "list you will see further details about the item and you may be able to make changes.  "
      "This can be an important way of finding  clues to help you along, so remember to keep "
      "checking the inventory.\n\n"
      "Some Vorlanes may contain a random element at some points.  This means that even when "
      "you make identical choices the story may not go exactly the same way each time - just "
      "to make it more exciting for you!\n\n"
      "If you get totally stuck, you can always e-mail us at  help@example.org\n\n");
  // The third letter of the family word is bold.
  const DisplayState& display = Inside(session.reader()).display;
  // Items 1 to 4 are read below, so at least five must exist. PageText() leaves out the bold
  // switches, which is why the split of the word into "Vo", a bold "r" and the rest has to be
  // checked on the items themselves.
  ASSERT_GE(display.itemCount, 5);
  EXPECT_EQ(display.items[1].kind, ItemText);
  EXPECT_STREQ(display.items[1].text, "The idea of an Vo");
  EXPECT_EQ(display.items[2].kind, ItemBoldOn);
  EXPECT_STREQ(display.items[3].text, "r");
  EXPECT_EQ(display.items[4].kind, ItemBoldOff);
  EXPECT_FALSE(Inside(session.reader()).nav.StoryMode);
}

}  // namespace
}  // namespace qm::test
