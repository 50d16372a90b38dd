// The display list a page build fills and every paint lays out.
#include <cstdio>
#include <cstring>

#include "display/page_display.h"

namespace qm {

namespace {
// Collects a page as an ordered array of items, with their characters in one shared TextPool that
// text items point into. Neighbouring texts of the same kind are merged by AddTextRun; other
// content goes through AppendDisplayItem, which refuses what does not fit. items() then exposes
// the list for reading. Because items hold pointers into the pool, ClearDisplayList empties both
// together.
constexpr const char* kPoolOverflow = "Page buffer Overflow";
constexpr const char* kItemsOverflow = "Too many items on the page";
}  // namespace

// The list has a fixed size: an item beyond it is refused, reported once per page.
bool PageDisplay::AppendDisplayItem(const DisplayItem& item) {
  DisplayState& d = display_;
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

void PageDisplay::AddTextItem(const char* text, int32_t kind) {
  // The bounded count stops at the pool size, a length that AddTextRun refuses.
  AddTextRun(text, static_cast<int32_t>(strnlen(text, kTextPoolSize)), kind);
}

void PageDisplay::AddTextRun(const char* text, int32_t length, int32_t kind) {
  DisplayState& d = display_;
  const int32_t used = d.poolUsed;
  // A text that does not fit is lost whole; nothing else changes.
  if (used + length >= kTextPoolSize) {
    ErrorBox(kPoolOverflow);
    return;
  }
  DisplayItem* last = d.itemCount > 0 ? &d.items[d.itemCount - 1] : nullptr;
  // The last item's text is also the last in the pool, so it can grow in place. Adding "end" to
  // "The " (used 5) writes from byte 4, puts the terminator at 7 and leaves used at 8 and the
  // length at 7.
  if (last != nullptr && last->kind == kind && used > 0) {
    // Join: overwrite the last text's terminator, which ends at used - 1.
    std::memcpy(d.TextPool + used - 1, text, static_cast<size_t>(length));
    d.TextPool[used - 1 + length] = '\0';
    d.poolUsed = static_cast<int16_t>(used + length);
    last->length = static_cast<int16_t>(last->length + length);
    return;
  }
  DisplayItem item;
  item.kind = kind;
  item.length = static_cast<int16_t>(length);
  item.text = d.TextPool + used;
  // Appending comes before the copy, so a refused item uses up no pool space.
  if (!AppendDisplayItem(item)) return;
  std::memcpy(d.TextPool + used, text, static_cast<size_t>(length));
  d.TextPool[used + length] = '\0';
  d.poolUsed = static_cast<int16_t>(used + length + 1);
}

void PageDisplay::AddText(const char* text) { AddTextItem(text, ItemText); }

void PageDisplay::AddHeading(const char* text) { AddTextItem(text, ItemHeading); }

// The buffer is emptied and its length returned even when the pool refuses the text.
int PageDisplay::AddTextAndClear(char* buffer) {
  const auto length = static_cast<int>(strnlen(buffer, kTextPoolSize));
  AddText(buffer);
  buffer[0] = '\0';
  return length;
}

void PageDisplay::AddLineBreak() { AppendDisplayItem(DisplayItem{ItemLineBreak}); }

void PageDisplay::AddParagraphBreak() { AppendDisplayItem(DisplayItem{ItemParagraphBreak}); }

void PageDisplay::BeginBold() {
  AppendDisplayItem(DisplayItem{ItemBoldOn});
  // The item switches the font for the layout, while buildBold tells the button creators, which
  // measure during the build.
  display_.buildBold = true;
}

void PageDisplay::EndBold() {
  AppendDisplayItem(DisplayItem{ItemBoldOff});
  display_.buildBold = false;
}

void PageDisplay::AddTab() { AppendDisplayItem(DisplayItem{ItemTab}); }

void PageDisplay::SetAlignment(int16_t n) {
  // Only left, centre and right exist; any other value changes nothing.
  if (n < static_cast<int16_t>(Alignment::Left) || n > static_cast<int16_t>(Alignment::Right)) {
    return;
  }
  // Relies on the three alignment kinds following one another in the order of Alignment.
  AppendDisplayItem(DisplayItem{ItemAlignLeft + n});
}

void PageDisplay::AddPicture(int16_t picture, uint8_t inlineFlag) {
  if (!CheckPicture(picture)) return;
  DisplayItem item;
  item.kind = ItemPicture;
  // An id above 32767 turns negative in the int16 value; casting back to uint16_t recovers it.
  item.value = static_cast<int16_t>(book_.pictures[static_cast<size_t>(picture)].resourceId);
  item.inlineFlag = inlineFlag;
  AppendDisplayItem(item);
}

// Takes the resource id directly, so the book's picture table is not consulted, and the picture is
// always inline.
void PageDisplay::AddPictureById(uint16_t resourceId) {
  DisplayItem item;
  item.kind = ItemPicture;
  item.value = static_cast<int16_t>(resourceId);
  item.inlineFlag = 1;
  AppendDisplayItem(item);
}

bool PageDisplay::CheckPicture(int p) {
  if (ValidPicture(book_, p)) return true;
  char message[kMessageBufferSize];
  std::snprintf(message, sizeof message, "Picture %d does not exist", p);
  ErrorBox(message);
  return false;
}

void PageDisplay::ErrorBox(const char* text) { platform_.ShowMessage(text, nullptr); }

std::span<const DisplayItem> PageDisplay::items() const {
  const int count = display_.itemCount < 0                  ? 0
                    : display_.itemCount > kMaxDisplayItems ? kMaxDisplayItems
                                                            : display_.itemCount;
  // A view of the live array, not a copy: later additions or a clear change what lies behind it.
  return {display_.items, static_cast<size_t>(count)};
}

void PageDisplay::ClearDisplayList() {
  display_.itemCount = 0;
  // The old characters remain, but new text overwrites them, so items from before the clear must
  // no longer be used.
  display_.poolUsed = 0;
  display_.itemsOverflowReported = false;
}

}  // namespace qm
