// shell: what a front end may say to the reader and ask of it. A front end feeds its window's
// events here and reads the page only through the const queries; it never sees a core table.
#pragma once

#include <cstdint>
#include <span>

#include "display/page_display.h"
#include "platform/platform.h"

namespace qm {

inline constexpr int kOpeningTimerId = 1;
inline constexpr int kEditSubmitCode = 0x501;  // an edit box's Return or Tab, as a command
inline constexpr int kToolbarHeight = 25;

namespace command {
inline constexpr int kBeginning = 500;
inline constexpr int kInformation = 501;
inline constexpr int kRestart = 502;
inline constexpr int kObjective = 503;
inline constexpr int kSounds = 504;
inline constexpr int kHints = 506;
inline constexpr int kAbout = 507;
inline constexpr int kCredits = 508;
inline constexpr int kExit = 509;
inline constexpr int kReturn = 510;
inline constexpr int kNext = 511;
inline constexpr int kPrev = 512;
inline constexpr int kHelp = 513;
inline constexpr int kSoundCheckBox = 518;
inline constexpr int kSoundOk = 519;
}  // namespace command

// Built-in page ids.
namespace special {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kBookDetails = 1;
inline constexpr int32_t kTitle = 2;
inline constexpr int32_t kPresents = 3;
inline constexpr int32_t kHelp = 4;
inline constexpr int32_t kAbout = 6;
inline constexpr int32_t kSound = 7;
}  // namespace special

// Toolbar button positions, left to right.
namespace toolbar {
inline constexpr int kButtonCount = 6;
inline constexpr int kHelp = 0;
inline constexpr int kRestart = 1;
inline constexpr int kInfo = 2;
inline constexpr int kReturn = 3;
inline constexpr int kPrev = 4;
inline constexpr int kNext = 5;

// Bitmap resources: an enabled picture on grey, the disabled twins on white (a disabled button
// greys its twin on the button face, as Windows does); all 40 x 22.
inline constexpr uint16_t kHelpBitmap = 1112;
inline constexpr uint16_t kRestartBitmap = 1107;
inline constexpr uint16_t kInfoBitmap = 1108;
inline constexpr uint16_t kReturnBitmap = 1109;
inline constexpr uint16_t kPrevBitmap = 1110;
inline constexpr uint16_t kNextBitmap = 1111;
inline constexpr uint16_t kReturnOffBitmap = 1113;
inline constexpr uint16_t kPrevOffBitmap = 1114;
inline constexpr uint16_t kNextOffBitmap = 1115;
inline constexpr uint16_t kFirstBitmap = 1107;
inline constexpr uint16_t kLastBitmap = 1115;
inline constexpr int kBitmapWidth = 40;
inline constexpr int kBitmapHeight = 22;
}  // namespace toolbar

// The page text sizes a reader can choose, in percent of the page fonts' own size.
inline constexpr int kTextSizeNormal = 100;
inline constexpr int kTextSizes[] = {85, kTextSizeNormal, 115, 130, 150, 175, 200};

// A control of the page as a front end draws it and names it to assistive technology.
struct PageControl {
  ControlKind kind = ControlKind::PageButton;  // text or picture button, command, check box
  const char* caption = "";                    // a text button's text ("" for the others)
  int16_t picture = -1;                        // a picture button's picture number
  uint16_t bitmap = 0;                         // and its bitmap resource
  bool bold = false;
  ControlHandle handle = kNoControl;  // what the platform made for it
};

struct PageEditBox {
  int maxChars = 0;  // characters the box takes
  ControlHandle handle = kNoControl;
};

// Where the reader is, for front ends' debug logs and tests.
struct ReaderPosition {
  int16_t currentParagraph = 0;
  int16_t returnParagraph = 0;
  int32_t specialPage = 0;
  bool storyMode = false;
};

class ReaderEvents {
 public:
  // --- Life cycle ---
  // Opens and loads the progress file, creates and shows the main window (the first paint
  // follows). False when the progress file cannot be opened: the program exits with 1.
  virtual bool StartUp() = 0;
  // After the event loop: writes the progress back. Returns the process exit code: the
  // quit code, or 1 when the progress could not be written.
  virtual int ShutDown(int quitCode) = 0;
  // Saves the progress now, as after a story move (a front end whose page may be dropped
  // without a shut-down); a failure is reported once until a save succeeds again.
  virtual void SaveWhileReading() = 0;
  // Lets go of the progress file without writing it (a run given up by its owner).
  virtual void ReleaseProgressLock() = 0;
  // A story move to this paragraph, as a choice leading there makes (measurements, tests).
  virtual void ShowParagraph(int16_t paragraph) = 0;

  // --- Window events ---
  virtual void OnCreate() = 0;
  virtual void OnSize(int clientWidth, int clientHeight) = 0;
  virtual void OnPaint() = 0;
  // focused: the button has the keyboard focus (its focus mark is drawn).
  virtual void OnDrawItem(int controlId, const Rect& itemRect, bool focused = false) = 0;
  // A key of the main window with the modifiers held (kMod*); true when the reader took it:
  // the scroll keys, the digits choosing the page's buttons, the toolbar's and the step-back
  // keys.
  virtual bool OnKeyDown(int virtualKey, uint32_t modifiers = 0) = 0;
  virtual void OnCommand(int id, int notificationCode) = 0;
  virtual void OnTimer(int timerId) = 0;
  virtual void OnVScroll(int request, int trackPosition) = 0;
  virtual void OnDestroy() = 0;
  // A key pressed in the page edit box with this command id; true when the core took it
  // (Tab, Return, Up, Down) and the edit control must not see it. The toolbar's keys (with a
  // modifier, or F1) act from an edit box too.
  virtual bool OnEditKey(int controlId, int virtualKey, uint32_t modifiers = 0) = 0;

  // --- Reading comfort ---
  // Presses the n-th page button (1-based, page order), as a click does; false when the
  // page has no such button.
  virtual bool ChoosePageButton(int n) = 0;
  // Back to the story page before the last story choice; false when there is none.
  virtual bool StepBack() = 0;
  virtual int stepsBack() const = 0;
  // The page text size in percent (bounded by kTextSizes): the fonts are made again and the
  // page laid out again (its script does not run again).
  virtual void SetTextSize(int percent) = 0;
  // The next larger (direction > 0) or smaller (< 0) size, or the normal size (0); returns it.
  virtual int StepTextSize(int direction) = 0;
  virtual int textSize() const = 0;

  // --- Queries ---
  virtual bool RebuildPending() const = 0;  // the next paint builds a new page
  virtual ReaderPosition Position() const = 0;
  virtual bool SoundOn() const = 0;
  virtual bool HoldsProgressLock() const = 0;
  virtual const uint8_t* ProgressRecord() const = 0;  // kProgressRecordSize bytes
  virtual int32_t ScrollPosition() const = 0;
  // The page's display list, in page order (the text items for a screen reader).
  virtual std::span<const DisplayItem> PageItems() const = 0;
  virtual int ControlCount() const = 0;  // the page's buttons and check boxes
  // The button or check box with this table index (id - kPageButtonIdBase for page buttons).
  virtual PageControl Control(int index) const = 0;
  virtual int EditBoxCount() const = 0;
  virtual PageEditBox EditBox(int index) const = 0;  // id - kEditBoxIdBase; {} for none
  // The digit (1 to 9) that chooses the button with this table index, or 0 for none.
  virtual int ChoiceNumberOf(int index) const = 0;

 protected:
  ~ReaderEvents() = default;
};

}  // namespace qm
