// The display list a page build fills and every paint lays out.
#include <cstring>

#include "shell/reader.h"

namespace qm {

namespace {
constexpr const char* kPoolOverflow = "Page buffer Overflow";
constexpr const char* kItemsOverflow = "Too many items on the page";
}  // namespace

// The list has a fixed size: an item beyond it is refused, reported once per page.
bool Reader::AppendDisplayItem(const DisplayItem& item) {
  DisplayState& d = display;
  if (d.itemCount >= kMaxDisplayItems) {
    if (!d.itemsOverflowReported) {
      d.itemsOverflowReported = true;
      ErrorBox(kItemsOverflow);
    }
    return false;
  }
  d.items[d.itemCount++] = item;
  return true;
}

void Reader::AddTextItem(const char* text, int32_t kind) {
  AddTextRun(text, static_cast<int32_t>(strnlen(text, kTextPoolSize)), kind);
}

void Reader::AddTextRun(const char* text, int32_t length, int32_t kind) {
  DisplayState& d = display;
  const int32_t used = d.poolUsed;
  // A text that does not fit is lost whole; nothing else changes.
  if (used + length >= kTextPoolSize) {
    ErrorBox(kPoolOverflow);
    return;
  }
  if (d.itemCount > 0 && d.items[d.itemCount - 1].kind == kind && used > 0) {
    // Join: overwrite the last text's terminator, which ends at used - 1.
    std::memcpy(d.TextPool + used - 1, text, static_cast<size_t>(length));
    d.TextPool[used - 1 + length] = '\0';
    d.poolUsed = static_cast<int16_t>(used + length);
    return;
  }
  DisplayItem item;
  item.kind = kind;
  item.text = d.TextPool + used;
  if (!AppendDisplayItem(item)) return;
  std::memcpy(d.TextPool + used, text, static_cast<size_t>(length));
  d.TextPool[used + length] = '\0';
  d.poolUsed = static_cast<int16_t>(used + length + 1);
}

void Reader::AddText(const char* text) { AddTextItem(text, ItemText); }

void Reader::AddHeading(const char* text) { AddTextItem(text, ItemHeading); }

int Reader::AddTextAndClear(char* buffer) {
  const auto length = static_cast<int>(strnlen(buffer, kTextPoolSize));
  AddText(buffer);
  buffer[0] = '\0';
  return length;
}

void Reader::AddLineBreak() { AppendDisplayItem(DisplayItem{ItemLineBreak}); }

void Reader::AddParagraphBreak() { AppendDisplayItem(DisplayItem{ItemParagraphBreak}); }

void Reader::BeginBold() {
  AppendDisplayItem(DisplayItem{ItemBoldOn});
  display.buildBold = true;
}

void Reader::EndBold() {
  AppendDisplayItem(DisplayItem{ItemBoldOff});
  display.buildBold = false;
}

void Reader::AddTab() { AppendDisplayItem(DisplayItem{ItemTab}); }

void Reader::SetAlignment(int16_t n) {
  // Only left, centre and right exist; any other value changes nothing.
  if (n < 0 || n > 2) return;
  AppendDisplayItem(DisplayItem{ItemAlignLeft + n});
}

void Reader::AddPicture(int16_t picture, uint8_t inlineFlag) {
  if (!CheckPicture(picture)) return;
  DisplayItem item;
  item.kind = ItemPicture;
  item.value = static_cast<int16_t>(book_.pictures[static_cast<size_t>(picture)].resourceId);
  item.inlineFlag = inlineFlag;
  AppendDisplayItem(item);
}

void Reader::AddPictureById(uint16_t resourceId) {
  DisplayItem item;
  item.kind = ItemPicture;
  item.value = static_cast<int16_t>(resourceId);
  item.inlineFlag = 1;
  AppendDisplayItem(item);
}

void Reader::ClearDisplayList() {
  display.itemCount = 0;
  display.poolUsed = 0;
  display.itemsOverflowReported = false;
}

}  // namespace qm
