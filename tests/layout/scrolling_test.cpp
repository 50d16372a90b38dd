// The scroll range from the page height, the clamping of positions as a Win32 scroll bar does,
// scroll requests, the main window's scroll keys, and what a paint does to the position.
#include "display/scrolling.h"

#include <string>
#include <vector>

#include "shell/reader_internals.h"
#include "tests/layout/layout_fixture.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

class ScrollingTest : public LayoutTest {
 protected:
  // A page of lines of text, each 16 pixels high (line breaks between them).
  void BuildLines(int lines) {
    for (int i = 0; i < lines; ++i) {
      Inside(*reader).page.AddText("line");
      Inside(*reader).page.AddLineBreak();
    }
  }
};

TEST_F(ScrollingTest, RangeIsAWholeNumberOfPagesOrDisabled) {
  struct Case {
    int32_t height;
    int32_t max;
    int32_t lastPosition;
  };
  const Case cases[] = {
      {1000, 1200, 801}, {800, 800, 401}, {801, 1200, 801}, {401, 800, 401},
      {400, 399, 0},     {300, 399, 0},   {0, 399, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    Prepare();
    platform.Attach(nullptr);  // the repaint after the scroll is recorded, not run
    Inside(*reader).scroll.lastPageHeight = -1;  // a range was set for another page
    Inside(*reader).page.UpdateScrollRange(c.height);
    EXPECT_EQ(Inside(*reader).scroll.scrollMax, c.max);
    EXPECT_EQ(Bars(), std::vector<std::string>{std::to_string(c.max) + " 400 0"});
    Inside(*reader).page.ScrollPage(kSbBottom, 0);
    EXPECT_EQ(Inside(*reader).scroll.bar.pos, c.lastPosition);
    EXPECT_EQ(Inside(*reader).scroll.scrollOrigin, -c.lastPosition);
  }
}

TEST_F(ScrollingTest, RequestsMoveThePageAndRepaintOnlyWhenThePositionChanges) {
  struct Case {
    int request;
    int track;
    int32_t position;  // from 100, in a range of 1200 with a page of 400 (last position 801)
  };
  const Case cases[] = {
      {kSbLineUp, 0, 84},         {kSbLineDown, 0, 116},      {kSbPageUp, 0, 0},
      {kSbPageDown, 0, 500},      {kSbThumbPosition, 0, 100}, {kSbThumbTrack, 300, 300},
      {kSbThumbTrack, 5000, 801}, {kSbThumbTrack, -5, 0},     {kSbTop, 0, 0},
      {kSbBottom, 0, 801},        {kSbEndScroll, 0, 100},     {99, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "request " << c.request << " track " << c.track);
    Prepare();
    platform.Attach(nullptr);  // the repaint is recorded, not run
    Inside(*reader).page.UpdateScrollRange(1000);
    Inside(*reader).page.ScrollPage(kSbThumbTrack, 100);
    ASSERT_EQ(Inside(*reader).scroll.scrollOrigin, -100);
    platform.ClearOps();
    Inside(*reader).page.ScrollPage(c.request, c.track);
    EXPECT_EQ(Inside(*reader).scroll.bar.pos, c.position);
    EXPECT_EQ(Inside(*reader).scroll.scrollOrigin, -c.position);
    EXPECT_EQ(Bars(), std::vector<std::string>{"1200 400 " + std::to_string(c.position)});
    std::vector<std::string> expected;
    if (c.position != 100) expected = {"scroll " + std::to_string(100 - c.position), "repaint"};
    EXPECT_EQ(Drawn(), expected);
  }
}

TEST_F(ScrollingTest, ScrollingMovesThePageAreaAboveTheToolbar) {
  Prepare();
  platform.Attach(nullptr);
  Inside(*reader).page.UpdateScrollRange(1000);
  platform.ClearOps();
  Inside(*reader).page.ScrollPage(kSbLineDown, 0);
  ASSERT_EQ(platform.ops.size(), 3u);  // bar, scroll, repaint
  EXPECT_EQ(platform.ops[1].type, HeadlessOp::ScrollArea);
  EXPECT_EQ(platform.ops[1].rect, Inside(*reader).window.PageRect);
  EXPECT_EQ(platform.ops[1].value, -kScrollLine);
}

TEST_F(ScrollingTest, ScrollKeysOfTheMainWindow) {
  struct Case {
    int key;
    int request;  // -1: not a scroll key
  };
  const Case cases[] = {{kVkPrior, kSbPageUp}, {kVkNext, kSbPageDown}, {kVkEnd, kSbBottom},
                        {kVkHome, kSbTop},     {kVkUp, kSbLineUp},     {kVkDown, kSbLineDown},
                        {kVkTab, -1},          {kVkReturn, -1},        {'A', -1}};
  for (const Case& c : cases) {
    int request = -1;
    EXPECT_EQ(ScrollKeyRequest(c.key, &request), c.request >= 0) << c.key;
    EXPECT_EQ(request, c.request) << c.key;
  }
}

TEST_F(ScrollingTest, APaintAfterAScrollKeepsThePosition) {
  Prepare();
  BuildLines(60);  // 960 pixels: a range of 1200
  Paint();
  ASSERT_EQ(Inside(*reader).scroll.scrollMax, 1200);
  Inside(*reader).page.ScrollPage(kSbPageDown, 0);
  ASSERT_EQ(Inside(*reader).scroll.bar.pos, kPageHeight);
  // The scroll's own paint and a later one draw from the origin and leave it there.
  Paint();
  EXPECT_EQ(Inside(*reader).scroll.bar.pos, kPageHeight);
  EXPECT_EQ(Inside(*reader).scroll.scrollOrigin, -kPageHeight);
  EXPECT_TRUE(Bars().empty());
  EXPECT_EQ(Drawn().front(), "text N (24,-400,482,-384) 0x824 \"line\"");
}

TEST_F(ScrollingTest, ANewHeightOrPageSizePutsThePageBackAtItsTop) {
  Prepare();
  BuildLines(60);
  Paint();
  Inside(*reader).page.ScrollPage(kSbLineDown, 0);
  // A smaller window: the bar gets the new page at once, the paint after it a new range.
  platform.ClearOps();
  Inside(*reader).page.SetPageHeight(300 + kScrollPageMargin);
  EXPECT_EQ(Bars(), std::vector<std::string>{"1200 300 16"});
  EXPECT_EQ(Inside(*reader).scroll.scrollOrigin, -kScrollLine);
  const std::vector<std::string> drawn = Paint();
  EXPECT_EQ(Inside(*reader).scroll.scrollMax, 1200);
  EXPECT_EQ(Inside(*reader).scroll.bar.pos, 0);
  EXPECT_EQ(Inside(*reader).scroll.scrollOrigin, 0);
  EXPECT_EQ(Bars(), std::vector<std::string>{"1200 300 0"});
  // Drawn scrolled once, then once more from the top.
  ASSERT_EQ(drawn.size(), 2u * 60 + 1);
  EXPECT_EQ(drawn[0], "text N (24,-16,482,0) 0x824 \"line\"");
  EXPECT_EQ(drawn[60], "repaint");
  EXPECT_EQ(drawn[61], "text N (24,0,482,16) 0x824 \"line\"");

  // A rebuild forgets the height: the next paint sets the range even for the same page.
  Inside(*reader).page.ResetScrollPosition();
  Paint();
  EXPECT_EQ(Bars(), std::vector<std::string>{"1200 300 0"});
}

TEST_F(ScrollingTest, PageSizesOfZeroOrLessDivideByNothing) {
  struct Case {
    int clientHeight;  // 43: a scroll page of 0; 0: a minimised window
    int32_t height;
    int32_t max;
    int32_t lastPosition;
  };
  const Case cases[] = {{43, 500, 500, 500}, {0, 500, 500, 500}, {43, 0, -1, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clientHeight << " " << c.height);
    Prepare();
    platform.Attach(nullptr);
    Inside(*reader).page.SetPageHeight(c.clientHeight);
    EXPECT_EQ(Inside(*reader).scroll.bar.page, 0);
    Inside(*reader).scroll.lastPageHeight = -1;
    Inside(*reader).page.UpdateScrollRange(c.height);
    EXPECT_EQ(Inside(*reader).scroll.scrollMax, c.max);
    Inside(*reader).page.ScrollPage(kSbBottom, 0);
    EXPECT_EQ(Inside(*reader).scroll.bar.pos, c.lastPosition);
    Inside(*reader).page.ScrollPage(kSbPageUp, 0);  // a page of 0 moves nothing
    EXPECT_EQ(Inside(*reader).scroll.bar.pos, c.lastPosition);
  }
}

TEST(ClampScrollPosition, StopsWhereAWin32ScrollBarStops) {
  struct Case {
    ScrollBarState bar;
    int64_t wanted;
    int32_t position;
  };
  const Case cases[] = {
      {{1200, 400, 0}, 801, 801}, {{1200, 400, 0}, 802, 801},
      {{1200, 400, 0}, -1, 0},    {{399, 400, 0}, 10, 0},
      {{500, 0, 0}, 600, 500},    {{500, 1, 0}, 600, 500},
      {{-1, 0, 0}, 5, 0},         {{1200, 400, 0}, int64_t{1} << 40, 801},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClampScrollPosition(c.bar, c.wanted), c.position)
        << c.bar.max << " " << c.bar.page << " " << c.wanted;
  }
}

}  // namespace
}  // namespace qm::test
