// A Reader over the in-memory test book with the headless platform, sized as a 506 x 658
// client area with a 400-pixel scroll page, and a compact text form of what a paint draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/reader_internals.h"
#include "tests/support/engine_fixture.h"

using qm::internal::Inside;

namespace qm::test {

inline constexpr int kClientWidth = 506;
inline constexpr int kClientHeight = 658;
inline constexpr int kPageHeight = 400;  // the scroll page of an 443-pixel-high client area
inline constexpr uint16_t kWidePicture = kTestPictureBase + 3;     // picture 3: 600 x 30
inline constexpr uint16_t kPicture = kTestPictureBase + 2;         // picture 2: 100 x 50
inline constexpr uint16_t kMissingPicture = kTestPictureBase + 4;  // picture 4: no bitmap

// The compact form of one recorded call, or "" for calls a paint comparison ignores.
inline std::string Describe(const HeadlessOp& op) {
  char line[160];
  const Rect& r = op.rect;
  switch (op.type) {
    case HeadlessOp::DrawText:
      std::snprintf(line, sizeof line, "text %s (%d,%d,%d,%d) 0x%x%s%s \"",
                    op.font == PageFont::Bold ? "B" : "N", r.left, r.top, r.right, r.bottom,
                    op.flags, op.id ? " on " : "", op.id ? std::to_string(op.id).c_str() : "");
      return line + op.text + "\"";
    case HeadlessOp::Invert:
      std::snprintf(line, sizeof line, "invert (%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom);
      return line;
    case HeadlessOp::Bitmap:
      std::snprintf(line, sizeof line, "bitmap %d at %d,%d", op.id, r.left, r.top);
      return line;
    case HeadlessOp::MoveControl:
      std::snprintf(line, sizeof line, "move #%d (%d,%d,%d,%d)", op.control, r.left, r.top, r.right,
                    r.bottom);
      return line;
    case HeadlessOp::ShowControl:
      return (op.flag ? "show #" : "hide #") + std::to_string(op.control);
    case HeadlessOp::FocusControl:
      return "focus #" + std::to_string(op.control);
    case HeadlessOp::ScrollArea:
      return "scroll " + std::to_string(op.value);
    case HeadlessOp::Repaint:
      return "repaint";
    default:
      return "";
  }
}

class LayoutTest : public EngineTest {
 protected:
  // A reader as after a rebuild and one paint: the line height the last pass left is the
  // font's, the scroll page 400 pixels, pictures 2 and 3 have bitmaps, 4 has none.
  Reader& Prepare() {
    Make();
    platform.clientWidth = kClientWidth;
    platform.clientHeight = kClientHeight;
    platform.bitmaps[kPicture] = Size{100, 50};
    platform.bitmaps[kWidePicture] = Size{600, 30};
    platform.Attach(reader.get());
    Inside(*reader).layout.lineHeight = Inside(*reader).layout.fontLineHeight;
    Inside(*reader).page.SetPageHeight(kPageHeight + kScrollPageMargin);
    platform.ClearOps();
    return *reader;
  }

  // One paint (and the extra repaint it asks for); the drawing, control and repaint calls.
  std::vector<std::string> Paint() {
    platform.ClearOps();
    Inside(*reader).PaintPage();
    return Drawn();
  }

  std::vector<std::string> Drawn() const {
    std::vector<std::string> lines;
    for (const HeadlessOp& op : platform.ops) {
      std::string line = Describe(op);
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }

  // The scroll bar settings recorded since the last ClearOps, as "max page pos".
  std::vector<std::string> Bars() const {
    std::vector<std::string> lines;
    for (const HeadlessOp& op : platform.ops) {
      if (op.type != HeadlessOp::ScrollBar) continue;
      lines.push_back(std::to_string(op.scroll.max) + " " + std::to_string(op.scroll.page) + " " +
                      std::to_string(op.scroll.pos));
    }
    return lines;
  }
};

}  // namespace qm::test
