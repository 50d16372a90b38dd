// The page text size: the page fonts scaled in steps. A change makes the fonts again, sizes
// the text buttons to them and lays the page out again; the page's script does not run again,
// so nothing of the story changes.
#include <algorithm>
#include <iterator>

#include "shell/reader.h"

namespace qm {

void Reader::SetTextSize(int percent) {
  percent = std::clamp(percent, kTextSizes[0], kTextSizes[std::size(kTextSizes) - 1]);
  if (percent == comfort_.textSizePercent) return;
  comfort_.textSizePercent = percent;
  // Before the window exists the fonts are made at this size by OnCreate.
  if (!comfort_.pageFontsMade) return;
  platform_.DeletePageFonts();
  CreatePageFontsAtTextSize();
  page_.MeasureTextButtons();
  if (!shell_.building) platform_.RepaintNow();
}

int Reader::StepTextSize(int direction) {
  const int* sizes = std::begin(kTextSizes);
  const int count = static_cast<int>(std::size(kTextSizes));
  int wanted = kTextSizeNormal;
  if (direction > 0) {
    const int* larger = std::upper_bound(sizes, sizes + count, comfort_.textSizePercent);
    wanted = larger == sizes + count ? sizes[count - 1] : *larger;
  } else if (direction < 0) {
    const int* smaller = std::lower_bound(sizes, sizes + count, comfort_.textSizePercent);
    wanted = smaller == sizes ? sizes[0] : *(smaller - 1);
  }
  SetTextSize(wanted);
  return comfort_.textSizePercent;
}

}  // namespace qm
