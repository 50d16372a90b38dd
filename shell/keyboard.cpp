// The keys of the main window: scrolling, the digits that choose the page's buttons, the
// toolbar's commands and the step back. Every front end passes its keys here, so all of them
// answer the same keys.
#include "display/scrolling.h"
#include "shell/reader.h"

namespace qm {

namespace {

constexpr int kMaxDigitChoice = 9;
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
    if (shell.building) return true;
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
    if (n < 0 || n >= controls.editCount || n >= kMaxEditBoxes) return false;
    char first[2] = {};
    const ControlHandle box = controls.editHandles[n];
    if (box != kNoControl && platform_.GetControlText(box, first, sizeof first) > 0) return false;
  }
  return RunShortcut(virtualKey, modifiers);
}

int Reader::ChoiceNumberOf(int index) const {
  if (index < 0 || index >= controls.buttonCount || index >= kMaxButtons) return 0;
  const auto isChoice = [this](int i) {
    return !controls.buttons[i].command && controls.buttonHandles[i] != kNoControl;
  };
  if (!isChoice(index)) return 0;
  int number = 1;
  for (int i = 0; i < index; ++i) number += isChoice(i) ? 1 : 0;
  return number <= kMaxDigitChoice ? number : 0;
}

bool Reader::ChoosePageButton(int n) {
  if (shell.building || n < 1 || n > kMaxDigitChoice) return false;
  for (int index = 0; index < controls.buttonCount && index < kMaxButtons; ++index) {
    if (ChoiceNumberOf(index) == n) {
      RouteCommand(kPageButtonIdBase + index, 0);
      return true;
    }
  }
  return false;
}

}  // namespace qm
