// display: the page read item by item without a layout, for those that show or describe it as
// text (the terminal reader, the screen-reader description, the test sessions).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "display/page_display.h"

namespace qm {

// What a reading of the page meets, in page order. Each call does nothing unless a reader of
// the page needs it.
class PageReading {
 public:
  virtual void Text(std::string_view /*text*/, bool /*bold*/) {}
  virtual void Heading(std::string_view /*text*/) {}
  virtual void LineBreak() {}
  virtual void ParagraphBreak() {}
  virtual void Tab() {}
  virtual void Align(Alignment /*alignment*/) {}
  virtual void Picture(uint16_t /*resourceId*/, bool /*inLine*/) {}
  virtual void Button(int /*index*/) {}   // the page control with this table index
  virtual void EditBox(int /*index*/) {}  // the edit box with this table index

 protected:
  ~PageReading() = default;
};

// Walks the display list: texts with the bold state of their place, and every other item
// whose kind means something without a layout.
void ReadPage(std::span<const DisplayItem> items, PageReading& reading);

}  // namespace qm
