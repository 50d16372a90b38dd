// Owner-drawn page buttons and the keys of the page edit boxes.
#include <algorithm>

#include "shell/reader.h"

namespace qm {

void Reader::DrawPageButton(int controlId, const Rect& itemRect) {
  // Command buttons (ids below the page buttons') are drawn by the platform.
  const int index = controlId - kPageButtonIdBase;
  if (index < 0 || index >= controls.buttonCount || index >= kMaxButtons) return;
  const ButtonRecord& record = controls.buttons[index];
  if (record.bitmap != 0) {
    platform_.DrawBitmap(record.bitmap, 0, 0);
    return;
  }
  // Pressed, focused and disabled look alike: the text alone, centred at the top.
  const int length = std::clamp<int>(record.textLength, 0, kButtonTextSize - 1);
  const PageFont font = record.bold ? PageFont::Bold : PageFont::Normal;
  platform_.DrawPageText(font, record.text, length, itemRect, kDtNoPrefix | kDtCenter);
}

bool Reader::OnEditKey(int controlId, int virtualKey) {
  // While a page is being built (a message box of the build is open) the keys are taken but
  // do nothing, as commands and scrolls from elsewhere are then ignored.
  const bool acting = !shell.building;
  switch (virtualKey) {
    case kVkTab:
    case kVkReturn:
      // The submit may rebuild the page and destroy this edit box: nothing of it is touched
      // afterwards.
      if (acting) RouteCommand(controlId, kEditSubmitCode);
      return true;
    case kVkUp:
      if (acting) ScrollPage(kSbLineUp, 0);
      return true;
    case kVkDown:
      if (acting) ScrollPage(kSbLineDown, 0);
      return true;
    default:
      return false;
  }
}

}  // namespace qm
