// Page controls: edit boxes and buttons created with the page, destroyed at the next rebuild.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/page_display.h"

namespace qm {

namespace {
// Stacks edit boxes and buttons down the page at layout_.cursorY, keeping a record and a platform
// handle for a control under the same index in controls_. A creator sizes the control, has the
// platform make it, moves the cursor below it and appends a display item carrying that index.
// Drawing, lookups and digit choice then work from the records and handles. DestroyPageControls
// releases the handles and zeroes the counts, so the next page starts again at index 0.
constexpr const char* kNullEditBox = "Null Edit Box";
constexpr const char* kBadEditBox = "Bad Edit Box";
constexpr const char* kNoButton = "Could not create button";
constexpr int kButtonPadding = 12;
constexpr int kButtonMinCharWidth = 3;
constexpr int kButtonExtraHeight = 4;
constexpr int kCaptionSize = 32;
constexpr const char* kNoMemory = "No Memory";

// Out-of-range values stop at the nearest limit instead of wrapping: 40000 becomes 32767, not a
// negative size.
int16_t ToInt16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}
}  // namespace

int16_t PageDisplay::CreateEditBox(int16_t maxChars) {
  ControlState& c = controls_;
  const int16_t n = c.editCount;
  // 0 tells the caller that there is no room for another box.
  if (n < 0 || n >= kMaxEditBoxes) return 0;
  if (maxChars < 0) maxChars = 0;
  // Two average widths a character plus 2 pixels: 20 characters at width 7 ask for 282, then the
  // client width caps it.
  int32_t width = 2 * maxChars * layout_.averageCharWidth + 2;
  width = std::min(width, window_.InitialClientRect.width());
  // One and a half text lines, the fraction dropped: a line height of 15 gives 22.
  const auto height = static_cast<int32_t>(layout_.fontLineHeight * 1.5);

  EditBoxRecord& record = c.editBoxes[n];
  record.width = ToInt16(width);
  record.height = ToInt16(height);
  record.x = window_.InitialClientRect.left;
  record.y = ToInt16(window_.InitialClientRect.top + layout_.cursorY);
  record.maxChars = maxChars;

  const int16_t id = static_cast<int16_t>(kEditBoxIdBase + n);
  const Rect rect{record.x, record.y, record.x + record.width, record.y + record.height};
  c.editHandles[n] = platform_.CreateControl(ControlKind::EditBox, id, "", rect, maxChars);
  layout_.cursorY += height + 1;
  // A failed box is reported but still counted and listed, so its index stays taken and EditHandle
  // gives kNoControl for it.
  if (c.editHandles[n] == kNoControl) platform_.ShowMessage(kNullEditBox, kBadEditBox);

  DisplayItem item;
  item.kind = ItemEditBox;
  item.value = n;
  AppendDisplayItem(item);
  c.editCount = static_cast<int16_t>(n + 1);
  return id;
}

void PageDisplay::CreateButton(const char* text, int16_t id) {
  ControlState& c = controls_;
  const int16_t n = c.buttonCount;
  if (n < 0 || n >= kMaxButtons) return;
  // Longer captions are cut to leave room for the terminator.
  const int length = static_cast<int>(strnlen(text, kButtonTextSize - 1));
  const bool commandButton = id < kPageButtonIdBase;
  // Command buttons are measured in bold whatever the page's state. The record's bold field keeps
  // only the page's state, so MeasureTextButtons must test command as well to choose the same
  // font.
  const PageFont font = display_.buildBold || commandButton ? PageFont::Bold : PageFont::Normal;

  ButtonRecord& record = c.buttons[n];
  std::memcpy(record.text, text, static_cast<size_t>(length));
  record.text[length] = '\0';
  record.textLength = static_cast<int16_t>(length);
  MeasureTextButton(&record, font);
  record.x = window_.InitialClientRect.left;
  record.y = ToInt16(window_.InitialClientRect.top + layout_.cursorY);
  record.bold = display_.buildBold ? 1 : 0;
  record.picture = -1;
  record.bitmap = 0;
  record.command = commandButton;
  record.kind = commandButton ? ControlKind::CommandButton : ControlKind::PageButton;
  // Counted before the platform makes it, so that a front end can ask for its record.
  c.buttonHandles[n] = kNoControl;
  c.buttonCount = static_cast<int16_t>(n + 1);

  const Rect rect{record.x, record.y, record.x + record.width, record.y + record.height};
  // Only a command button hands its caption to the platform. A page button passes an empty one
  // because DrawPageButton draws the text from the record.
  c.buttonHandles[n] =
      platform_.CreateControl(record.kind, id, commandButton ? record.text : "", rect, 0);
  layout_.cursorY += record.height + 1;
  // After a failure the close is posted, yet the function carries on and lists the button, so
  // record, handle and item still agree on the index.
  if (c.buttonHandles[n] == kNoControl) {
    char caption[kCaptionSize];
    std::snprintf(caption, sizeof caption, " Error %x", platform_.LastErrorCode());
    platform_.ShowMessage(kNoButton, caption);
    platform_.PostClose();
  }

  DisplayItem item;
  item.kind = ItemButton;
  item.value = n;
  AppendDisplayItem(item);
}

void PageDisplay::MeasureTextButton(ButtonRecord* record, PageFont font) {
  const int length = std::clamp<int>(record->textLength, 0, kButtonTextSize - 1);
  const Size extent = platform_.MeasureText(font, record->text, length);
  // The text width counts as at least 3 pixels a character before padding: 4 characters measuring
  // 10 wide give 12 + 12 = 24.
  record->width = ToInt16(std::max(extent.cx, kButtonMinCharWidth * length) + kButtonPadding);
  record->height = ToInt16(extent.cy + kButtonExtraHeight);
}

int16_t PageDisplay::CreateTextButton(const char* text) {
  // Tested here as well as in CreateButton, so that a full table returns 0 and not the id of a
  // button that was never made.
  if (controls_.buttonCount >= kMaxButtons) return 0;
  // The id is the base plus the index; DrawPageButton subtracts the base to find the record again.
  const auto id = static_cast<int16_t>(kPageButtonIdBase + controls_.buttonCount);
  CreateButton(text, id);
  return id;
}

void PageDisplay::CreateBitmapButton(int16_t picture, int16_t id) {
  ControlState& c = controls_;
  const int16_t n = c.buttonCount;
  // CheckPicture comes last because it shows a message; a full table is refused silently.
  if (n < 0 || n >= kMaxButtons || !CheckPicture(picture)) return;
  const uint16_t resourceId = book_.pictures[static_cast<size_t>(picture)].resourceId;

  Size size;
  const bool known = platform_.BitmapSize(resourceId, &size);
  ButtonRecord& record = c.buttons[n];
  // A bitmap whose size cannot be read spans the text width, one text line high.
  record.width = ToInt16(known ? size.cx : layout_.rightLimit - window_.InitialClientRect.left);
  record.height = ToInt16(known ? size.cy : layout_.fontLineHeight);
  record.x = window_.InitialClientRect.left;
  record.y = ToInt16(window_.InitialClientRect.top + layout_.cursorY);
  record.textLength = 0;
  record.text[0] = '\0';
  record.bold = display_.buildBold ? 1 : 0;
  record.picture = picture;
  // A bitmap number other than 0 marks a picture button for DrawPageButton and MeasureTextButtons.
  record.bitmap = resourceId;
  record.command = false;
  record.kind = ControlKind::PictureButton;
  c.buttonHandles[n] = kNoControl;
  c.buttonCount = static_cast<int16_t>(n + 1);

  const Rect rect{record.x, record.y, record.x + record.width, record.y + record.height};
  // A failure shows no message here; the kNoControl handle keeps the button out of the digit
  // numbering.
  c.buttonHandles[n] = platform_.CreateControl(record.kind, id, "", rect, 0);
  layout_.cursorY += record.height + 1;

  DisplayItem item;
  item.kind = ItemButton;
  item.value = n;
  AppendDisplayItem(item);
}

int16_t PageDisplay::CreatePictureButton(int16_t picture) {
  if (controls_.buttonCount >= kMaxButtons) return 0;
  const auto id = static_cast<int16_t>(kPageButtonIdBase + controls_.buttonCount);
  CreateBitmapButton(picture, id);
  return id;
}

// Returns the button's index, not its id, or -1 when the table is full or the platform makes no
// control.
int PageDisplay::CreateCheckBox(int id, const char* text, int widthInChars, int extraHeight,
                                bool checked) {
  const int n = controls_.buttonCount;
  if (n < 0 || n >= kMaxButtons) return -1;
  // The addition stays in layout_ after the return, so it also counts for whatever uses the line
  // height next.
  layout_.lineHeight += extraHeight;
  const int width = widthInChars * layout_.averageCharWidth;
  const int height = layout_.lineHeight;
  const int x = window_.InitialClientRect.left;
  const int y = window_.InitialClientRect.top + layout_.cursorY;
  const ControlHandle box = platform_.CreateControl(ControlKind::CheckBox, id, text,
                                                    Rect{x, y, x + width, y + height}, 0);
  layout_.cursorY += height + 1;
  // Unlike CreateButton, this leaves before the record and count are touched, so index n stays
  // free.
  if (box == kNoControl) {
    platform_.ShowMessage(kNoButton, kNoMemory);
    platform_.PostClose();
    return -1;
  }
  platform_.ShowControl(box, true);

  ButtonRecord& record = controls_.buttons[n];
  record.width = static_cast<int16_t>(width);
  record.height = static_cast<int16_t>(height);
  record.x = x;
  record.y = static_cast<int16_t>(y);
  // With no text in the record, MeasureTextButtons passes over the box and keeps its size.
  record.textLength = 0;
  record.text[0] = '\0';
  record.bold = 0;
  record.picture = -1;
  record.bitmap = 0;
  // Treated as a command so that ChoiceNumberOf gives it no digit.
  record.command = true;
  record.kind = ControlKind::CheckBox;
  controls_.buttonHandles[n] = box;
  // Added without the overflow report of the other items.
  if (display_.itemCount < kMaxDisplayItems) {
    DisplayItem& item = display_.items[display_.itemCount++];
    item = DisplayItem{};
    item.kind = ItemButton;
    item.value = static_cast<int16_t>(n);
  }
  platform_.SetCheck(box, checked);
  controls_.buttonCount = static_cast<int16_t>(n + 1);
  return n;
}

// Updates only the sizes in the records; the platform's controls are neither moved nor resized
// here.
void PageDisplay::MeasureTextButtons() {
  for (int n = 0; n < controls_.buttonCount && n < kMaxButtons; ++n) {
    ButtonRecord& record = controls_.buttons[n];
    if (record.bitmap != 0 || record.textLength == 0) continue;  // pictures keep their size
    MeasureTextButton(&record, record.bold || record.command ? PageFont::Bold : PageFont::Normal);
  }
}

const ButtonRecord* PageDisplay::Button(int index) const {
  // The pointer leads into controls_, whose records the next page reuses, so it should not be kept
  // across a rebuild.
  if (index < 0 || index >= controls_.buttonCount || index >= kMaxButtons) return nullptr;
  return &controls_.buttons[index];
}

ControlHandle PageDisplay::ButtonHandle(int index) const {
  if (index < 0 || index >= controls_.buttonCount || index >= kMaxButtons) return kNoControl;
  return controls_.buttonHandles[index];
}

const EditBoxRecord* PageDisplay::EditBox(int index) const {
  if (index < 0 || index >= controls_.editCount || index >= kMaxEditBoxes) return nullptr;
  return &controls_.editBoxes[index];
}

ControlHandle PageDisplay::EditHandle(int index) const {
  if (index < 0 || index >= controls_.editCount || index >= kMaxEditBoxes) return kNoControl;
  return controls_.editHandles[index];
}

int PageDisplay::ChoiceNumberOf(int index) const {
  if (index < 0 || index >= controls_.buttonCount || index >= kMaxButtons) return 0;
  const auto isChoice = [this](int i) {
    return !controls_.buttons[i].command && controls_.buttonHandles[i] != kNoControl;
  };
  // Only non-command buttons with a real control are numbered. For a command button followed by
  // two page buttons, the results are 0, 1 and 2. Numbers above kMaxDigitChoice also give 0,
  // meaning no digit.
  if (!isChoice(index)) return 0;
  int number = 1;
  for (int i = 0; i < index; ++i) number += isChoice(i) ? 1 : 0;
  return number <= kMaxDigitChoice ? number : 0;
}

void PageDisplay::DestroyPageControls() {
  ControlState& c = controls_;
  for (int n = 0; n < c.buttonCount && n < kMaxButtons; ++n) {
    if (c.buttonHandles[n] != kNoControl) {
      platform_.DestroyControl(c.buttonHandles[n]);
      // Forgetting the handle keeps a later call from destroying the same control twice.
      c.buttonHandles[n] = kNoControl;
    }
    c.buttons[n].bitmap = 0;
    c.buttons[n].picture = -1;
  }
  for (int n = 0; n < c.editCount && n < kMaxEditBoxes; ++n) {
    if (c.editHandles[n] != kNoControl) {
      platform_.DestroyControl(c.editHandles[n]);
      c.editHandles[n] = kNoControl;
    }
  }
  // Cleared last, since both loops run up to these counts.
  c.buttonCount = 0;
  c.editCount = 0;
}

}  // namespace qm
