// Fitting a line in one measuring pass, as front ends do it, must take exactly the piece that
// measuring prefix after prefix at each space takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/advance_table.h"
#include "platform/headless/headless_platform.h"
#include "shell/reader.h"
#include "shell/reader_internals.h"
#include "tests/support/test_book.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

// Proportional widths with fractions of a pixel, so rounding each prefix matters.
AdvanceTable OddAdvances() {
  AdvanceTable table;
  table.height = 19;
  for (int c = 0; c < 256; ++c) {
    table.advances[static_cast<size_t>(c)] = 3 * AdvanceTable::kSubpixels + (c * 37) % 400;
  }
  return table;
}

// Measures from the table; with `onePass` also fits lines with the table's running sum, as
// the Qt reader does, instead of the platform's word-by-word default.
class TablePlatform : public HeadlessPlatform {
 public:
  explicit TablePlatform(bool onePass) : onePass_(onePass) {}
  Size MeasureText(PageFont, const char* text, int length) override {
    return Size{table.Width(text, length), table.height};
  }
  LineFit FitLine(PageFont font, const char* text, int length, bool complete,
                  int32_t maxExtent) override {
    if (!onePass_) return FitLineWordByWord(*this, font, text, length, complete, maxExtent);
    return table.Fit(text, length, complete, maxExtent);
  }
  AdvanceTable table = OddAdvances();

 private:
  bool onePass_;
};

// Fitting as the layout did it before there was a prefix pass: measure the text up to and
// including each space, stop at the first that is not narrower than the width, and take the
// whole text when it ends within the scan and is narrower.
struct Fit {
  int taken = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Fit&) const = default;
};
Fit FitAtEverySpace(Platform& p, const char* text, int32_t width) {
  constexpr int kScan = kLineScanLimit;
  Fit fit;
  int i = 0;
  bool overflow = false;
  while (i < kScan && text[i] != '\0') {
    while (i < kScan && text[i] != ' ' && text[i] != '\0') ++i;
    if (i >= kScan || text[i] == '\0') break;
    const Size extent = p.MeasureText(PageFont::Normal, text, i + 1);
    if (extent.cx >= width) {
      overflow = true;
      break;
    }
    fit = Fit{++i, extent.cx, extent.cy};
  }
  if (!overflow && text[i] == '\0' && fit.taken < i) {
    const Size extent = p.MeasureText(PageFont::Normal, text, i);
    if (extent.cx < width) fit = Fit{i, extent.cx, extent.cy};
  }
  return fit;
}

// The longest prefix at most `limit` wide that ends in a space, or the whole text when it is
// complete, found by measuring every prefix.
LineFit FitByEveryPrefix(Platform& p, const std::string& text, bool complete, int32_t limit) {
  LineFit fit;
  const int length = static_cast<int>(text.size());
  for (int n = 1; n <= length; ++n) {
    const Size extent = p.MeasureText(PageFont::Normal, text.data(), n);
    if (extent.cx > limit) break;
    if (text[static_cast<size_t>(n - 1)] == ' ' || (complete && n == length)) {
      fit = LineFit{n, extent.cx, extent.cy};
    }
  }
  return fit;
}

// Every front end's line fit (the table's running sum, the platform's word-by-word default,
// the headless fixed width) takes the prefix, width and height measuring every prefix gives,
// at every limit, whether the text ends with the scan or goes on.
TEST(MeasuringTest, LineFitsMatchMeasuringEveryPrefix) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case texts[] = {
      {"words", "Rain on the moor, \x91wind\x92 over the  hill and the mill."},
      {"ends in a space", "over the hill "},
      {"one word", "moorland"},
      {"leading spaces", "   a b"},
      {"longer than a group", "abcdefghijklmnopqrstuvwxyz abcdefghijklmnopq"},
  };
  TablePlatform onePass(true);
  TablePlatform wordByWord(false);
  HeadlessPlatform fixedWidths[3];
  fixedWidths[0].charWidth = 0;
  fixedWidths[1].charWidth = 1;
  fixedWidths[2].charWidth = 7;
  struct Measurer {
    const char* name;
    Platform* platform;
  };
  const Measurer measurers[] = {{"table", &onePass},
                                {"word by word", &wordByWord},
                                {"headless width 0", &fixedWidths[0]},
                                {"headless width 1", &fixedWidths[1]},
                                {"headless width 7", &fixedWidths[2]}};
  for (const Measurer& m : measurers) {
    for (const Case& c : texts) {
      const int length = static_cast<int>(c.text.size());
      const int32_t widest = m.platform->MeasureText(PageFont::Normal, c.text.data(), length).cx;
      for (const bool complete : {true, false}) {
        for (int32_t limit = -2; limit <= widest + 1; ++limit) {
          const LineFit expected = FitByEveryPrefix(*m.platform, c.text, complete, limit);
          const LineFit fit =
              m.platform->FitLine(PageFont::Normal, c.text.data(), length, complete, limit);
          ASSERT_EQ(fit.count, expected.count)
              << m.name << ", " << c.name << ", complete " << complete << ", limit " << limit;
          if (fit.count == 0) continue;
          ASSERT_EQ(fit.width, expected.width) << m.name << ", " << c.name << ", limit " << limit;
          ASSERT_EQ(fit.height, expected.height) << m.name << ", " << c.name;
        }
      }
    }
  }
}

TEST(MeasuringTest, OnePassTakesWhatMeasuringAtEverySpaceTook) {
  const std::string words = "a quick brown fox, jumps over  the lazy dog's back again ";
  std::string longText;
  while (longText.size() < 600) longText += words;
  const std::string cases[] = {
      "",
      "word",
      "two words",
      "ends in a space ",
      "  leading spaces",
      std::string(120, 'x'),         // no space: whole or nothing
      std::string(498, 'y') + " z",  // the space is the scan's last character
      std::string(499, 'y'),         // exactly the scan's length
      std::string(500, 'y'),         // longer than the scan
      longText,
  };
  for (const bool onePass : {true, false}) {
    TablePlatform platform(onePass);
    TestBook testBook;
    Reader reader(testBook.book(), platform);
    for (const std::string& text : cases) {
      for (int32_t width = -2; width < 4000; width += width < 40 ? 1 : 37) {
        const Fit expected = FitAtEverySpace(platform, text.c_str(), width);
        Fit fit;
        fit.width = width;
        fit.taken = Inside(reader).page.FitWords(text.c_str(), static_cast<int>(text.size()),
                                                 &fit.height, &fit.width, PageFont::Normal);
        if (fit.taken == 0) fit = Fit{};
        ASSERT_EQ(fit, expected) << "one pass " << onePass << ", width " << width << ", text "
                                 << text.substr(0, 40);
      }
    }
  }
}

}  // namespace
}  // namespace qm::test
