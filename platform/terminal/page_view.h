// platform/terminal: a built page as terminal text. The reader's display list is read as it
// stands after a paint: text is wrapped at the terminal width (centred and right-aligned
// lines kept so), headings are set apart, bold is shown with the terminal's bold where it
// has one, a picture is a bracketed one-line description, and the page's controls are
// numbered in page order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "shell/reader_events.h"

namespace qm::terminal {

// One numbered choice of the page: a page button, a fixed button (INSTRUCTIONS, Ok) or the
// sound page's check box.
struct Choice {
  int commandId = 0;
  ControlHandle handle = kNoControl;
  bool checkBox = false;
  std::string label;  // UTF-8
};

struct PageView {
  std::string text;             // UTF-8 lines, each ending in '\n'
  std::vector<Choice> choices;  // choice n is choices[n - 1]
  int editBoxes = 0;            // answer boxes on the page (a typed answer goes to the last)
};

// Descriptions of the book's pictures by bitmap resource id, UTF-8.
using PictureNames = std::map<uint16_t, std::string>;

struct ViewStyle {
  int width = 80;     // columns
  bool bold = false;  // ANSI bold for headings and bold text
};

// The keys of the help page's toolbar pictures, shown in their place.
inline constexpr struct {
  uint16_t bitmap;
  const char* key;
} kToolbarKeys[] = {
    {toolbar::kHelpBitmap, "?"},   {toolbar::kRestartBitmap, "t"}, {toolbar::kInfoBitmap, "i"},
    {toolbar::kReturnBitmap, "r"}, {toolbar::kPrevBitmap, "p"},    {toolbar::kNextBitmap, "n"},
};

PageView ViewPage(const ReaderEvents& reader, const HeadlessPlatform& platform,
                  const PictureNames& pictures, const ViewStyle& style);

// UTF-8 text wrapped at spaces into lines of at most width characters, each ending in '\n'.
std::string WrapPlain(const std::string& utf8, int width);

// The number of characters (not bytes) of UTF-8 text.
int DisplayWidth(const std::string& utf8);

}  // namespace qm::terminal
