// The display list read in page order, one call a meaningful item.
#include "display/page_reading.h"

namespace qm {

namespace {
// The view ends at the first NUL, not at item.length, and borrows the item's characters. A null
// pointer has to become an empty view, since string_view cannot be built from null.
std::string_view TextOf(const DisplayItem& item) {
  return item.text ? std::string_view(item.text) : std::string_view();
}
}  // namespace

void ReadPage(std::span<const DisplayItem> items, PageReading& reading) {
  // Bold switches are not reported; they only set the flag passed with later texts: on, "a", off,
  // "b" gives Text("a", true), Text("b", false).
  bool bold = false;
  for (const DisplayItem& item : items) {
    switch (item.kind) {
      case ItemText:
        reading.Text(TextOf(item), bold);
        break;
      case ItemHeading:
        reading.Heading(TextOf(item));
        break;
      case ItemAlignLeft:
        reading.Align(Alignment::Left);
        break;
      case ItemAlignCentre:
        reading.Align(Alignment::Centre);
        break;
      case ItemAlignRight:
        reading.Align(Alignment::Right);
        break;
      case ItemBoldOn:
        bold = true;
        break;
      case ItemBoldOff:
        bold = false;
        break;
      case ItemParagraphBreak:
        reading.ParagraphBreak();
        break;
      case ItemLineBreak:
        reading.LineBreak();
        break;
      case ItemTab:
        reading.Tab();
        break;
      case ItemPicture:
        // The cast restores ids above 32767 that the signed field holds as negatives: -25536
        // becomes 40000.
        reading.Picture(static_cast<uint16_t>(item.value), item.inlineFlag != 0);
        break;
      case ItemButton:
        // The stored index goes out without the layout's range check.
        reading.Button(item.value);
        break;
      case ItemEditBox:
        reading.EditBox(item.value);
        break;
      default:
        break;  // kinds without a meaning of their own
    }
  }
}

}  // namespace qm
