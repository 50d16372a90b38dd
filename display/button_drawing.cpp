// Owner-drawn page buttons: the caption or picture, the digit that chooses it, the focus.
#include <algorithm>

#include "display/page_display.h"

namespace qm {

namespace {

// The number mark: the digit that chooses a button, 3 columns wide and 5 rows high (each row's
// bits left to right), drawn by inverting pixels so that it shows on any face. Beside a caption
// it stands in the padding, which is at least 5 pixels wide, so it never touches the text; on a
// picture it stands in the top-left corner.
constexpr int kGlyphWidth = 3;
constexpr int kGlyphRows = 5;
constexpr uint8_t kDigitGlyphs[10][kGlyphRows] = {
    {0b111, 0b101, 0b101, 0b101, 0b111}, {0b010, 0b110, 0b010, 0b010, 0b111},
    {0b110, 0b001, 0b010, 0b100, 0b111}, {0b110, 0b001, 0b010, 0b001, 0b110},
    {0b101, 0b101, 0b111, 0b001, 0b001}, {0b111, 0b100, 0b110, 0b001, 0b110},
    {0b011, 0b100, 0b111, 0b101, 0b111}, {0b111, 0b001, 0b010, 0b010, 0b010},
    {0b111, 0b101, 0b111, 0b101, 0b111}, {0b111, 0b101, 0b111, 0b001, 0b110},
};
constexpr int kMarkLeft = 1;          // a pixel from the border
constexpr int kRowsPerGlyphRow = 12;  // a glyph row is one pixel high per 12 of the button
constexpr int kMaxTextScale = 3;      // beside a caption: at most 3 x 15 pixels
constexpr int kMaxPictureScale = 2;   // on a picture, drawn in square pixels: 6 x 10
constexpr int kBadgeMargin = 1;       // around the digit on a picture

void DrawDigitMark(Platform& platform, int digit, const Rect& item, bool onPicture) {
  const int scale =
      std::clamp(item.height() / kRowsPerGlyphRow, 1, onPicture ? kMaxPictureScale : kMaxTextScale);
  // Beside a caption the padding leaves room for one pixel a column only.
  const int columnWidth = onPicture ? scale : 1;
  const int height = kGlyphRows * scale;
  const int left = item.left + kMarkLeft;
  const int top = onPicture ? item.top + kMarkLeft : item.top + (item.height() - height) / 2;
  if (onPicture) {
    // A patch of inverted picture with the digit in the picture's own colours.
    platform.InvertRect(Rect{left - kBadgeMargin, top - kBadgeMargin,
                             left + kGlyphWidth * columnWidth + kBadgeMargin,
                             top + height + kBadgeMargin});
  }
  for (int row = 0; row < kGlyphRows; ++row) {
    const uint8_t bits = kDigitGlyphs[digit][row];
    for (int x = 0; x < kGlyphWidth;) {
      const auto lit = [&](int column) { return (bits >> (kGlyphWidth - 1 - column)) & 1; };
      if (!lit(x)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < kGlyphWidth && lit(end)) ++end;
      const int y = top + row * scale;
      platform.InvertRect(Rect{left + x * columnWidth, y, left + end * columnWidth, y + scale});
      x = end;
    }
  }
}

// The focus mark: a line along the top and the bottom inside the button, which doubles its
// border there; the sides stay clear for the digit.
void DrawFocusMark(Platform& platform, const Rect& item) {
  if (item.height() < 2) return;
  platform.InvertRect(Rect{item.left, item.top, item.right, item.top + 1});
  platform.InvertRect(Rect{item.left, item.bottom - 1, item.right, item.bottom});
}

}  // namespace

void PageDisplay::DrawPageButton(int controlId, const Rect& itemRect, bool focused) {
  // Command buttons (ids below the page buttons') are drawn by the platform.
  const int index = controlId - kPageButtonIdBase;
  if (index < 0 || index >= controls_.buttonCount || index >= kMaxButtons) return;
  const ButtonRecord& record = controls_.buttons[index];
  if (record.bitmap != 0) {
    platform_.DrawBitmap(record.bitmap, 0, 0);
  } else {
    // Pressed and disabled look alike: the text alone, centred at the top.
    const int length = std::clamp<int>(record.textLength, 0, kButtonTextSize - 1);
    const PageFont font = record.bold ? PageFont::Bold : PageFont::Normal;
    platform_.DrawPageText(font, record.text, length, itemRect, kDtNoPrefix | kDtCenter);
  }
  // Which digit key chooses the button, and where the keyboard focus is.
  const int digit = ChoiceNumberOf(index);
  if (digit != 0) DrawDigitMark(platform_, digit, itemRect, record.bitmap != 0);
  if (focused) DrawFocusMark(platform_, itemRect);
}

}  // namespace qm
