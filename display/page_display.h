// display: the PageDisplay owns the shown page (display list, layout pass, controls) and the
// window's page area and scroll position. It reads the Book's pictures, calls only the Platform.
#pragma once

#include <cstdint>
#include <span>

#include "book/book.h"
#include "platform/platform.h"

namespace qm {

namespace internal {
struct Access;
}

inline constexpr int kMaxDisplayItems = 400;
inline constexpr int kTextPoolSize = 3406;
inline constexpr int kPendingLineSize = 10;
inline constexpr int kLineScanLimit = 499;  // the most characters one line fit measures
inline constexpr int kMaxEditBoxes = 100;
inline constexpr int kMaxButtons = 100;
inline constexpr int kButtonTextSize = 200;  // 199 characters and the terminator
inline constexpr int kLeftMargin = 24;
inline constexpr int kRightMargin = 24;
inline constexpr int kInitialTabWidth = 10;
inline constexpr int kScrollPageMargin = 43;  // the scroll page is the client height minus this
inline constexpr int kScrollLine = 16;
inline constexpr int kInitialScrollMax = 400;
inline constexpr int kEditBoxIdBase = 4000;
inline constexpr int kPageButtonIdBase = 5000;
inline constexpr int kMaxDigitChoice = 9;  // the digit keys choose the first nine choices

enum DisplayItemKind : int32_t {
  ItemText = 1,
  ItemAlignLeft = 2,
  ItemAlignCentre = 3,
  ItemAlignRight = 4,
  ItemBoldOn = 5,
  ItemBoldOff = 6,
  ItemParagraphBreak = 8,
  ItemLineBreak = 9,
  ItemTab = 10,
  ItemHeading = 12,
  ItemPicture = 13,
  ItemEditBox = 14,
  ItemButton = 15,
};

// How the lines of the page are aligned; the markup writes the number.
enum class Alignment : int16_t { Left = 0, Centre = 1, Right = 2 };

struct DisplayItem {
  int32_t kind = 0;
  int16_t value = 0;
  uint8_t inlineFlag = 0;
  int16_t length = 0;          // of text, without its terminator
  const char* text = nullptr;  // inside TextPool
};

struct DisplayState {
  DisplayItem items[kMaxDisplayItems] = {};
  int16_t itemCount = 0;
  char TextPool[kTextPoolSize] = {};
  int16_t poolUsed = 0;
  bool buildBold = false;
  bool itemsOverflowReported = false;  // the 401st item of this page was refused
};

struct PendingLineEntry {
  int32_t kind = 0;
  int16_t count = 0;
  int16_t width = 0;
  const char* text = nullptr;  // inside DisplayState::TextPool
};

struct LayoutState {
  int32_t leftMargin = kLeftMargin;
  int32_t rightLimit = 0;
  int32_t cursorX = 0;
  int32_t cursorY = 0;
  int32_t lineHeight = 0;
  int32_t fontLineHeight = 0;
  int32_t averageCharWidth = 0;
  int32_t tabWidth = kInitialTabWidth;
  Alignment alignment = Alignment::Left;
  bool layoutBold = false;
  bool flushBold = false;
  bool repaintAgain = false;
  bool paragraphBreak = false;  // the paragraph-break flag of the current pass

  PendingLineEntry PendingLine[kPendingLineSize] = {};
  int16_t pendingCount = 0;
};

struct EditBoxRecord {
  int16_t width = 0;
  int16_t height = 0;
  int16_t y = 0;
  int32_t x = 0;
  int16_t maxChars = 0;
};

struct ButtonRecord {
  int16_t width = 0;
  int16_t height = 0;
  int16_t y = 0;
  int32_t x = 0;
  int16_t textLength = 0;
  uint8_t bold = 0;
  int16_t picture = -1;  // picture number of a picture button; -1 for text buttons
  uint16_t bitmap = 0;   // its bitmap resource id; 0 = none
  bool command = false;  // a command button or the sound box, not a choice of the page
  ControlKind kind = ControlKind::PageButton;
  char text[kButtonTextSize] = {};
};

struct ControlState {
  EditBoxRecord editBoxes[kMaxEditBoxes] = {};
  ControlHandle editHandles[kMaxEditBoxes] = {};
  int16_t editCount = 0;
  ButtonRecord buttons[kMaxButtons] = {};
  ControlHandle buttonHandles[kMaxButtons] = {};
  int16_t buttonCount = 0;
};

struct ScrollState {
  int32_t scrollOrigin = 0;
  int32_t pageHeight = 0;
  int32_t scrollMax = kInitialScrollMax;
  int32_t lastPageHeight = 0;
  int32_t lastPageSize = 0;
  ScrollBarState bar;  // what the scroll bar shows; positions clamped to 0..max - page + 1
};

// The main window's areas: the page above the toolbar, and the client area as first shown
// (where new controls are created before the layout places them).
struct WindowState {
  Rect PageRect;
  Rect InitialClientRect;
};

class PageDisplay {
 public:
  PageDisplay(const Book& book, Platform& platform) : book_(book), platform_(platform) {}
  PageDisplay(const PageDisplay&) = delete;
  PageDisplay& operator=(const PageDisplay&) = delete;

  // --- Display list (a page build) ---
  void AddTextItem(const char* text, int32_t kind);
  // AddTextItem of the first length characters of text (which holds no NUL among them).
  void AddTextRun(const char* text, int32_t length, int32_t kind);
  void AddText(const char* text);
  void AddHeading(const char* text);
  int AddTextAndClear(char* buffer);
  void AddLineBreak();
  void AddParagraphBreak();
  void BeginBold();
  void EndBold();
  void AddTab();
  void SetAlignment(int16_t n);  // 0, 1 or 2 (Alignment); anything else adds nothing
  void AddPicture(int16_t picture, uint8_t inlineFlag);
  void AddPictureById(uint16_t resourceId);
  void ClearDisplayList();
  // Reports a picture number out of the book's table; true when it is valid.
  bool CheckPicture(int p);

  // --- Layout and painting ---
  void PaintPage();
  void MeasureFontMetrics();
  // The length of the longest prefix of text (length characters) that ends in a space and is
  // narrower than *width, or all of it when it is narrower, within the first kLineScanLimit
  // characters. *width becomes the prefix's width and *lineHeight grows to its height.
  int FitWords(const char* text, int length, int32_t* lineHeight, int32_t* width, PageFont font);
  void FlushLine();
  void ClearPendingLine();
  void SetLayoutBold(bool bold) { layout_.layoutBold = bold; }

  // --- Page controls ---
  int16_t CreateEditBox(int16_t maxChars);
  void CreateButton(const char* text, int16_t id);
  int16_t CreateTextButton(const char* text);
  void CreateBitmapButton(int16_t picture, int16_t id);
  int16_t CreatePictureButton(int16_t picture);
  // A check box shown at once, in the button table so that the layout places it and the
  // next rebuild destroys it; its height follows the line height, which grows by
  // extraHeight. Returns its table index, or -1 when it could not be made.
  int CreateCheckBox(int id, const char* text, int widthInChars, int extraHeight, bool checked);
  void DestroyPageControls();
  // A text button's size from its text in this font.
  void MeasureTextButton(ButtonRecord* record, PageFont font);
  // The text buttons measured again in the current fonts (pictures keep their size).
  void MeasureTextButtons();
  void DrawPageButton(int controlId, const Rect& itemRect, bool focused = false);
  // The digit (1 to 9) that chooses the button with this table index, or 0 for none.
  int ChoiceNumberOf(int index) const;

  // --- Scrolling ---
  void SetPageHeight(int clientHeight);
  void ResetScrollPosition();
  void ResetScrollOrigin() { scroll_.scrollOrigin = 0; }
  void UpdateScrollRange(int32_t pageHeightOfContent);
  void ScrollPage(int request, int trackPosition);

  // --- Window areas ---
  void SetPageRect(const Rect& rect) { window_.PageRect = rect; }
  void SetPageSize(int right, int bottom) {
    window_.PageRect.right = right;
    window_.PageRect.bottom = bottom;
  }
  void SetInitialClientRect(const Rect& rect) { window_.InitialClientRect = rect; }

  // --- Queries ---
  std::span<const DisplayItem> items() const;
  int buttonCount() const { return controls_.buttonCount; }
  int editCount() const { return controls_.editCount; }
  const ButtonRecord* Button(int index) const;  // nullptr when there is none
  ControlHandle ButtonHandle(int index) const;  // kNoControl when there is none
  const EditBoxRecord* EditBox(int index) const;
  ControlHandle EditHandle(int index) const;
  const ScrollBarState& scrollBar() const { return scroll_.bar; }

 private:
  friend struct internal::Access;
  friend struct DisplayLayout;  // the layout pass (display/layout.cpp)
  bool AppendDisplayItem(const DisplayItem& item);
  void ErrorBox(const char* text);

  const Book& book_;
  Platform& platform_;
  DisplayState display_;
  LayoutState layout_;
  ControlState controls_;
  ScrollState scroll_;
  WindowState window_;
};

}  // namespace qm
