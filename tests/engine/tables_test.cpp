// Paragraph assembly, variables and restart points, the display list and page controls.
#include <string>

#include "tests/support/engine_fixture.h"

namespace qm::test {
namespace {

class TablesTest : public EngineTest {};

// An existing paragraph replaces what the buffer held, with a space after its last word too, while
// an empty one leaves an empty string without that space.
TEST_F(TablesTest, ParagraphsAssembleWithOneSpaceAfterEveryWord) {
  testBook.Paragraph(2, "<H>A<J> two  spaces <M \"Go north\" 4>").Paragraph(8, "").Absent(1);
  Make();
  char* text = reader->bookState.PageText;
  reader->GetParagraphText(2, text);
  EXPECT_STREQ(text, "<H>A<J> two  spaces <M \"Go north\" 4> ");
  reader->GetParagraphText(8, text);
  EXPECT_STREQ(text, "");
  // A marker that tells an untouched buffer from an emptied one: a paragraph that cannot be found
  // is reported and must leave the caller's text as it was.
  std::strcpy(text, "previous");
  reader->GetParagraphText(1, text);
  EXPECT_STREQ(text, "previous");
  reader->GetParagraphText(900, text);
  EXPECT_STREQ(text, "previous");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Paragraph 1 does not exist",
                                                  "Paragraph 900 does not exist"}));
}

TEST_F(TablesTest, OverlongParagraphStopsAtTheLimitWithOneMessage) {
  std::string words;
  for (int i = 0; i < 800; ++i) words += "word ";
  // Without the final space the paragraph is exactly 800 words in 3,999 characters, and 800 is the
  // count the message quotes.
  words.pop_back();
  testBook.Paragraph(3, words);
  Make();
  reader->GetParagraphText(3, reader->bookState.PageText);
  // Only the upper bound is checked, so where the text is cut may change as long as it stays
  // within the limit.
  EXPECT_LE(std::strlen(reader->bookState.PageText), static_cast<size_t>(kPageTextLimit));
  EXPECT_EQ(Messages(), std::vector<std::string>{"800 is Too many words"});
}

TEST_F(TablesTest, ClampAppliesTheUpperBoundFirst) {
  Make();
  // The lower bound is applied last and so decides when the range is empty: 5 and -5 both end at
  // 0.
  EXPECT_EQ(reader->ClampVariableValue(40, 5), 0);  // count 0, minimum 0
  EXPECT_EQ(reader->ClampVariableValue(40, -5), 0);
  EXPECT_EQ(reader->ClampVariableValue(5, 9), 2);
  EXPECT_EQ(reader->ClampVariableValue(37, 30), 20);
  // The value wraps instead of being clamped: 300 - 256 = 44.
  reader->SetVariableValue(6, 300);  // keeps the low byte
  EXPECT_EQ(reader->VariableValue(6), 44);
}

TEST_F(TablesTest, RestartPointsRecordRestoreAndReset) {
  Make();
  reader->bookState.variables[3].flag = 1;
  // The point stores one less than the number passed in, 176 for 177, and restoring returns that
  // stored number.
  reader->SaveRestartPoint(0, 177);
  EXPECT_EQ(reader->bookState.restartPoints[0].paragraph, 176);
  // The flag of variable 3 lands at index 6, as two bytes for each variable give: 3 * 2.
  EXPECT_EQ(reader->bookState.snapshots[0][6], 1);
  reader->bookState.variables[3].flag = 0;
  // Set after the save, so restoring has to clear it: the snapshot replaces the variables and is
  // not merged into them.
  reader->bookState.variables[4].flag = 1;
  EXPECT_EQ(reader->RestoreRestartPoint(0), 176);
  EXPECT_EQ(reader->bookState.variables[3].flag, 1);
  EXPECT_EQ(reader->bookState.variables[4].flag, 0);

  reader->ResetStory();
  EXPECT_EQ(reader->bookState.restartPoints[0].enabled, 0);
  EXPECT_EQ(reader->bookState.snapshots[0][6], 1);  // the old snapshot stays
  EXPECT_EQ(reader->bookState.variables[3].flag, 0);
  // The snapshot still holds data, yet the command offers no hotword, because the point itself is
  // no longer enabled.
  Build("<u *0 \"Back\">{}<U>");
  EXPECT_EQ(reader->script.hotwordCount, 0);
}

TEST_F(TablesTest, DisplayListJoinsTextsOfTheSameKind) {
  Make();
  reader->AddText("abcde ");
  reader->AddText("fghij");
  EXPECT_EQ(Items(), "T:abcde fghij");
  // Joined texts share one terminator: 6 + 5 characters and a zero byte make 12. Adding an empty
  // text to the same item therefore costs nothing.
  EXPECT_EQ(reader->display.poolUsed, 12);
  reader->AddText("");
  EXPECT_EQ(reader->display.poolUsed, 12);
  // The bold item now ends the list, so even an empty text starts an item of its own and takes one
  // byte for its terminator, 12 to 13.
  reader->BeginBold();
  reader->AddText("");
  EXPECT_EQ(reader->display.poolUsed, 13);
  reader->AddHeading("h");
  reader->SetAlignment(0);
  reader->SetAlignment(1);
  reader->SetAlignment(2);
  EXPECT_EQ(Items(), "T:abcde fghij|B|T:|H:h|AL|AC|AR");
  EXPECT_TRUE(reader->display.buildBold);
  char buffer[4] = "";
  EXPECT_EQ(reader->AddTextAndClear(buffer), 0);
}

TEST_F(TablesTest, TextPoolAndItemListAreBounded) {
  Make();
  // 3,404 characters and their terminator leave one byte of the pool free.
  std::string big(kTextPoolSize - 2, 'x');
  reader->AddText(big.c_str());  // fills 3,405 bytes
  // The line break keeps the next text from joining the previous one. Joined, an empty text would
  // need no byte and the pool would never fill.
  reader->AddLineBreak();
  reader->AddText("");  // the last byte
  EXPECT_EQ(reader->display.poolUsed, kTextPoolSize);
  reader->AddLineBreak();
  reader->AddText("");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Page buffer Overflow"});
  // Text, break, text, break: the text that found no room adds no item, whereas a break needs no
  // pool space and still fits.
  EXPECT_EQ(reader->display.itemCount, 4);

  reader->ClearDisplayList();
  platform.ClearOps();
  // Five items too many give a single message, and the count stays at the maximum.
  for (int i = 0; i < kMaxDisplayItems + 5; ++i) reader->AddLineBreak();
  EXPECT_EQ(reader->display.itemCount, kMaxDisplayItems);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Too many items on the page"});
}

// A platform whose text widths a test sets.
class FixedWidthPlatform : public HeadlessPlatform {
 public:
  // Zero means that a text is as wide as its length times the character width.
  int width = 0;
  Size MeasureText(PageFont font, const char* /*text*/, int length) override {
    fonts.push_back(font);
    return Size{width > 0 ? width : length * charWidth, lineHeight};
  }
  // The font of each measurement in call order, which shows whether a button was measured in bold.
  std::vector<PageFont> fonts;
};

TEST(ControlsTest, ButtonAndEditBoxSizes) {
  TestBook testBook;
  FixedWidthPlatform platform;
  Reader reader(testBook.book(), platform);
  // The sizes below depend on these metrics and on the client rectangle, so they are set before
  // the first control is created.
  reader.layout.averageCharWidth = 7;
  reader.layout.fontLineHeight = 16;
  reader.shell.InitialClientRect = Rect{0, 0, 506, 658};

  reader.CreateEditBox(10);
  EXPECT_EQ(reader.controls.editBoxes[0].width, 142);
  EXPECT_EQ(reader.controls.editBoxes[0].height, 24);
  // A box this long would be wider than the page, so it is held to the client width of 506.
  reader.CreateEditBox(60);
  EXPECT_EQ(reader.controls.editBoxes[1].width, 506);

  // A button is its text's width plus 12: 15 gives 27 here, and 80 gives 92 below.
  platform.width = 15;
  reader.CreateTextButton("ab");
  EXPECT_EQ(reader.controls.buttons[0].width, 27);
  EXPECT_EQ(reader.controls.buttons[0].height, 20);
  platform.width = 80;
  reader.CreateTextButton("abcdefghijklmnopqrst");
  EXPECT_EQ(reader.controls.buttons[1].width, 92);

  // Back to widths by length: the 250 characters are cut to 199 before measuring, giving 1,393 +
  // 12 = 1,405. Unlike an edit box, a button is not held to the client width.
  platform.width = 0;
  const std::string longText(250, 'y');
  reader.CreateTextButton(longText.c_str());
  EXPECT_EQ(reader.controls.buttons[2].textLength, 199);
  EXPECT_EQ(reader.controls.buttons[2].width, 199 * 7 + 12);

  // Bold buttons between BeginBold and EndBold, command buttons always bold.
  platform.fonts.clear();
  reader.CreateButton("OK", 513);
  reader.BeginBold();
  reader.CreateTextButton("b");
  reader.EndBold();
  reader.CreateTextButton("n");
  EXPECT_EQ(platform.fonts,
            (std::vector<PageFont>{PageFont::Bold, PageFont::Bold, PageFont::Normal}));
  EXPECT_EQ(reader.controls.buttons[4].bold, 1);

  // Provisional places one below the other at the left edge.
  EXPECT_EQ(reader.controls.editBoxes[1].y, 25);
  // Edit boxes and buttons share one column in steps of 25, so the first button, created after two
  // edit boxes, stands at 50.
  EXPECT_EQ(reader.controls.buttons[0].y, 50);

  reader.DestroyPageControls();
  EXPECT_EQ(reader.controls.buttonCount, 0);
  EXPECT_EQ(reader.controls.editCount, 0);
  // Emptying the reader's tables is not enough; the platform's own controls must be gone as well.
  for (const HeadlessControl& c : platform.controls) EXPECT_FALSE(c.alive);
}

TEST(ControlsTest, FirstTextButtonAfterACommandButtonIsNumberedByTheTable) {
  TestBook testBook;
  HeadlessPlatform platform;
  Reader reader(testBook.book(), platform);
  reader.CreateButton("INSTRUCTIONS", 513);
  // The command button keeps its own number, 513, but occupies entry 0 of the table, so this
  // button is entry 1 and gets 5001.
  EXPECT_EQ(reader.CreateTextButton("x"), 5001);
  EXPECT_EQ(platform.controls[0].kind, ControlKind::CommandButton);
  EXPECT_EQ(platform.controls[0].text, "INSTRUCTIONS");
  EXPECT_EQ(platform.controls[1].kind, ControlKind::PageButton);
}

TEST(ControlsTest, FailedButtonReportsAndCloses) {
  TestBook testBook;
  HeadlessPlatform platform;
  platform.failControls = true;
  Reader reader(testBook.book(), platform);
  reader.CreateTextButton("x");
  reader.CreateEditBox(3);
  // Stops the test here if the count differs, since the checks below index into the list.
  ASSERT_EQ(platform.ops.size(), 3u);
  EXPECT_EQ(platform.ops[0].text, "Could not create button");
  EXPECT_EQ(platform.ops[0].caption, " Error 8");
  EXPECT_TRUE(platform.closePosted);
  EXPECT_EQ(platform.ops[2].text, "Null Edit Box");
  EXPECT_EQ(platform.ops[2].caption, "Bad Edit Box");
}

}  // namespace
}  // namespace qm::test
