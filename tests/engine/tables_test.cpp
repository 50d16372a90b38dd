// Paragraph assembly, variables and restart points, the display list and page controls.
#include <cstring>
#include <string>

#include "shell/reader_internals.h"
#include "tests/support/engine_fixture.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

class TablesTest : public EngineTest {};

TEST_F(TablesTest, ParagraphsAssembleWithOneSpaceAfterEveryWord) {
  // Paragraph 8 exists but is empty, while 1 is absent and 900 is past the book's end. The test
  // needs both cases because an empty paragraph and a missing one leave different results in the
  // buffer.
  testBook.Paragraph(2, "<H>A<J> two  spaces <M \"Go north\" 4>").Paragraph(8, "").Absent(1);
  Make();
  char* text = Inside(*reader).shell.PageText;
  Inside(*reader).story.GetParagraphText(2, text);
  // The double space inside the paragraph survives, and the last word gets its space too, so the
  // result is the source text plus one trailing space.
  EXPECT_STREQ(text, "<H>A<J> two  spaces <M \"Go north\" 4> ");
  Inside(*reader).story.GetParagraphText(8, text);
  EXPECT_STREQ(text, "");
  // A marker in the buffer tells "left alone" from "cleared": the empty paragraph 8 gave "", but a
  // missing paragraph only reports and keeps the caller's old text.
  std::strcpy(text, "previous");
  Inside(*reader).story.GetParagraphText(1, text);
  EXPECT_STREQ(text, "previous");
  Inside(*reader).story.GetParagraphText(900, text);
  EXPECT_STREQ(text, "previous");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Paragraph 1 does not exist",
                                                  "Paragraph 900 does not exist"}));
}

TEST_F(TablesTest, OverlongParagraphStopsAtTheLimitWithOneMessage) {
  std::string words;
  for (int i = 0; i < 800; ++i) words += "word ";
  // Dropping the last space leaves 800 words in 3,999 characters.
  words.pop_back();
  testBook.Paragraph(3, words);
  Make();
  Inside(*reader).story.GetParagraphText(3, Inside(*reader).shell.PageText);
  // Only the bound is checked here, not the exact word at which assembly stops.
  EXPECT_LE(std::strlen(Inside(*reader).shell.PageText), static_cast<size_t>(kPageTextLimit));
  EXPECT_EQ(Messages(), std::vector<std::string>{"800 is Too many words"});
}

TEST_F(TablesTest, ClampAppliesTheUpperBoundFirst) {
  Make();
  EXPECT_EQ(Inside(*reader).story.ClampVariableValue(40, 5), 0);  // count 0, minimum 0
  EXPECT_EQ(Inside(*reader).story.ClampVariableValue(40, -5), 0);
  EXPECT_EQ(Inside(*reader).story.ClampVariableValue(5, 9), 2);
  EXPECT_EQ(Inside(*reader).story.ClampVariableValue(37, 30), 20);
  // Unlike the clamp above, storing does not limit the value: 300 is 256 + 44, so 44 is read back.
  Inside(*reader).story.SetVariableValue(6, 300);  // keeps the low byte
  EXPECT_EQ(Inside(*reader).story.VariableValue(6), 44);
}

TEST_F(TablesTest, RestartPointsRecordRestoreAndReset) {
  Make();
  Inside(*reader).bookState.variables[3].flag = 1;
  Inside(*reader).story.SaveRestartPoint(0, 177);
  // The paragraph is stored one lower than the number passed in: 177 becomes 176, and restoring
  // below returns 176 as well.
  EXPECT_EQ(Inside(*reader).bookState.restartPoints[0].paragraph, 176);
  // The flag of variable 3 lands at byte 6 of the snapshot, that is 3 x 2.
  EXPECT_EQ(Inside(*reader).bookState.snapshots[0][6], 1);
  // The flags now differ from the snapshot in both directions, so restoring has to bring one back
  // and also wipe one that was set later.
  Inside(*reader).bookState.variables[3].flag = 0;
  Inside(*reader).bookState.variables[4].flag = 1;
  EXPECT_EQ(Inside(*reader).story.RestoreRestartPoint(0, Inside(*reader).nav.CurrentParagraph),
            176);
  EXPECT_EQ(Inside(*reader).bookState.variables[3].flag, 1);
  EXPECT_EQ(Inside(*reader).bookState.variables[4].flag, 0);

  Inside(*reader).story.ResetStory();
  // Resetting only switches the point off. Its snapshot bytes remain, so their presence says
  // nothing about whether the point can be used; enabled decides that.
  EXPECT_EQ(Inside(*reader).bookState.restartPoints[0].enabled, 0);
  EXPECT_EQ(Inside(*reader).bookState.snapshots[0][6], 1);  // the old snapshot stays
  EXPECT_EQ(Inside(*reader).bookState.variables[3].flag, 0);
  // A command that offers restart point 0 adds no hotword while that point is disabled.
  Build("<u *0 \"Back\">{}<U>");
  EXPECT_EQ(Inside(*reader).script.hotwordCount, 0);
}

TEST_F(TablesTest, DisplayListJoinsTextsOfTheSameKind) {
  Make();
  Inside(*reader).page.AddText("abcde ");
  Inside(*reader).page.AddText("fghij");
  EXPECT_EQ(Items(), "T:abcde fghij");
  // 6 + 5 characters and one terminator make 12: the joined text starts over the terminator of the
  // first, so the pair stays one string.
  EXPECT_EQ(Inside(*reader).display.poolUsed, 12);
  Inside(*reader).page.AddText("");
  EXPECT_EQ(Inside(*reader).display.poolUsed, 12);
  // The bold item separates the texts, so the next one cannot join. Even an empty text then
  // becomes an item of its own and costs one byte for its terminator, 12 + 1 = 13.
  Inside(*reader).page.BeginBold();
  Inside(*reader).page.AddText("");
  EXPECT_EQ(Inside(*reader).display.poolUsed, 13);
  Inside(*reader).page.AddHeading("h");
  Inside(*reader).page.SetAlignment(0);
  Inside(*reader).page.SetAlignment(1);
  Inside(*reader).page.SetAlignment(2);
  EXPECT_EQ(Items(), "T:abcde fghij|B|T:|H:h|AL|AC|AR");
  // The paint takes each text's length from its item: joins keep it whole.
  for (int i = 0; i < Inside(*reader).display.itemCount; ++i) {
    const DisplayItem& item = Inside(*reader).display.items[i];
    if (item.text != nullptr) {
      EXPECT_EQ(item.length, static_cast<int16_t>(std::strlen(item.text)));
    }
  }
  // No EndBold has been called, and the heading and alignments added since have not ended the bold
  // state.
  EXPECT_TRUE(Inside(*reader).display.buildBold);
  char buffer[4] = "";
  EXPECT_EQ(Inside(*reader).page.AddTextAndClear(buffer), 0);
}

TEST_F(TablesTest, TextPoolAndItemListAreBounded) {
  Make();
  // With its terminator this text takes kTextPoolSize - 1 bytes, which leaves exactly one free.
  std::string big(kTextPoolSize - 2, 'x');
  Inside(*reader).page.AddText(big.c_str());  // fills 3,405 bytes
  Inside(*reader).page.AddLineBreak();
  Inside(*reader).page.AddText("");  // the last byte
  EXPECT_EQ(Inside(*reader).display.poolUsed, kTextPoolSize);
  // The line break keeps the next empty text from joining the last one, where it would need no
  // space. As a new item it needs a byte for its terminator, and none is left.
  Inside(*reader).page.AddLineBreak();
  Inside(*reader).page.AddText("");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Page buffer Overflow"});
  // Text, break, text, break: the refused text left no item behind.
  EXPECT_EQ(Inside(*reader).display.itemCount, 4);

  Inside(*reader).page.ClearDisplayList();
  platform.ClearOps();
  // Five breaks too many give a single message, so the refusals after the first are silent.
  for (int i = 0; i < kMaxDisplayItems + 5; ++i) Inside(*reader).page.AddLineBreak();
  EXPECT_EQ(Inside(*reader).display.itemCount, kMaxDisplayItems);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Too many items on the page"});
}

// A platform whose text widths a test sets.
class FixedWidthPlatform : public HeadlessPlatform {
 public:
  // While this is 0, the width is the text's length times charWidth.
  int width = 0;
  Size MeasureText(PageFont font, const char* /*text*/, int length) override {
    fonts.push_back(font);
    return Size{width > 0 ? width : length * charWidth, lineHeight};
  }
  // The font of each measurement in call order, which shows whether a button was sized as bold.
  std::vector<PageFont> fonts;
};

TEST(ControlsTest, ButtonAndEditBoxSizes) {
  TestBook testBook;
  FixedWidthPlatform platform;
  Reader reader(testBook.book(), platform);
  Inside(reader).layout.averageCharWidth = 7;
  Inside(reader).layout.fontLineHeight = 16;
  Inside(reader).window.InitialClientRect = Rect{0, 0, 506, 658};

  // The width is 2 x 10 x 7 + 2 = 142. For 60 characters the same sum gives 842, which is cut to
  // the initial client width of 506.
  Inside(reader).page.CreateEditBox(10);
  EXPECT_EQ(Inside(reader).controls.editBoxes[0].width, 142);
  EXPECT_EQ(Inside(reader).controls.editBoxes[0].height, 24);
  Inside(reader).page.CreateEditBox(60);
  EXPECT_EQ(Inside(reader).controls.editBoxes[1].width, 506);

  // A button is 12 wider than its measured text: 15 gives 27 and 80 gives 92.
  platform.width = 15;
  Inside(reader).page.CreateTextButton("ab");
  EXPECT_EQ(Inside(reader).controls.buttons[0].width, 27);
  EXPECT_EQ(Inside(reader).controls.buttons[0].height, 20);
  platform.width = 80;
  Inside(reader).page.CreateTextButton("abcdefghijklmnopqrst");
  EXPECT_EQ(Inside(reader).controls.buttons[1].width, 92);

  platform.width = 0;
  const std::string longText(250, 'y');
  Inside(reader).page.CreateTextButton(longText.c_str());
  // The text is cut to 199 characters before it is measured, so the width follows the cut text. At
  // 1,405 it is not held to the client width as an edit box is.
  EXPECT_EQ(Inside(reader).controls.buttons[2].textLength, 199);
  EXPECT_EQ(Inside(reader).controls.buttons[2].width, 199 * 7 + 12);

  // Bold buttons between BeginBold and EndBold, command buttons always bold.
  platform.fonts.clear();
  Inside(reader).page.CreateButton("OK", 513);
  Inside(reader).page.BeginBold();
  Inside(reader).page.CreateTextButton("b");
  Inside(reader).page.EndBold();
  Inside(reader).page.CreateTextButton("n");
  EXPECT_EQ(platform.fonts,
            (std::vector<PageFont>{PageFont::Bold, PageFont::Bold, PageFont::Normal}));
  EXPECT_EQ(Inside(reader).controls.buttons[4].bold, 1);

  // Provisional places one below the other at the left edge.
  EXPECT_EQ(Inside(reader).controls.editBoxes[1].y, 25);
  EXPECT_EQ(Inside(reader).controls.buttons[0].y, 50);

  Inside(reader).page.DestroyPageControls();
  EXPECT_EQ(Inside(reader).controls.buttonCount, 0);
  EXPECT_EQ(Inside(reader).controls.editCount, 0);
  // Destroyed controls stay in the platform's list, marked as no longer alive.
  for (const HeadlessControl& c : platform.controls) EXPECT_FALSE(c.alive);
}

TEST(ControlsTest, FirstTextButtonAfterACommandButtonIsNumberedByTheTable) {
  TestBook testBook;
  HeadlessPlatform platform;
  Reader reader(testBook.book(), platform);
  Inside(reader).page.CreateButton("INSTRUCTIONS", 513);
  // The id comes from the slot in the button table, which command buttons use too. The command
  // button holds slot 0, so the first text button gets slot 1 and 5001.
  EXPECT_EQ(Inside(reader).page.CreateTextButton("x"), 5001);
  EXPECT_EQ(platform.controls[0].kind, ControlKind::CommandButton);
  EXPECT_EQ(platform.controls[0].text, "INSTRUCTIONS");
  EXPECT_EQ(platform.controls[1].kind, ControlKind::PageButton);
}

TEST(ControlsTest, FailedButtonReportsAndCloses) {
  TestBook testBook;
  HeadlessPlatform platform;
  platform.failControls = true;
  Reader reader(testBook.book(), platform);
  Inside(reader).page.CreateTextButton("x");
  // The failed button does not stop later calls: the edit box is still attempted and reports its
  // own failure.
  Inside(reader).page.CreateEditBox(3);
  // An assertion rather than an expectation, because the lines below index into ops.
  ASSERT_EQ(platform.ops.size(), 3u);
  EXPECT_EQ(platform.ops[0].text, "Could not create button");
  EXPECT_EQ(platform.ops[0].caption, " Error 8");
  EXPECT_TRUE(platform.closePosted);
  EXPECT_EQ(platform.ops[2].text, "Null Edit Box");
  EXPECT_EQ(platform.ops[2].caption, "Bad Edit Box");
}

}  // namespace
}  // namespace qm::test
