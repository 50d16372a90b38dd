// Page layout and painting: every paint lays out the whole display list from the scroll
// origin, wraps text at spaces, collects the pieces of a line on the pending line so the line
// can be aligned as a whole, draws headings and pictures, and places the page controls.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "display/page_display.h"

namespace qm {

// The tables one layout pass works on, for the helpers below.
struct DisplayLayout {
  explicit DisplayLayout(PageDisplay& page)
      : page(page),
        layout(page.layout_),
        display(page.display_),
        controls(page.controls_),
        scroll(page.scroll_),
        window(page.window_) {}
  Platform& platform() { return page.platform_; }
  void FlushLine() { page.FlushLine(); }

  PageDisplay& page;
  LayoutState& layout;
  DisplayState& display;
  ControlState& controls;
  ScrollState& scroll;
  WindowState& window;
};

namespace {

constexpr uint32_t kLineTextFlags = kDtNoPrefix | kDtSingleLine | kDtVCenter;
constexpr uint32_t kHeadingFlags = kDtNoPrefix | kDtSingleLine | kDtCenter;
constexpr uint32_t kAlignmentFlags[] = {kDtLeft, kDtCenter, kDtRight};
// Gap below a line that ends because text wraps, and before a picture or control that does
// not fit on the rest of its line.
constexpr int kTextLineGap = 1;
constexpr int kObjectLineGap = 0;
// Text buttons, check boxes and edit boxes keep this distance to the next item of the line.
constexpr int kControlSpacing = 2;

PageFont FontFor(bool bold) { return bold ? PageFont::Bold : PageFont::Normal; }

uint32_t AlignmentFlag(Alignment alignment) {
  const auto n = static_cast<int16_t>(alignment);
  const bool known = n >= 0 && n <= static_cast<int16_t>(Alignment::Right);
  return known ? kAlignmentFlags[n] : kDtLeft;
}

int16_t ToInt16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// The length of a display item's text, or -1 when the text and its terminator do not lie
// inside the page's text pool.
int ItemTextLength(const DisplayState& display, const DisplayItem& item) {
  const auto pool = reinterpret_cast<uintptr_t>(display.TextPool);
  const auto at = reinterpret_cast<uintptr_t>(item.text);
  if (item.text == nullptr || at < pool || at >= pool + kTextPoolSize) return -1;
  const size_t room = pool + kTextPoolSize - at;
  const bool inside = item.length >= 0 && static_cast<size_t>(item.length) < room;
  return inside ? item.length : -1;
}

// Ends the current line: draws what is pending, moves below the line with the gap and starts
// the next line at the left margin with the font's height.
void BreakLine(DisplayLayout& r, int gap) {
  LayoutState& l = r.layout;
  if (l.pendingCount > 0) r.FlushLine();
  l.cursorY += l.lineHeight + gap;
  l.lineHeight = l.fontLineHeight;
  l.cursorX = l.leftMargin;
}

// A full pending line takes nothing more: the next entry starts a new line.
void MakeRoom(DisplayLayout& r, int gap) {
  if (r.layout.pendingCount >= kPendingLineSize) BreakLine(r, gap);
}

PendingLineEntry& AppendEntry(LayoutState& l, int32_t kind, int16_t count, int32_t width) {
  PendingLineEntry& entry = l.PendingLine[l.pendingCount++];
  entry.kind = kind;
  entry.count = count;
  entry.width = ToInt16(width);
  entry.text = nullptr;
  return entry;
}

// The longest prefix of the first word that is narrower than *width, at least one character,
// for a word that does not fit on an empty line. The word's space goes along when the whole
// word is taken, so the next line does not begin with it.
int FitLongWord(Platform& p, const char* text, int length, int32_t* lineHeight, int32_t* width,
                PageFont font) {
  const int limit = std::min(length, kLineScanLimit);
  int wordEnd = 0;
  while (wordEnd < limit && text[wordEnd] != ' ') ++wordEnd;
  wordEnd = std::max(wordEnd, 1);
  int taken = 1;
  for (int low = 2, high = wordEnd; low <= high;) {  // prefix widths grow with the prefix
    const int middle = low + (high - low) / 2;
    if (p.MeasureText(font, text, middle).cx < *width) {
      taken = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  if (taken == wordEnd && taken < limit && text[taken] == ' ') ++taken;
  const Size extent = p.MeasureText(font, text, taken);
  *lineHeight = std::max(*lineHeight, extent.cy);
  *width = static_cast<int16_t>(extent.cx);
  return taken;
}

// A line that one text piece fills from the left margin is drawn at once, aligned.
void DrawFullLine(DisplayLayout& r, const char* text, int length, PageFont font) {
  LayoutState& l = r.layout;
  const Rect rect{l.leftMargin, l.cursorY, l.rightLimit, l.cursorY + l.lineHeight};
  r.platform().DrawPageText(font, text, length, rect, AlignmentFlag(l.alignment) | kLineTextFlags);
}

void PlaceText(DisplayLayout& r, const DisplayItem& item) {
  LayoutState& l = r.layout;
  const char* text = item.text;
  int length = ItemTextLength(r.display, item);
  const PageFont font = FontFor(l.layoutBold);
  while (length > 0) {
    MakeRoom(r, kTextLineGap);
    int32_t width = l.rightLimit - l.cursorX;
    int taken = r.page.FitWords(text, length, &l.lineHeight, &width, font);
    if (taken == 0) {
      if (l.cursorX != l.leftMargin || l.pendingCount > 0) {
        BreakLine(r, kTextLineGap);  // not even the first word fits on the rest of the line
        continue;
      }
      // Wider than a whole line: split the word rather than break empty lines for ever.
      taken = FitLongWord(r.platform(), text, length, &l.lineHeight, &width, font);
    }
    if (l.cursorX == l.leftMargin && taken < length) {
      DrawFullLine(r, text, taken, font);
    } else {
      // The pending line draws the piece from the display list, which no paint changes.
      AppendEntry(l, ItemText, static_cast<int16_t>(taken), width).text = text;
    }
    text += taken;
    length -= taken;
    if (length == 0) {
      l.cursorX += width;  // the line stays open for the next item
    } else {
      BreakLine(r, kTextLineGap);
    }
  }
}

void SwitchBold(DisplayLayout& r, bool bold) {
  LayoutState& l = r.layout;
  l.layoutBold = bold;
  const int32_t kind = bold ? ItemBoldOn : ItemBoldOff;
  if (l.pendingCount == 0) {
    l.flushBold = bold;
    return;
  }
  // Of two switches in a row only the later one matters when the line is drawn.
  PendingLineEntry& last = l.PendingLine[l.pendingCount - 1];
  if (last.kind == ItemBoldOn || last.kind == ItemBoldOff) {
    last.kind = kind;
    return;
  }
  if (l.pendingCount >= kPendingLineSize) {
    BreakLine(r, kTextLineGap);
    l.flushBold = bold;
    return;
  }
  AppendEntry(l, kind, 0, 0);
}

void EndLine(DisplayLayout& r) {
  LayoutState& l = r.layout;
  if (l.pendingCount > 0) r.FlushLine();
  l.cursorY += l.lineHeight;
  if (l.paragraphBreak) {
    l.paragraphBreak = false;
    l.cursorY += l.lineHeight;
  }
  l.lineHeight = l.fontLineHeight;
  l.cursorX = l.leftMargin;
}

void PlaceTab(DisplayLayout& r) {
  LayoutState& l = r.layout;
  if (l.tabWidth <= 0) return;  // no stops without a character width (failed metrics)
  MakeRoom(r, kTextLineGap);
  // Stops are multiples of the tab width from the client area's left edge.
  const int32_t advance = l.tabWidth - l.cursorX % l.tabWidth;
  if (l.cursorX + advance >= l.rightLimit) return;
  l.cursorX += advance;
  AppendEntry(l, ItemTab, 0, advance);
}

// Only the first line of a heading is shown, in bold, centred across the client area and,
// on a page that is not scrolled, inverted.
void DrawHeading(DisplayLayout& r, const DisplayItem& item, const Rect& client) {
  LayoutState& l = r.layout;
  Platform& p = r.platform();
  static constexpr char kEmpty[] = "";
  const int length = ItemTextLength(r.display, item);
  const char* text = length < 0 ? kEmpty : item.text;
  int32_t width = l.rightLimit;
  const int taken =
      r.page.FitWords(text, std::max(length, 0), &l.lineHeight, &width, PageFont::Bold);
  const Rect rect{client.left, l.cursorY, client.right, l.cursorY + l.lineHeight};
  p.DrawPageText(PageFont::Bold, text, taken, rect, kHeadingFlags);
  if (r.scroll.scrollOrigin == 0) p.InvertRect(rect);
  l.cursorY += l.lineHeight;
  l.lineHeight = l.fontLineHeight;
  l.cursorX = l.leftMargin;
}

// A picture whose size cannot be read takes the width of the text area and no height.
Size PictureExtent(DisplayLayout& r, uint16_t resourceId, bool* known) {
  Size size;
  *known = r.platform().BitmapSize(resourceId, &size);
  return *known ? size : Size{r.layout.rightLimit, 0};
}

void PlacePicture(DisplayLayout& r, const DisplayItem& item) {
  LayoutState& l = r.layout;
  bool known = false;
  const Size extent = PictureExtent(r, static_cast<uint16_t>(item.value), &known);
  // A picture wider than the rest of a line that is still empty stays on that line.
  if (extent.cx > l.rightLimit - l.cursorX && l.cursorX > l.leftMargin) {
    BreakLine(r, kObjectLineGap);
  }
  MakeRoom(r, kObjectLineGap);
  AppendEntry(l, ItemPicture, item.value, extent.cx);
  l.lineHeight = std::max(l.lineHeight, extent.cy);
  l.cursorX += extent.cx;
  if (item.inlineFlag == 0) {
    r.FlushLine();
    l.cursorY += l.lineHeight;
    l.lineHeight = l.fontLineHeight;
    l.cursorX = l.leftMargin;
  }
}

// Edit boxes and buttons: one that does not fit on the rest of the line goes to the next,
// even from an empty line.
void PlaceControl(DisplayLayout& r, int32_t kind, int16_t index, int32_t width, int32_t height,
                  int32_t spacing) {
  LayoutState& l = r.layout;
  if (l.rightLimit - l.cursorX < width) BreakLine(r, kObjectLineGap);
  MakeRoom(r, kObjectLineGap);
  AppendEntry(l, kind, index, width);
  l.lineHeight = std::max(l.lineHeight, height);
  l.cursorX += width + spacing;
}

void PlaceItem(DisplayLayout& r, const DisplayItem& item, const Rect& client) {
  LayoutState& l = r.layout;
  const ControlState& c = r.controls;
  switch (item.kind) {
    case ItemText:
      PlaceText(r, item);
      break;
    case ItemAlignLeft:
    case ItemAlignCentre:
    case ItemAlignRight:
      l.alignment = static_cast<Alignment>(item.kind - ItemAlignLeft);
      break;
    case ItemBoldOn:
      SwitchBold(r, true);
      break;
    case ItemBoldOff:
      SwitchBold(r, false);
      break;
    case ItemParagraphBreak:
      l.paragraphBreak = true;
      EndLine(r);
      break;
    case ItemLineBreak:
      EndLine(r);
      break;
    case ItemTab:
      PlaceTab(r);
      break;
    case ItemHeading:
      DrawHeading(r, item, client);
      break;
    case ItemPicture:
      PlacePicture(r, item);
      break;
    case ItemEditBox:
      if (item.value >= 0 && item.value < c.editCount && item.value < kMaxEditBoxes) {
        const EditBoxRecord& box = c.editBoxes[item.value];
        PlaceControl(r, ItemEditBox, item.value, box.width, box.height, kControlSpacing);
      }
      break;
    case ItemButton:
      if (item.value >= 0 && item.value < c.buttonCount && item.value < kMaxButtons) {
        const ButtonRecord& button = c.buttons[item.value];
        const int32_t spacing = button.bitmap != 0 ? 0 : kControlSpacing;
        PlaceControl(r, ItemButton, item.value, button.width, button.height, spacing);
      }
      break;
    default:
      break;  // kinds 7 and 11 and unknown kinds place nothing
  }
}

// Shows a control while its bottom edge is above the toolbar and moves it where the line puts
// it; a move asks for one more complete repaint.
template <typename Record>
void PlacePendingControl(DisplayLayout& r, Record& record, ControlHandle handle, int32_t width) {
  LayoutState& l = r.layout;
  Platform& p = r.platform();
  const bool visible = l.cursorY + record.height < r.window.PageRect.bottom;
  if (handle != kNoControl) p.ShowControl(handle, visible);
  // The record keeps y in 16 bits: compare in that form, so a page taller than that does
  // not move its controls, and repaint, at every paint.
  const auto y = static_cast<int16_t>(l.cursorY);
  if (record.x == l.cursorX && record.y == y) return;
  record.x = l.cursorX;
  record.y = y;
  if (handle != kNoControl) {
    p.MoveControl(handle, Rect{l.cursorX, l.cursorY, l.cursorX + width, l.cursorY + record.height});
  }
  l.repaintAgain = true;
}

void DrawPendingPicture(DisplayLayout& r, uint16_t resourceId) {
  LayoutState& l = r.layout;
  bool known = false;
  const Size extent = PictureExtent(r, resourceId, &known);
  if (known) r.platform().DrawBitmap(resourceId, l.cursorX, l.cursorY);
  l.cursorX += extent.cx;
}

void DrawPendingEntry(DisplayLayout& r, const PendingLineEntry& entry) {
  LayoutState& l = r.layout;
  ControlState& c = r.controls;
  Platform& p = r.platform();
  switch (entry.kind) {
    case ItemText: {
      const Rect rect{l.cursorX, l.cursorY, l.rightLimit, l.cursorY + l.lineHeight};
      p.DrawPageText(FontFor(l.flushBold), entry.text, entry.count, rect, kLineTextFlags);
      l.cursorX += entry.width;
      break;
    }
    case ItemBoldOn:
      l.flushBold = true;
      break;
    case ItemBoldOff:
      l.flushBold = false;
      break;
    case ItemTab:
      l.cursorX += entry.width;
      break;
    case ItemPicture:
      DrawPendingPicture(r, static_cast<uint16_t>(entry.count));
      break;
    case ItemEditBox:
      if (entry.count >= 0 && entry.count < kMaxEditBoxes) {
        const ControlHandle handle = c.editHandles[entry.count];
        PlacePendingControl(r, c.editBoxes[entry.count], handle, entry.width);
        l.cursorX += entry.width + kControlSpacing;
        if (handle != kNoControl) p.FocusControl(handle);  // typing goes to the last edit box
      }
      break;
    case ItemButton:
      if (entry.count >= 0 && entry.count < kMaxButtons) {
        ButtonRecord& button = c.buttons[entry.count];
        PlacePendingControl(r, button, c.buttonHandles[entry.count], entry.width);
        l.cursorX += entry.width + (button.bitmap != 0 ? 0 : kControlSpacing);
      }
      break;
    default:
      break;
  }
}

}  // namespace

void PageDisplay::MeasureFontMetrics() {
  const FontMetrics metrics = platform_.DefaultFontMetrics();
  layout_.fontLineHeight = metrics.height;
  layout_.averageCharWidth = metrics.averageCharWidth;
  layout_.tabWidth = 2 * metrics.averageCharWidth;
}

int PageDisplay::FitWords(const char* text, int length, int32_t* lineHeight, int32_t* width,
                          PageFont font) {
  const int scanned = std::min(length, kLineScanLimit);
  const int32_t narrowerThan = std::max(*width, INT32_MIN + 1);
  const LineFit fit = platform_.FitLine(font, text, scanned, scanned == length, narrowerThan - 1);
  if (fit.count > 0) {
    *lineHeight = std::max(*lineHeight, fit.height);
    *width = static_cast<int16_t>(fit.width);
  }
  return fit.count;
}

void PageDisplay::FlushLine() {
  LayoutState& l = layout_;
  const int count = std::clamp<int>(l.pendingCount, 0, kPendingLineSize);
  int32_t total = 0;
  for (int i = 0; i < count; ++i) total += l.PendingLine[i].width;
  // A centred line is centred between x = 0 and the right limit.
  if (l.alignment == Alignment::Centre) {
    l.cursorX = (l.rightLimit - total) / 2;
  } else if (l.alignment == Alignment::Right) {
    l.cursorX = l.rightLimit - total;
  } else {
    l.cursorX = l.leftMargin;
  }
  DisplayLayout pass(*this);
  for (int i = 0; i < count; ++i) DrawPendingEntry(pass, l.PendingLine[i]);
  l.pendingCount = 0;
}

void PageDisplay::ClearPendingLine() { layout_.pendingCount = 0; }

void PageDisplay::PaintPage() {
  LayoutState& l = layout_;
  l.leftMargin = kLeftMargin;
  l.rightLimit = window_.PageRect.right - kRightMargin;
  l.cursorX = kLeftMargin;
  l.cursorY = scroll_.scrollOrigin;
  l.paragraphBreak = false;
  const Rect client = platform_.ClientRect();

  const int count = std::clamp<int>(display_.itemCount, 0, kMaxDisplayItems);
  DisplayLayout pass(*this);
  for (int i = 0; i < count; ++i) PlaceItem(pass, display_.items[i], client);
  if (l.pendingCount > 0) BreakLine(pass, kTextLineGap);

  UpdateScrollRange(l.cursorY - scroll_.scrollOrigin);
  if (l.repaintAgain) {
    // Controls moved (or the range put the page back at its top): one more complete paint
    // finds everything in place.
    l.repaintAgain = false;
    platform_.RepaintNow();
  }
}

}  // namespace qm
