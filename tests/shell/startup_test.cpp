// Start-up: the window and fonts from the screen, the toolbar, the opening pages.
#include "quenmoor_version.h"
#include "shell/reader_internals.h"
#include "tests/shell/shell_test.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

// Searches in the order the platform recorded the operations and returns null when none has this
// type, so callers assert before dereferencing. The pointer refers into the platform's own list:
// use it before the session records more.
const HeadlessOp* FirstOp(const Session& session, HeadlessOp::Type type) {
  for (const HeadlessOp& op : session.platform().ops) {
    if (op.type == type) return &op;
  }
  return nullptr;
}

// One screen and what start-up must make of it. The width and height are those of the window, not
// of its client area.
struct ScreenCase {
  int screenHeight;
  int pixelsPerInch;
  int width;
  int height;
  int fontHeight;  // the logical height the page fonts are made with
};

class ScreenTest : public ::testing::TestWithParam<ScreenCase> {};

// The screen values are set before Start because the window and the fonts are made during it.
TEST_P(ScreenTest, WindowAndFontsFollowTheScreen) {
  const ScreenCase& c = GetParam();
  Session session(FixtureBook("story"));
  session.platform().screenHeight = c.screenHeight;
  session.platform().pixelsPerInch = c.pixelsPerInch;
  ASSERT_TRUE(session.Start());

  const HeadlessOp* window = FirstOp(session, HeadlessOp::CreateWindow);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->text, "The Test Gate");
  // The window stands 20 pixels from the left edge at the top of the screen. A Rect holds edges,
  // not sizes, so a width of 529 gives a right edge of 549.
  EXPECT_EQ(window->rect, (Rect{20, 0, 20 + c.width, c.height}));
  const HeadlessOp* fonts = FirstOp(session, HeadlessOp::Fonts);
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->value, c.fontHeight);
}

// The sizes fit a height of 92% of the screen, rounded down and at least 320, and a width of three
// quarters of that: 768 gives 706 and 529, while 347 would give 319 and is raised to 320. The
// pairs 600/599 and 348/347 sit on either side of a limit. The fonts fit 16 points from a screen
// height of 600 and 10 points below it, rounded to the nearest pixel: 16 * 120 / 72 is 26.67, so
// -27.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenTest,
    ::testing::Values(ScreenCase{768, 96, 529, 706, -21}, ScreenCase{1024, 96, 706, 942, -21},
                      ScreenCase{600, 96, 414, 552, -21}, ScreenCase{599, 96, 413, 551, -13},
                      ScreenCase{480, 96, 330, 441, -13}, ScreenCase{768, 120, 529, 706, -27},
                      ScreenCase{480, 120, 330, 441, -17}, ScreenCase{348, 96, 240, 320, -13},
                      ScreenCase{347, 96, 240, 320, -13}, ScreenCase{300, 96, 240, 320, -13}));

TEST(StartUp, WindowIsCreatedSizedThenShownThenPainted) {
  Session session(FixtureBook("story"));
  ASSERT_TRUE(session.Start());
  std::vector<HeadlessOp::Type> order;
  for (const HeadlessOp& op : session.platform().ops) {
    if (op.type == HeadlessOp::CreateWindow || op.type == HeadlessOp::Fonts ||
        op.type == HeadlessOp::ToolbarCreate || op.type == HeadlessOp::ShowWindow ||
        op.type == HeadlessOp::Repaint) {
      // Runs of one type count once, so the separate toolbar buttons make a single entry. A type
      // that comes back after another one is entered again, so interleaved steps fail the
      // comparison.
      if (order.empty() || order.back() != op.type) order.push_back(op.type);
    }
  }
  EXPECT_EQ(order, (std::vector<HeadlessOp::Type>{HeadlessOp::CreateWindow,
                                                  HeadlessOp::ToolbarCreate, HeadlessOp::Fonts,
                                                  HeadlessOp::ShowWindow, HeadlessOp::Repaint}));
  const Reader& reader = session.reader();
  const Rect client = session.platform().ClientRect();
  EXPECT_EQ(Inside(reader).window.InitialClientRect, client);
  // The page area ends where the toolbar begins, but the scroll page height below is taken from
  // the full client height.
  EXPECT_EQ(Inside(reader).window.PageRect,
            (Rect{0, 0, client.right, client.bottom - kToolbarHeight}));
  EXPECT_EQ(Inside(reader).scroll.pageHeight, client.bottom - kScrollPageMargin);
  EXPECT_FALSE(Inside(reader).layout.layoutBold);
}

// Six buttons share 500 pixels: 500 / 6 is 83, which leaves 2 over. All are created 83 wide; a
// later move stretches the last one, from 415 to 500 instead of 498.
TEST(StartUp, ToolbarSpreadsOverTheClientWidth) {
  Session session(FixtureBook("story"));
  session.platform().clientWidth = 500;
  session.platform().clientHeight = 600;
  ASSERT_TRUE(session.Start());

  struct Expected {
    int commandId;
    const char* text;
    uint16_t bitmap;
  };
  // Indexed by the button's position from left to right, which is the value the create and move
  // operations carry.
  const Expected created[toolbar::kButtonCount] = {
      {command::kHelp, "?", 1112},           {command::kRestart, "Rstrt", 1107},
      {command::kInformation, "Info", 1108}, {command::kReturn, "Rtrn", 1109},
      {command::kPrev, "Prev", 1110},        {command::kNext, "Next", 1111},
  };
  // Holds the last move of each button, as a later one overwrites an earlier one. A button that is
  // never moved keeps the default rectangle and fails below.
  std::vector<Rect> moved(toolbar::kButtonCount);
  int creations = 0;
  for (const HeadlessOp& op : session.platform().ops) {
    if (op.type == HeadlessOp::ToolbarCreate) {
      // Buttons must be created in position order, counting from 0. A mismatch ends the test
      // before the value is used as an index.
      ASSERT_EQ(op.value, creations);
      EXPECT_EQ(op.id, created[op.value].commandId);
      EXPECT_EQ(op.text, created[op.value].text);
      EXPECT_EQ(op.bitmap, created[op.value].bitmap);
      EXPECT_EQ(op.rect, (Rect{op.value * 83, 575, op.value * 83 + 83, 600}));
      ++creations;
    }
    if (op.type == HeadlessOp::ToolbarMove) moved[static_cast<size_t>(op.value)] = op.rect;
  }
  EXPECT_EQ(creations, toolbar::kButtonCount);
  for (int p = 0; p < 5; ++p) EXPECT_EQ(moved[p], (Rect{p * 83, 575, p * 83 + 83, 600})) << p;
  EXPECT_EQ(moved[5], (Rect{415, 575, 500, 600})) << "Next takes the pixels left over";
}

// The first start in an empty directory: presents, title, book details, then the story.
TEST(Opening, FirstStartRunsTheOpeningPagesOnTimerOne) {
  Session session(FixtureBook("story"));
  ASSERT_TRUE(session.Start());
  // A new file holds a fresh record from the start: the opening paragraph, sounds on.
  const std::vector<uint8_t> file = session.ProgressFile();
  // The size is asserted first because the reads below use fixed offsets into the record.
  ASSERT_EQ(file.size(), static_cast<size_t>(kProgressRecordSize));
  EXPECT_EQ(Int16At(file, progress::kParagraph), kFirstStoryParagraph);
  EXPECT_EQ(file[progress::kSoundOn], 1);
  EXPECT_EQ(Int32At(file, progress::kMagic), kProgressMagic);

  EXPECT_EQ(session.PageText(), "\n\n[pic 1100]\n\nPresents\n");
  EXPECT_TRUE(session.platform().timerRunning);
  EXPECT_EQ(session.platform().timerMs, kOpeningTimerMs);
  SessionToolbar bar = session.Toolbar();
  EXPECT_FALSE(bar.returnOn || bar.prevOn || bar.nextOn);

  // One millisecond short of the period must change nothing; the next wait completes it, which
  // pins the exact moment of the change.
  session.Wait(kOpeningTimerMs - 1);
  EXPECT_EQ(session.PageText(), "\n\n[pic 1100]\n\nPresents\n");
  session.Wait(1);
  EXPECT_EQ(session.PageText(), "[pic 1828]\nThe Test Gate\n");
  // The toolbar state is a snapshot, so it is fetched again after each page change.
  bar = session.Toolbar();
  EXPECT_FALSE(bar.returnOn || bar.prevOn || bar.nextOn);

  session.Wait(kOpeningTimerMs);
  EXPECT_EQ(session.PageText(),
            "The Test Gate\nv" QM_VERSION
            "\n author: A. Writer\n contact: contact@example.org\n"
            " support: support@example.org\ncopyright: (c) 2026 Test House\nGood luck!\n"
            "[INSTRUCTIONS]");
  // The details page is the last of the opening pages, so no timer is left to replace it.
  EXPECT_FALSE(session.platform().timerRunning);
  bar = session.Toolbar();
  EXPECT_FALSE(bar.returnOn);
  EXPECT_TRUE(bar.prevOn);
  EXPECT_TRUE(bar.nextOn);
  const std::vector<SessionButton> buttons = session.Buttons();
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].id, command::kHelp);
  EXPECT_EQ(buttons[0].kind, ControlKind::CommandButton);

  // The details page stays until the reader acts.
  session.Wait(10 * kOpeningTimerMs);
  EXPECT_EQ(FirstLine(session), "The Test Gate");

  ASSERT_TRUE(session.PressToolbar(toolbar::kNext));
  EXPECT_EQ(FirstLine(session), "The Gate");
  EXPECT_EQ(Inside(session.reader()).nav.CurrentParagraph, 2);
  // A story page is its own return target, and the Return button stays off on it.
  EXPECT_EQ(Inside(session.reader()).nav.ReturnParagraph, 2);
  EXPECT_TRUE(Inside(session.reader()).nav.StoryMode);
  EXPECT_FALSE(session.Toolbar().returnOn);
  EXPECT_EQ(session.Close(), 0);
  EXPECT_EQ(session.ProgressFile().size(), static_cast<size_t>(kProgressRecordSize));
}

TEST(Opening, PrevOnTheBookDetailsShowsTheTitleAgain) {
  Session session(FixtureBook("story"));
  ASSERT_TRUE(session.Start());
  // Two periods in one wait run through both timed pages, the presents and the title, and end on
  // the book details.
  session.Wait(2 * kOpeningTimerMs);
  ASSERT_TRUE(session.PressToolbar(toolbar::kPrev));
  EXPECT_EQ(session.PageText(), "[pic 1828]\nThe Test Gate\n");
  // Going back starts the timer again, so the title gives way to the details after one more
  // period.
  EXPECT_TRUE(session.platform().timerRunning);
  session.Wait(kOpeningTimerMs);
  EXPECT_EQ(FirstLine(session), "The Test Gate");
  // The title page carries the same book name but no button, so the count shows that this is the
  // details page.
  EXPECT_EQ(session.Buttons().size(), 1u);
}

TEST(Opening, InstructionsButtonOpensHelpAsASidePage) {
  Session session(FixtureBook("story"));
  ASSERT_TRUE(session.Start());
  session.Wait(2 * kOpeningTimerMs);
  ASSERT_TRUE(session.Click("INSTRUCTIONS"));
  EXPECT_EQ(FirstLine(session),
            "The buttons below the Horizontal line at the bottom of the "
            "screen have the following actions. ");
  EXPECT_FALSE(Inside(session.reader()).nav.StoryMode);
  EXPECT_TRUE(session.Toolbar().returnOn);
  ASSERT_TRUE(session.PressToolbar(toolbar::kReturn));
  // Return leads on to the first story page, not back to the book details from which help was
  // opened.
  EXPECT_EQ(FirstLine(session), "The Gate");
}

// The timer carries no page: a navigation during the opening still meets the next one.
TEST(Opening, NavigationDuringTheOpeningPassesThroughTheRemainingPages) {
  Session session(FixtureBook("story"));
  ASSERT_TRUE(session.Start());
  session.Command(command::kObjective);
  EXPECT_EQ(session.PageText(), "[pic 1828]\nThe Test Gate\n");
  // The paragraph asked for is already current although the title is on the screen.
  EXPECT_EQ(Inside(session.reader()).nav.CurrentParagraph, kObjectiveParagraph);
  session.Wait(kOpeningTimerMs);
  EXPECT_EQ(FirstLine(session), "The Test Gate");
  EXPECT_TRUE(session.Toolbar().returnOn) << "a side page was asked for";
  session.Command(command::kReturn);
  // Return works from the details page here and goes to the story; the objective text itself is
  // not shown on the way.
  EXPECT_EQ(FirstLine(session), "The Gate");
}

TEST(Opening, OnlyTimerOneAdvancesThePages) {
  Session session(FixtureBook("story"));
  ASSERT_TRUE(session.Start());
  // Comparing the number of operations also catches a repaint that would leave the page text
  // unchanged.
  const size_t opsBefore = session.platform().ops.size();
  session.Timer(2);
  session.Timer(0);
  EXPECT_EQ(session.platform().ops.size(), opsBefore) << "another timer does nothing at all";
  EXPECT_EQ(session.PageText(), "\n\n[pic 1100]\n\nPresents\n");
  EXPECT_TRUE(session.platform().timerRunning);
  session.Timer(kOpeningTimerId);
  EXPECT_EQ(session.PageText(), "[pic 1828]\nThe Test Gate\n");
}

TEST(Opening, ResumingElsewhereSkipsTheOpeningPages) {
  Session session(FixtureBook("story"));
  // The record must be in place before Start, which reads it. Paragraph 20 is not the opening
  // paragraph, so the reader goes straight to that page.
  session.WriteProgressFile(ValidRecord(20, 1));
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(FirstLine(session), "Corridor 1");
  EXPECT_FALSE(session.platform().timerRunning);
  // No opening page may stay pending, or a later navigation would still meet it.
  EXPECT_EQ(Inside(session.reader()).nav.SpecialPage, special::kNone);
}

}  // namespace
}  // namespace qm::test
