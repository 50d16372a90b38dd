// The keys of the main window: scrolling, the digits that choose the page's buttons, the
// toolbar's commands and the step back. Every front end passes its keys here, so all of them
// answer the same keys.
#include "display/scrolling.h"
#include "shell/reader.h"

namespace qm {

namespace {

constexpr uint32_t kCommandModifiers = kModControl | kModAlt;
constexpr int kVkI = kVkLetterA + ('I' - 'A');
constexpr int kVkZ = kVkLetterA + ('Z' - 'A');

// A toolbar command by key: none of these keys did anything before, and none is one a page's
// edit box needs for typing.
struct Shortcut {
  int virtualKey;
  uint32_t modifiers;  // exactly these
  int command;         // a command id, or 0 for the step back
};

constexpr int kStepBack = 0;

constexpr Shortcut kShortcuts[] = {
    {kVkF1, 0, command::kHelp},
    {kVkLeft, kModAlt, command::kReturn},
    {kVkUp, kModAlt, command::kPrev},
    {kVkDown, kModAlt, command::kNext},
    {kVkI, kModControl, command::kInformation},
    {kVkZ, kModControl, kStepBack},
    {kVkBack, 0, kStepBack},
};

// The digit 1 to 9 of the main keyboard or the keypad, or 0.
int DigitChoice(int virtualKey) {
  if (virtualKey > kVkDigit0 && virtualKey <= kVkDigit0 + kMaxDigitChoice) {
    return virtualKey - kVkDigit0;
  }
  if (virtualKey > kVkNumpad0 && virtualKey <= kVkNumpad0 + kMaxDigitChoice) {
    return virtualKey - kVkNumpad0;
  }
  return 0;
}

// Shift does not change what a shortcut means (a layout may need it for a digit).
uint32_t Significant(uint32_t modifiers) { return modifiers & kCommandModifiers; }

}  // namespace

bool Reader::OnKeyDown(int virtualKey, uint32_t modifiers) {
  int request = 0;
  if (Significant(modifiers) == 0 && ScrollKeyRequest(virtualKey, &request)) {
    platform_.PostScrollRequest(request);
    return true;
  }
  if (Significant(modifiers) == 0) {
    const int digit = DigitChoice(virtualKey);
    if (digit != 0) {
      ChoosePageButton(digit);
      return true;
    }
  }
  return RunShortcut(virtualKey, modifiers);
}

bool Reader::RunShortcut(int virtualKey, uint32_t modifiers) {
  for (const Shortcut& shortcut : kShortcuts) {
    if (shortcut.virtualKey != virtualKey || shortcut.modifiers != Significant(modifiers)) {
      continue;
    }
    // A key during a build (a message box of the build is open) is taken and does nothing.
    if (shell_.building) return true;
    if (shortcut.command == kStepBack) {
      StepBack();
    } else {
      RouteCommand(shortcut.command, 0);
    }
    return true;
  }
  return false;
}

bool Reader::EditBoxShortcut(int controlId, int virtualKey, uint32_t modifiers) {
  // Backspace edits the answer; Ctrl+Z steps back only from an empty box, where there is no
  // typing to undo.
  if (virtualKey == kVkBack) return false;
  if (virtualKey == kVkZ) {
    const int n = controlId - kEditBoxIdBase;
    if (page_.EditBox(n) == nullptr) return false;
    char first[2] = {};
    const ControlHandle box = page_.EditHandle(n);
    if (box != kNoControl && platform_.GetControlText(box, first, sizeof first) > 0) return false;
  }
  return RunShortcut(virtualKey, modifiers);
}

bool Reader::ChoosePageButton(int n) {
  if (shell_.building || n < 1 || n > kMaxDigitChoice) return false;
  for (int index = 0; index < page_.buttonCount() && index < kMaxButtons; ++index) {
    if (page_.ChoiceNumberOf(index) == n) {
      RouteCommand(kPageButtonIdBase + index, 0);
      return true;
    }
  }
  return false;
}

bool Reader::OnEditKey(int controlId, int virtualKey, uint32_t modifiers) {
  // The toolbar's keys and the step back act from an edit box too (shell/keyboard.cpp).
  if (EditBoxShortcut(controlId, virtualKey, modifiers)) return true;
  // While a page is being built (a message box of the build is open) the keys are taken but
  // do nothing, as commands and scrolls from elsewhere are then ignored.
  const bool acting = !shell_.building;
  switch (virtualKey) {
    case kVkTab:
    case kVkReturn:
      // The submit may rebuild the page and destroy this edit box: nothing of it is touched
      // afterwards.
      if (acting) RouteCommand(controlId, kEditSubmitCode);
      return true;
    case kVkUp:
      if (acting) page_.ScrollPage(kSbLineUp, 0);
      return true;
    case kVkDown:
      if (acting) page_.ScrollPage(kSbLineDown, 0);
      return true;
    default:
      return false;
  }
}

}  // namespace qm
