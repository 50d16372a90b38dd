// Fitting a line in one measuring pass: the widths of every prefix, as front ends give them,
// must take exactly the piece that measuring prefix after prefix at each space takes.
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

// Measures from the table; with `onePass` also overrides the prefix pass with the table's
// running sum, as the Qt reader does, instead of the platform's prefix-by-prefix default.
class TablePlatform : public HeadlessPlatform {
 public:
  explicit TablePlatform(bool onePass) : onePass_(onePass) {}
  Size MeasureText(PageFont, const char* text, int length) override {
    return Size{table.Width(text, length), table.height};
  }
  int MeasurePrefixes(PageFont font, const char* text, int length, int32_t maxExtent,
                      int32_t* extents, int32_t* height) override {
    if (!onePass_) {
      return HeadlessPlatform::MeasurePrefixes(font, text, length, maxExtent, extents, height);
    }
    *height = table.height;
    return table.Prefixes(text, length, maxExtent, extents);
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
  constexpr int kScan = kLineScratchSize - 1;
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

// The running sum fills every prefix's width; the platform's default, which measures at the
// spaces and halves inside the word that overflows, the spaces' and the last one's. Both count
// the same prefixes.
TEST(MeasuringTest, PrefixWidthsUpToTheLimit) {
  const AdvanceTable table = OddAdvances();
  TablePlatform byPrefix(false);
  const std::string text = "Rain on the moor, \x91wind\x92 over the  hill and the mill.";
  const int length = static_cast<int>(text.size());
  for (int32_t limit = -1; limit <= table.Width(text.data(), length) + 1; ++limit) {
    int32_t extents[64] = {};
    const int fit = table.Prefixes(text.data(), length, limit, extents);
    for (int i = 0; i < fit; ++i) {
      ASSERT_EQ(extents[i], table.Width(text.data(), i + 1)) << "limit " << limit << " at " << i;
    }
    ASSERT_TRUE(fit == 0 || extents[fit - 1] <= limit) << limit;
    ASSERT_TRUE(fit == length || table.Width(text.data(), fit + 1) > limit) << limit;

    int32_t defaults[64] = {};
    int32_t height = 0;
    ASSERT_EQ(
        byPrefix.MeasurePrefixes(PageFont::Normal, text.data(), length, limit, defaults, &height),
        fit)
        << limit;
    for (int i = 0; i < fit; ++i) {
      if (text[static_cast<size_t>(i)] == ' ' || i == fit - 1) {
        ASSERT_EQ(defaults[i], extents[i]) << "limit " << limit << " at " << i;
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
        fit.taken = Inside(reader).page.FitWords(Inside(reader).layout.LineScratch, text.c_str(),
                                                 &fit.height, &fit.width, PageFont::Normal);
        if (fit.taken == 0) fit = Fit{};
        ASSERT_EQ(fit, expected) << "one pass " << onePass << ", width " << width << ", text "
                                 << text.substr(0, 40);
        ASSERT_EQ(std::string(Inside(reader).layout.LineScratch), text.substr(0, expected.taken));
      }
    }
  }
}

}  // namespace
}  // namespace qm::test
