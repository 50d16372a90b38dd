// Page controls on the page: their placement by the layout, visibility above the toolbar,
// focus, the extra repaint after a move; the drawing of page buttons and the edit box keys.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "shell/reader_internals.h"
#include "tests/layout/layout_fixture.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

class ControlsTest : public LayoutTest {
 protected:
  std::string Handle(ControlHandle h) const { return "#" + std::to_string(h); }
  std::string Edit(int n) const { return Handle(Inside(*reader).controls.editHandles[n]); }
  std::string Button(int n) const { return Handle(Inside(*reader).controls.buttonHandles[n]); }
};

TEST_F(ControlsTest, AnEditBoxFollowsTheTextTakesFocusAndAsksForOneMoreRepaint) {
  Prepare();
  Inside(*reader).page.AddText("Answer: ");
  Inside(*reader).page.CreateEditBox(10);  // 142 x 24
  const std::vector<std::string> pass = {"text N (24,0,482,24) 0x824 \"Answer: \"",
                                         "show " + Edit(0)};
  EXPECT_EQ(Paint(), (std::vector<std::string>{
                         pass[0], pass[1], "move " + Edit(0) + " (80,0,222,24)", "focus " + Edit(0),
                         "repaint", pass[0], pass[1], "focus " + Edit(0)}));
  EXPECT_EQ(Inside(*reader).controls.editBoxes[0].x, 80);
  EXPECT_EQ(Inside(*reader).controls.editBoxes[0].y, 0);
  EXPECT_EQ(Inside(*reader).scroll.lastPageHeight, 25);
  // Everything is in place now: the next paint moves nothing and repaints nothing more.
  EXPECT_EQ(Paint(), (std::vector<std::string>{pass[0], pass[1], "focus " + Edit(0)}));
}

TEST_F(ControlsTest, ButtonsInARowTextButtonsKeepTwoPixelsApart) {
  Prepare();
  Inside(*reader).page.CreateTextButton("Go");  // 26 x 20
  Inside(*reader).page.CreateTextButton("Go");
  Inside(*reader).page.CreatePictureButton(2);  // 100 x 50
  Inside(*reader).page.CreatePictureButton(2);
  const std::vector<std::string> drawn = Paint();
  const std::vector<std::string> expected = {
      "show " + Button(0), "move " + Button(0) + " (24,0,50,20)",
      "show " + Button(1), "move " + Button(1) + " (52,0,78,20)",
      "show " + Button(2), "move " + Button(2) + " (80,0,180,50)",
      "show " + Button(3), "move " + Button(3) + " (180,0,280,50)",
      "repaint",           "show " + Button(0),
      "show " + Button(1), "show " + Button(2),
      "show " + Button(3)};
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(Inside(*reader).scroll.lastPageHeight, 51);
}

TEST_F(ControlsTest, ControlsThatDoNotFitOnTheRestOfTheLineGoToTheNext) {
  struct Case {
    const char* name;
    int textLength;  // characters of text before the control
    int maxChars;    // 0: a "Go" button (26 wide), else an edit box for that many
    Rect placed;
    int32_t pageHeight;
  };
  const Case cases[] = {
      {"button on the rest of the line", 60, 0, {444, 0, 470, 20}, 21},
      {"button below a full line", 62, 0, {24, 16, 50, 36}, 37},
      // 2 x 60 x 7 + 2 is cut to the initial client width, wider than the text: an empty
      // line of the font's height stays above it.
      {"edit box wider than the text width", 0, 60, {24, 16, 530, 40}, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare();
    if (c.textLength > 0) Inside(*reader).page.AddText(std::string(c.textLength, 'x').c_str());
    ControlHandle handle;
    if (c.maxChars > 0) {
      Inside(*reader).page.CreateEditBox(static_cast<int16_t>(c.maxChars));
      handle = Inside(*reader).controls.editHandles[0];
    } else {
      Inside(*reader).page.CreateTextButton("Go");
      handle = Inside(*reader).controls.buttonHandles[0];
    }
    Paint();
    EXPECT_EQ(platform.Control(handle)->rect, c.placed);
    EXPECT_EQ(Inside(*reader).scroll.lastPageHeight, c.pageHeight);
  }
}

TEST_F(ControlsTest, AControlIsShownOnlyWhileItsBottomIsAboveTheToolbar) {
  struct Case {
    int32_t pageBottom;
    int32_t origin;
    bool visible;
  };
  // The button is 20 high at the top of the page.
  const Case cases[] = {{20, 0, false}, {21, 0, true}, {120, -100, true}, {633, -100, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pageBottom << " " << c.origin);
    Prepare();
    Inside(*reader).window.PageRect.bottom = c.pageBottom;
    Inside(*reader).page.CreateTextButton("Go");
    // Scrolled: the range is already set for this page, so it is drawn at that origin.
    Inside(*reader).scroll.scrollOrigin = c.origin;
    Inside(*reader).scroll.lastPageHeight = 21;
    Inside(*reader).scroll.lastPageSize = kPageHeight;
    Paint();
    EXPECT_EQ(platform.Control(Inside(*reader).controls.buttonHandles[0])->visible, c.visible);
    EXPECT_EQ(platform.Control(Inside(*reader).controls.buttonHandles[0])->rect.top, c.origin);
  }
}

TEST_F(ControlsTest, APaintChangesNoPageTablesAndRepeatsItself) {
  Prepare();
  Build(
      "<H>Title<J><F>Some <B>bold<D> text<T>tab <v 2><M \"Go\" 5> and <S (red) 40 41>"
      "<P><W 1>centred <V 3>after <U>more<G>");
  ASSERT_TRUE(Messages().empty());
  ASSERT_EQ(Inside(*reader).controls.buttonCount, 1);
  ASSERT_EQ(Inside(*reader).controls.editCount, 1);
  const DisplayState display = Inside(*reader).display;
  const ScriptState script = Inside(*reader).script;
  const BookState book = Inside(*reader).bookState;
  const ShellState shell = Inside(*reader).shell;
  Paint();
  const std::vector<std::string> second = Paint();
  const std::vector<std::string> third = Paint();
  EXPECT_EQ(second, third);
  EXPECT_EQ(std::memcmp(&display, &Inside(*reader).display, sizeof display), 0);
  EXPECT_EQ(std::memcmp(&script, &Inside(*reader).script, sizeof script), 0);
  EXPECT_EQ(std::memcmp(&book, &Inside(*reader).bookState, sizeof book), 0);
  EXPECT_EQ(std::memcmp(&shell, &Inside(*reader).shell, sizeof shell), 0);
}

TEST_F(ControlsTest, ControlsFarBelowTheTopAreMovedOnce) {
  // The records keep y in 16 bits; a page taller than that must still settle.
  Prepare();
  constexpr uint16_t kTallPicture = kTestPictureBase + 5;
  platform.bitmaps[kTallPicture] = Size{10, 20000};
  Inside(*reader).page.AddPicture(5, 0);
  Inside(*reader).page.AddPicture(5, 0);
  Inside(*reader).page.CreateTextButton("Go");
  std::vector<std::string> drawn = Paint();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "repaint"), 1);
  EXPECT_EQ(platform.Control(Inside(*reader).controls.buttonHandles[0])->rect.top, 40000);
  drawn = Paint();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "repaint"), 0);
}

TEST_F(ControlsTest, PageButtonsDrawTheirTextOrBitmapTheSameInEveryState) {
  Prepare();
  Inside(*reader).page.CreateButton("Menu",
                                    command::kSoundOk);  // a command button: the platform draws it
  Inside(*reader).page.BeginBold();
  Inside(*reader).page.CreateTextButton("Bold");
  Inside(*reader).page.EndBold();
  Inside(*reader).page.CreateTextButton("Plain");
  Inside(*reader).page.CreatePictureButton(2);
  struct Case {
    int id;
    std::string drawn;  // "" when nothing is drawn
  };
  const Case cases[] = {
      {command::kSoundOk, ""},
      {kPageButtonIdBase + 1, "text B (0,0,40,20) 0x801 \"Bold\""},
      {kPageButtonIdBase + 2, "text N (0,0,40,20) 0x801 \"Plain\""},
      {kPageButtonIdBase + 3, "bitmap 1702 at 0,0"},
      {kPageButtonIdBase + 4, ""},  // no such button
      {kPageButtonIdBase - 1, ""},
  };
  for (const Case& c : cases) {
    platform.ClearOps();
    Inside(*reader).page.DrawPageButton(c.id, Rect{0, 0, 40, 20});
    // The face first; the number mark (inverted pixels, below) follows it.
    std::vector<std::string> drawn = Drawn();
    std::erase_if(drawn, [](const std::string& line) { return line.starts_with("invert"); });
    EXPECT_EQ(drawn,
              c.drawn.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.drawn})
        << c.id;
  }
}

// The pixels the inverted rectangles of one button drawing leave changed, as rows of # and .
std::vector<std::string> InvertedPixels(const std::vector<HeadlessOp>& ops, int width, int height) {
  std::vector<std::string> rows(static_cast<size_t>(height), std::string(width, '.'));
  for (const HeadlessOp& op : ops) {
    if (op.type != HeadlessOp::Invert) continue;
    for (int y = std::max(0, op.rect.top); y < std::min(height, op.rect.bottom); ++y) {
      for (int x = std::max(0, op.rect.left); x < std::min(width, op.rect.right); ++x) {
        char& pixel = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
        pixel = pixel == '#' ? '.' : '#';
      }
    }
  }
  return rows;
}

TEST_F(ControlsTest, PageButtonsShowTheDigitThatChoosesThemAndTheirFocus) {
  // The choices are counted in page order past the command button; the tenth has no digit.
  Prepare();
  Inside(*reader).page.CreateButton("Menu", command::kSoundOk);
  for (int i = 0; i < 10; ++i) Inside(*reader).page.CreateTextButton("Go");
  Inside(*reader).page.CreatePictureButton(2);
  struct Case {
    int id;
    bool focused;
    std::vector<std::string> pixels;  // the left 8 of 12 columns
  };
  const std::vector<std::string> none(12, "........");
  const Case cases[] = {
      {kPageButtonIdBase + 1,
       false,
       {"........", "........", "........", "..#.....", ".##.....", "..#.....", "..#.....",
        ".###....", "........", "........", "........", "........"}},
      {kPageButtonIdBase + 3,
       false,
       {"........", "........", "........", ".##.....", "...#....", "..#.....", "...#....",
        ".##.....", "........", "........", "........", "........"}},
      {kPageButtonIdBase + 3,
       true,
       {"########", "........", "........", ".##.....", "...#....", "..#.....", "...#....",
        ".##.....", "........", "........", "........", "########"}},
      {kPageButtonIdBase + 10, false, none},
      {kPageButtonIdBase + 10,
       true,
       {"########", "........", "........", "........", "........", "........", "........",
        "........", "........", "........", "........", "########"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    platform.ClearOps();
    Inside(*reader).page.DrawPageButton(c.id, Rect{0, 0, 12, 12}, c.focused);
    std::vector<std::string> pixels = InvertedPixels(platform.ops, 12, 12);
    for (std::string& row : pixels) row.resize(8);
    EXPECT_EQ(pixels, c.pixels);
  }
  // On a picture the digit stands in an inverted patch: its own pixels keep the picture's
  // colours.
  Prepare();
  Inside(*reader).page.CreatePictureButton(2);
  platform.ClearOps();
  Inside(*reader).page.DrawPageButton(kPageButtonIdBase, Rect{0, 0, 8, 10});
  EXPECT_EQ(InvertedPixels(platform.ops, 8, 10),
            (std::vector<std::string>{"#####...", "##.##...", "#..##...", "##.##...", "##.##...",
                                      "#...#...", "#####...", "........", "........", "........"}));
}

TEST_F(ControlsTest, EditBoxKeys) {
  testBook.Paragraphs(kMaxParagraphs);
  Prepare();
  struct Case {
    int key;
    bool taken;
    int16_t paragraph;   // where the page is afterwards
    int32_t scrolledTo;  // the scroll position afterwards
  };
  const Case cases[] = {
      {kVkReturn, true, 41, 0}, {kVkTab, true, 41, 0},  {kVkDown, true, 2, 16},
      {kVkUp, true, 2, 0},      {kVkNext, false, 2, 0}, {kVkPrior, false, 2, 0},
      {'R', false, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Inside(*reader).nav.CurrentParagraph = 2;
    std::string page = "<S (red) 40 41>";
    for (int i = 0; i < 60; ++i) page += "line<U>";  // taller than the scroll page
    Build(page);
    Inside(*reader).page.ResetScrollPosition();
    Paint();
    const int16_t id = kEditBoxIdBase;
    if (c.key == kVkUp) Inside(*reader).page.ScrollPage(kSbLineDown, 0);
    platform.Control(Inside(*reader).controls.editHandles[0])->text = "red";
    EXPECT_EQ(reader->OnEditKey(id, c.key), c.taken);
    EXPECT_EQ(Inside(*reader).nav.CurrentParagraph, c.paragraph);
    EXPECT_EQ(Inside(*reader).scroll.bar.pos, c.scrolledTo);
  }
}

}  // namespace
}  // namespace qm::test
