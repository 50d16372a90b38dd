// The toolbar: six picture buttons spread over the bottom of the client area.
#include "shell/reader.h"

namespace qm {

namespace {

// Each table row gives a button its command and pictures, and the row's index is also the position
// the platform knows the button by. CreateToolbar makes the buttons from the rows, LayoutToolbar
// places them again for a given client size, and UpdateToolbar switches Return, Next and Prev.
struct ToolbarButton {
  const char* text;  // not shown; it names the button
  int commandId;
  uint16_t enabledBitmap;
  // Same as enabledBitmap for Help, Restart and Info, which UpdateToolbar leaves alone.
  uint16_t disabledBitmap;
};

// Indexed by toolbar position, left to right.
constexpr ToolbarButton kButtons[toolbar::kButtonCount] = {
    {"?", command::kHelp, toolbar::kHelpBitmap, toolbar::kHelpBitmap},
    {"Rstrt", command::kRestart, toolbar::kRestartBitmap, toolbar::kRestartBitmap},
    {"Info", command::kInformation, toolbar::kInfoBitmap, toolbar::kInfoBitmap},
    {"Rtrn", command::kReturn, toolbar::kReturnBitmap, toolbar::kReturnOffBitmap},
    {"Prev", command::kPrev, toolbar::kPrevBitmap, toolbar::kPrevOffBitmap},
    {"Next", command::kNext, toolbar::kNextBitmap, toolbar::kNextOffBitmap},
};

// position indexes kButtons unchecked, so it must be 0 to kButtonCount - 1.
void SetButtonState(Platform& platform, int position, bool enabled) {
  const ToolbarButton& button = kButtons[position];
  platform.SetToolbarButton(position, enabled ? button.enabledBitmap : button.disabledBitmap,
                            enabled);
}

}  // namespace

void Reader::CreateToolbar() {
  const Rect client = platform_.ClientRect();
  // Whole pixels only: a client 640 wide gives 106 each, and the 4 left over stay uncovered at the
  // right until LayoutToolbar runs.
  const int width = client.width() / toolbar::kButtonCount;
  const int top = client.bottom - kToolbarHeight;
  for (int position = 0; position < toolbar::kButtonCount; ++position) {
    const ToolbarButton& button = kButtons[position];
    const int left = client.left + position * width;
    platform_.CreateToolbarButton(position, button.commandId, button.text, button.enabledBitmap,
                                  Rect{left, top, left + width, top + kToolbarHeight});
  }
}

void Reader::LayoutToolbar(int width, int height) {
  // The page gets the height above the toolbar: a 640 x 480 client leaves 640 x 455, with the
  // buttons starting at y = 455.
  page_.SetPageSize(width, height - kToolbarHeight);
  const int buttonWidth = width / toolbar::kButtonCount;
  const int top = height - kToolbarHeight;
  for (int position = 0; position < toolbar::kButtonCount; ++position) {
    const int left = position * buttonWidth;
    // The last button takes the pixels the division leaves over.
    const int right = position == toolbar::kButtonCount - 1 ? width : left + buttonWidth;
    platform_.MoveToolbarButton(position, Rect{left, top, right, top + kToolbarHeight});
  }
}

// All three states are sent on every call, so a caller must pass the full set, not just what
// changed.
void Reader::UpdateToolbar(bool returnOn, bool nextOn, bool prevOn) {
  SetButtonState(platform_, toolbar::kReturn, returnOn);
  SetButtonState(platform_, toolbar::kNext, nextOn);
  SetButtonState(platform_, toolbar::kPrev, prevOn);
}

}  // namespace qm
