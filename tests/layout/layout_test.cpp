// Layout of small display lists: wrapping, alignment, bold, tabs, breaks, headings, pictures
// and the pending line, checked against what the paint draws. Characters are 7 pixels wide
// and 16 high; the text runs from x = 24 to 482, so a line takes pieces narrower than 458.
#include <functional>
#include <string>
#include <vector>

#include "shell/reader_internals.h"
#include "tests/layout/layout_fixture.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

// n words "word" separated by spaces.
std::string Words(int n) {
  // For n above 0 the result is 5n - 1 characters long, with no space at the end: Words(20) is 99
  // characters, or 693 pixels at 7 each. For 0 it is empty.
  std::string text;
  for (int i = 0; i < n; ++i) text += i ? " word" : "word";
  return text;
}

// Twenty words: a line takes thirteen and their spaces (455 pixels), seven are left over.
const std::string kTwenty = Words(20);
const std::string kFirstLine = Words(13) + " ";
// These 34 characters are 238 pixels wide, the figure behind the centred position 122 further
// down.
const std::string kRest = Words(7);

// One table row: a display list to build and what a single paint of it must leave behind.
struct PaintCase {
  const char* name;
  // Runs on a freshly prepared reader before the paint, so it may also overwrite layout or window
  // fields that Prepare() has set.
  std::function<void(Reader&)> build;
  // Compared as a whole and in order, so an extra, absent or reordered call fails the case. Calls
  // for which Describe() gives "" don't count.
  std::vector<std::string> drawn;
  // Where the layout ends vertically. A page that ends in a pending line counts that line's height
  // plus 1, so one 16-pixel line gives 17; a page that ends in a heading gets no extra pixel.
  int32_t pageHeight;
};

// Must match the DrawText form of Describe() character for character, as the two are compared as
// strings. Flags are passed as the printed hex text, and the " on <id>" part is left out, so a
// text drawn with a nonzero id never matches.
std::string Text(const char* font, int left, int top, int right, int bottom, const char* flags,
                 const std::string& text) {
  return std::string("text ") + font + " (" + std::to_string(left) + "," + std::to_string(top) +
         "," + std::to_string(right) + "," + std::to_string(bottom) + ") " + flags + " \"" + text +
         "\"";
}

// A piece of a line: left-aligned at x, vertically centred in the line from top to bottom.
std::string Piece(int x, int top, int bottom, const std::string& text, const char* font = "N") {
  // 482 is the client width of 506 less the 24-pixel margin. The rectangle reaches to that limit
  // whatever the width of the text, so a wrong text width shows up in the x of the following
  // piece.
  return Text(font, x, top, 482, bottom, "0x824", text);
}

class PaintCasesTest : public LayoutTest {
 protected:
  // Each case starts from its own Prepare(), so fields changed by one build function don't carry
  // over to the next. Paint() has to come before the other two checks, which read what the pass
  // left: the page height, and a pending line that must have been emptied by the end.
  void Run(const std::vector<PaintCase>& cases) {
    for (const PaintCase& c : cases) {
      SCOPED_TRACE(c.name);
      Prepare();
      c.build(*reader);
      EXPECT_EQ(Paint(), c.drawn);
      EXPECT_EQ(Inside(*reader).scroll.lastPageHeight, c.pageHeight);
      EXPECT_EQ(Inside(*reader).layout.pendingCount, 0);
    }
  }
};

TEST_F(PaintCasesTest, TextWrapsAndLinesAreDrawnWhenComplete) {
  Run({
      {"short texts share a line that is drawn when complete",
       [](Reader& r) {
         Inside(r).page.AddText("Hello ");
         Inside(r).page.SetAlignment(0);
         Inside(r).page.AddText("world");
       },
       {Piece(24, 0, 16, "Hello "), Piece(66, 0, 16, "world")},
       17},
      {"a run from the margin draws full lines at once, its last line later",
       [](Reader& r) { Inside(r).page.AddText(kTwenty.c_str()); },
       {Piece(24, 0, 16, kFirstLine), Piece(24, 17, 33, kRest)},
       34},
      {"a run from mid-line: the part that fits joins the line, the rest starts at the margin",
       [](Reader& r) {
         // "Start " takes 42 pixels, so the run begins at 66 with 416 left. A word is measured
         // with the space after it: eleven words need 385 pixels, twelve need 420 and don't fit,
         // although without the last space they would take 413.
         Inside(r).page.AddText("Start ");
         Inside(r).page.SetAlignment(0);
         Inside(r).page.AddText(kTwenty.c_str());
       },
       {Piece(24, 0, 16, "Start "), Piece(66, 0, 16, Words(11) + " "), Piece(24, 17, 33, Words(9))},
       34},
      {"a word that does not fit on the rest of the line goes to the next",
       [](Reader& r) {
         // 64 characters end at 24 + 448 = 472. The 10 pixels left are too few for the 14 of "yy",
         // which moves down whole instead of being split.
         Inside(r).page.AddText(std::string(64, 'x').c_str());
         Inside(r).page.SetAlignment(0);
         Inside(r).page.AddText("yy");
       },
       {Piece(24, 0, 16, std::string(64, 'x')), Piece(24, 17, 33, "yy")},
       34},
      {"a text exactly as wide as the space left does not fit",
       [](Reader& r) {
         // The limit becomes 510 - 24 = 486, and 66 characters are exactly 462 pixels wide. The
         // fit test is strict, so 65 stay and one wraps.
         Inside(r).window.PageRect.right = 510;  // 462 pixels of text width: 66 characters
         Inside(r).page.AddText(std::string(66, 'x').c_str());
       },
       {Text("N", 24, 0, 486, 16, "0x824", std::string(65, 'x')),
        Text("N", 24, 17, 486, 33, "0x824", "x")},
       34},
      {"line break, paragraph break and wrapped line step by height, twice it, height + 1",
       [](Reader& r) {
         // The tops follow from the steps: the line break moves from 0 to 16, the paragraph break
         // adds 32 to reach 48, and the closing pending line adds 16 + 1 to end at 65.
         Inside(r).page.AddText("a");
         Inside(r).page.AddLineBreak();
         Inside(r).page.AddText("b");
         Inside(r).page.AddParagraphBreak();
         Inside(r).page.AddText("c");
       },
       {Piece(24, 0, 16, "a"), Piece(24, 16, 32, "b"), Piece(24, 48, 64, "c")},
       65},
      {"a break before anything advances by the line height the last pass left",
       [](Reader& r) {
         // Prepare() sets this to the font's height, with which the break would push "a" down to
         // 16. With 0 the break adds nothing and the text stays at the top.
         Inside(r).layout.lineHeight = 0;  // the first pass ever
         Inside(r).page.AddLineBreak();
         Inside(r).page.AddText("a");
       },
       {Piece(24, 0, 16, "a")},
       17},
      {"an empty display list has no height", [](Reader&) {}, {}, 0},
  });
}

TEST_F(PaintCasesTest, AlignmentAndBold) {
  Run({
      {"centred: full lines centred by the platform, the pending line from (482 - width) / 2",
       [](Reader& r) {
         // The two lines are centred in different ways. The full line keeps the rectangle 24 to
         // 482 and carries other flags, while the pending line gets a computed x: (482 - 238) / 2
         // = 122.
         Inside(r).page.SetAlignment(1);
         Inside(r).page.AddText(kTwenty.c_str());
       },
       {Text("N", 24, 0, 482, 16, "0x825", kFirstLine), Piece(122, 17, 33, kRest)},
       34},
      {"centred line of odd spare width truncates",
       [](Reader& r) {
         // Three characters are 21 pixels wide, and (482 - 21) / 2 = 230.5 becomes 230.
         Inside(r).page.SetAlignment(1);
         Inside(r).page.AddText("abc");
       },
       {Piece(230, 0, 16, "abc")},
       17},
      {"right-aligned line ends at the right limit",
       [](Reader& r) {
         Inside(r).page.SetAlignment(2);
         Inside(r).page.AddText("abc");
       },
       {Piece(461, 0, 16, "abc")},
       17},
      {"the alignment at the time of drawing governs the pending line",
       [](Reader& r) {
         // The text is still pending when the alignment changes, so it is placed by the new value:
         // 482 - 21 = 461.
         Inside(r).page.AddText("abc");
         Inside(r).page.SetAlignment(2);
       },
       {Piece(461, 0, 16, "abc")},
       17},
      {"bold in the middle of a line affects only the pieces after it",
       [](Reader& r) {
         // The switch must not touch what is already pending: "plain " stays normal. Bold text
         // advances by the same 7 pixels a character here, so " end" starts at 66 + 28 = 94.
         Inside(r).page.AddText("plain ");
         Inside(r).page.BeginBold();
         Inside(r).page.AddText("bold");
         Inside(r).page.EndBold();
         Inside(r).page.AddText(" end");
       },
       {Piece(24, 0, 16, "plain "), Piece(66, 0, 16, "bold", "B"), Piece(94, 0, 16, " end")},
       17},
      {"bold on an empty line affects the next piece directly, full lines too",
       [](Reader& r) {
         // Bold is not ended, so it has to outlast the wrap and apply to the leftover words as
         // well.
         Inside(r).page.BeginBold();
         Inside(r).page.AddText(kTwenty.c_str());
       },
       {Text("B", 24, 0, 482, 16, "0x824", kFirstLine), Piece(24, 17, 33, kRest, "B")},
       34},
      {"many switches in a row on one line keep the line whole",
       [](Reader& r) {
         Inside(r).page.AddText("a");
         // If the switches used up the entries of the pending line, it would overflow and "b"
         // would land on the next line. It must follow "a" directly, at 24 + 7 = 31.
         for (int i = 0; i < 3 * kPendingLineSize; ++i) {
           Inside(r).page.BeginBold();
           Inside(r).page.EndBold();
         }
         Inside(r).page.AddText("b");
       },
       {Piece(24, 0, 16, "a"), Piece(31, 0, 16, "b")},
       17},
  });
}

TEST_F(PaintCasesTest, TabsCountFromTheClientAreasLeftEdge) {
  Run({
      {"tabs at 24 and 28 with tab width 14 go to 28 and 42",
       [](Reader& r) {
         // Stops are multiples of 14 from x = 0. Counted from the margin they would be 38 and 52
         // instead.
         Inside(r).page.AddTab();
         Inside(r).page.AddTab();
         Inside(r).page.AddText("x");
       },
       {Piece(42, 0, 16, "x")},
       17},
      {"a tab whose stop reaches the right limit is ignored (it adds no width)",
       [](Reader& r) {
         Inside(r).page.SetAlignment(1);
         // The centred position shows whether the tab added width: (482 - 455) / 2 gives 13,
         // whereas a line stretched to 490 would start further left.
         Inside(r).page.AddText(std::string(65, 'x').c_str());  // ends at 479; the next stop is 490
         Inside(r).page.AddTab();
       },
       {Piece(13, 0, 16, std::string(65, 'x'))},
       17},
      {"a tab width of 0 (failed metrics) places no stops",
       [](Reader& r) {
         // The position must stay as it is when there is no width to compute a stop from, so "x"
         // is drawn at the margin.
         Inside(r).layout.tabWidth = 0;
         Inside(r).page.AddTab();
         Inside(r).page.AddText("x");
       },
       {Piece(24, 0, 16, "x")},
       17},
  });
}

TEST_F(PaintCasesTest, HeadingsAndPictures) {
  Run({
      {"a heading at the top is drawn bold across the client area and inverted",
       [](Reader& r) {
         // The heading's band spans the whole client width, 0 to 506, and not just the text area.
         // It advances by 16 without the extra pixel, so the text below ends the page at 16 + 16 +
         // 1 = 33.
         Inside(r).page.AddHeading("Title");
         Inside(r).page.AddText("x");
       },
       {Text("B", 0, 0, 506, 16, "0x821", "Title"), "invert (0,0,506,16)", Piece(24, 16, 32, "x")},
       33},
      {"a heading below the first line gets the band of its own line",
       [](Reader& r) {
         Inside(r).page.AddText("a");
         Inside(r).page.AddLineBreak();
         Inside(r).page.AddHeading("T");
       },
       {Piece(24, 0, 16, "a"), Text("B", 0, 16, 506, 32, "0x821", "T"), "invert (0,16,506,32)"},
       32},
      {"only the first line of a long heading is shown",
       [](Reader& r) { Inside(r).page.AddHeading(kTwenty.c_str()); },
       {Text("B", 0, 0, 506, 16, "0x821", kFirstLine), "invert (0,0,506,16)"},
       16},
      {"the pending line is not drawn before a heading",
       [](Reader& r) {
         // "a" has no break after it, so it is still pending when the heading is drawn. It stays
         // pending, moves below the band and is drawn at the end of the paint, after text that was
         // added later.
         Inside(r).page.AddText("a");
         Inside(r).page.AddHeading("T");
       },
       {Text("B", 0, 0, 506, 16, "0x821", "T"), "invert (0,0,506,16)", Piece(24, 16, 32, "a")},
       33},
      {"an inline picture lets the text go on; the line takes its height",
       [](Reader& r) {
         Inside(r).page.AddPicture(2, 1);
         Inside(r).page.AddText("after");
       },
       {"bitmap 1702 at 24,0", Piece(124, 0, 50, "after")},
       51},
      {"a picture with flag 0 ends its line below itself",
       [](Reader& r) {
         // With flag 0 the position returns to the margin at y = 50, and the text starts a line of
         // normal height there: 50 + 16 + 1 = 67.
         Inside(r).page.AddPicture(2, 0);
         Inside(r).page.AddText("after");
       },
       {"bitmap 1702 at 24,0", Piece(24, 50, 66, "after")},
       67},
      {"a picture wider than the rest of a non-empty line moves to the next line",
       [](Reader& r) {
         // The picture moves down by the plain line height, to 16, and not by the height + 1 of a
         // wrapped text line. The page then ends at 16 + 50 + 1 = 67.
         Inside(r).page.AddText(std::string(60, 'x').c_str());  // ends at 444; 38 pixels are left
         Inside(r).page.AddPicture(2, 1);
       },
       {Piece(24, 0, 16, std::string(60, 'x')), "bitmap 1702 at 24,16"},
       67},
      {"a picture wider than an empty line stays on it",
       [](Reader& r) { Inside(r).page.AddPicture(3, 0); },
       {"bitmap 1703 at 24,0"},
       30},
      {"a bitmap that cannot be loaded is as wide as the right limit and draws nothing",
       [](Reader& r) {
         // Taking up the full width leaves no room beside it, so "x" wraps. The failed picture
         // adds no height of its own: the step is the usual 16 + 1.
         Inside(r).page.AddPicture(4, 1);
         Inside(r).page.AddText("x");
       },
       {Piece(24, 17, 33, "x")},
       34},
  });
}

// Faults of the plain algorithm that the layout mends.
TEST_F(PaintCasesTest, LimitsThatTheLayoutKeeps) {
  // The first three cases turn on 65 characters being 455 pixels, below the 458 available, and 66
  // being 462. A trailing space may overrun the limit where a visible character may not.
  Run({
      {"a word wider than a line is split: the longest prefix that fits on each line",
       [](Reader& r) { Inside(r).page.AddText(std::string(100, 'x').c_str()); },
       {Piece(24, 0, 16, std::string(65, 'x')), Piece(24, 17, 33, std::string(35, 'x'))},
       34},
      {"the rest of a split word goes on with the words after it",
       [](Reader& r) { Inside(r).page.AddText((std::string(70, 'x') + " yy").c_str()); },
       {Piece(24, 0, 16, std::string(65, 'x')), Piece(24, 17, 33, "xxxxx yy")},
       34},
      {"a word that fits only without its space takes the space along",
       [](Reader& r) { Inside(r).page.AddText((std::string(65, 'x') + " yy").c_str()); },
       {Piece(24, 0, 16, std::string(65, 'x') + " "), Piece(24, 17, 33, "yy")},
       34},
      {"a pending line holds ten entries; the eleventh starts the next line",
       [](Reader& r) {
         // Texts and tabs each take an entry, so five pairs fill the line and the sixth "ab" wraps
         // although there is width left. A tab already on a stop moves a full step: the second
         // "ab" ends at 56, a multiple of 14, and the third starts at 70.
         for (int i = 0; i < 6; ++i) {
           Inside(r).page.AddText("ab");
           Inside(r).page.AddTab();
         }
       },
       {Piece(24, 0, 16, "ab"), Piece(42, 0, 16, "ab"), Piece(70, 0, 16, "ab"),
        Piece(98, 0, 16, "ab"), Piece(126, 0, 16, "ab"), Piece(24, 17, 33, "ab")},
       34},
      {"a text whose length runs past the text pool draws nothing",
       [](Reader& r) {
         Inside(r).page.AddText("abc");
         // The stored item is overwritten directly, after AddText has filled it in. The layout
         // must skip it entirely, without even a line's height.
         Inside(r).display.items[0].length = kTextPoolSize;
       },
       {},
       0},
      {"a heading whose length is broken is drawn empty",
       [](Reader& r) {
         Inside(r).page.AddHeading("Title");
         // Unlike a broken text, a broken heading keeps its place: the band is still drawn and
         // inverted, and the page is 16 high.
         Inside(r).display.items[0].length = -1;
       },
       {Text("B", 0, 0, 506, 16, "0x821", ""), "invert (0,0,506,16)"},
       16},
  });
}

// The tab width is derived as twice the average character width, 2 * 8 = 16, so all three fields
// must change together when the font is measured again.
TEST_F(LayoutTest, MetricsComeFromTheWindowsDefaultFont) {
  Prepare();
  platform.defaultFont = FontMetrics{18, 8};
  Inside(*reader).page.MeasureFontMetrics();
  EXPECT_EQ(Inside(*reader).layout.fontLineHeight, 18);
  EXPECT_EQ(Inside(*reader).layout.averageCharWidth, 8);
  EXPECT_EQ(Inside(*reader).layout.tabWidth, 16);
}

TEST_F(LayoutTest, LongPiecesOfOneLineAreDrawnFromTheDisplayList) {
  Prepare();
  // The 300 pixels stay below 458, so nothing wraps, and each piece must come out at its full 100
  // characters, 100 pixels after the one before.
  platform.charWidth = 1;  // three 100-character pieces fit on one line
  const std::string a(100, 'a'), b(100, 'b'), c(100, 'c');
  Inside(*reader).page.AddText(a.c_str());
  Inside(*reader).page.SetAlignment(0);
  Inside(*reader).page.AddText(b.c_str());
  Inside(*reader).page.SetAlignment(0);
  Inside(*reader).page.AddText(c.c_str());
  EXPECT_EQ(Paint(), (std::vector<std::string>{Piece(24, 0, 16, a), Piece(124, 0, 16, b),
                                               Piece(224, 0, 16, c)}));
}

TEST_F(LayoutTest, LongWordsStayWithinTheScratchBuffer) {
  // Zero-width characters: every scan would run to the end of a 3,000-character text.
  Prepare();
  // Width can no longer end a line, which leaves kLineScanLimit as the one bound on how many
  // characters a line takes.
  platform.charWidth = 0;
  const std::string word(3000, 'w');
  Inside(*reader).page.AddText(word.c_str());
  const std::vector<std::string> drawn = Paint();
  ASSERT_EQ(drawn.size(), 7u);  // 6 lines of 499 characters and one of 6
  EXPECT_EQ(drawn[0], Piece(24, 0, 16, word.substr(0, kLineScanLimit)));
  // Six wrapped lines of 16 + 1 put the last one at 102, with its bottom at 118.
  EXPECT_EQ(drawn[6], Piece(24, 6 * 17, 7 * 17 - 1, word.substr(0, 6)));

  Prepare();
  platform.charWidth = 0;
  std::string spaced;
  while (spaced.size() < 3000) spaced += "ab ";
  // The same limit with word breaks: 1,000 three-character groups make exactly 3,000 characters.
  Inside(*reader).page.AddText(spaced.c_str());
  Paint();
  size_t characters = 0;
  for (const HeadlessOp& op : platform.ops) {
    if (op.type == HeadlessOp::DrawText) {
      EXPECT_LE(op.text.size(), static_cast<size_t>(kLineScanLimit));
      characters += op.text.size();
    }
  }
  // Counting every drawn character, spaces included, catches text lost or drawn twice where one
  // line ends and the next begins.
  EXPECT_EQ(characters, spaced.size());
}

TEST_F(LayoutTest, NarrowWindowsStillPlaceEveryCharacter) {
  // When no character fits, a line must still take one, or the layout would make no progress. That
  // gives six lines for the first two widths.
  struct Case {
    int pageRight;  // the right limit is 24 less
    int lines;
  };
  // 40: the right limit lies left of the margin; 55: 7 pixels are left, and a character
  // needs less; 70: three characters fit.
  for (const Case c : {Case{40, 6}, Case{55, 6}, Case{70, 3}}) {
    SCOPED_TRACE(c.pageRight);
    Prepare();
    Inside(*reader).window.PageRect.right = c.pageRight;
    Inside(*reader).page.AddText("abcde");
    Inside(*reader).page.AddTab();
    Inside(*reader).page.AddText("f");
    Paint();
    std::string all;
    for (const HeadlessOp& op : platform.ops) {
      if (op.type == HeadlessOp::DrawText) all += op.text;
    }
    // Joined in drawing order, the texts must give back the input. The tab adds no character.
    EXPECT_EQ(all, "abcdef");
    EXPECT_EQ(Inside(*reader).scroll.lastPageHeight, c.lines * 17);
  }
}

}  // namespace
}  // namespace qm::test
