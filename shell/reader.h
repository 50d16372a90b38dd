// shell: the Reader, one object that holds every table of the running reader and its logic.
// Front ends create one over a Book and a Platform and feed it their events (On* methods).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "book/book.h"
#include "platform/platform.h"

namespace qm {

// ---------------------------------------------------------------------------------------
// Book database: live variables, restart points, progress record
// ---------------------------------------------------------------------------------------
inline constexpr int kSnapshotSize = 2 * kMaxVariables;  // 330 bytes
inline constexpr int kProgressRecordSize = 7968;
inline constexpr int32_t kProgressMagic = 1769;
inline constexpr const char* kWindowClassName = "VRL0quenmoor";
inline constexpr const char* kProgressFileName = "VRL0quenmoor.dat";
// Beside the progress file: the lock that keeps a second reader out, and the new record
// while it is written.
inline constexpr const char* kProgressLockFileName = "VRL0quenmoor.lck";
inline constexpr const char* kProgressTempFileName = "VRL0quenmoor.new";
// Shown when the progress file cannot be had at start-up; the reader then ends.
inline constexpr const char* kCannotOpenProgress = "I cannot the book?";

// Byte offsets inside the progress record.
namespace progress {
inline constexpr int kParagraph = 0;
inline constexpr int kSoundOn = 2;
inline constexpr int kMagic = 28;
inline constexpr int kVariableSlots = 32;
inline constexpr int kVariableSlotSize = 20;
inline constexpr int kSlotFlag = 6;
inline constexpr int kSlotState = 7;
inline constexpr int kSnapshots = 3332;
inline constexpr int kEnabled = 7952;
}  // namespace progress

// The two value bytes of a variable; a Counter reads them as one little-endian int16.
struct VariableBytes {
  uint8_t flag = 0;
  uint8_t state = 0;
};

struct RestartPoint {
  uint8_t enabled = 0;
  int16_t paragraph = 0;  // ParagraphReference
};

struct BookState {
  char PageText[kPageTextLimit + 1] = {};
  VariableBytes variables[kMaxVariables] = {};
  RestartPoint restartPoints[kMaxRestartPoints] = {};
  uint8_t snapshots[kMaxRestartPoints][kSnapshotSize] = {};
  uint8_t ProgressRecord[kProgressRecordSize] = {};
  FileHandle progressLock = kNoFile;  // held from OpenProgressFile to SaveProgress
  int progressBytesRead = 0;          // what OpenProgressFile read into ProgressRecord
  bool progressCreated = false;       // there was no progress file (LoadProgress reads none)
  // The record as the file holds it since the last save that succeeded; a save of the same
  // bytes is not needed.
  uint8_t savedRecord[kProgressRecordSize] = {};
  bool recordSaved = false;
  bool saveFailureShown = false;  // a failed save while reading has been reported
};

// ---------------------------------------------------------------------------------------
// Page script: scanner, conditions, hotwords
// ---------------------------------------------------------------------------------------
inline constexpr int kWordBufferSize = 300;     // 299 characters and the terminator
inline constexpr int kCommandBufferSize = 400;  // 399 characters and the terminator
inline constexpr int kLongTextFlush = 150;
inline constexpr int kMaxHotwords = 100;
inline constexpr int kCaptionBufferSize = 100;  // 99 characters and the terminator
inline constexpr int kAnswerBufferSize = 64;    // 63 characters and the terminator
inline constexpr int kAnswerFieldSize = 20;     // 19 characters and the terminator
inline constexpr int kConditionStackSize = 10;

// A set of 8-bit characters, indexed by the character as an unsigned byte.
using CharacterSet = std::array<bool, 256>;

enum ScanStateValue : int32_t {
  InWord = 0,
  InCommand = 1,
  SkipBlock = 2,
  BetweenWords = 3,
  AwaitBlock = 4,
};

struct Hotword {
  char kind = 0;
  int16_t variable = 0;
  int32_t value = 0;
  int8_t threshold2 = 0;
  int8_t threshold3 = 0;
  char answer1[kAnswerFieldSize] = {};
  char answer2[kAnswerFieldSize] = {};
  char answer3[kAnswerFieldSize] = {};
  int16_t controlId = 0;
  int16_t target = 0;
  int16_t elseTarget = 0;
  int16_t target2 = 0;
  int16_t target3 = 0;
};

enum OperandKind : int32_t { TruthValue = 0, VariableRef = 2, NumberLiteral = 3 };

struct OperandEntry {
  int16_t value = 0;
  int32_t kind = TruthValue;
};

struct OperatorEntry {
  char op = 0;
  int16_t depth = 0;
};

struct ScriptState {
  const char* scanText = nullptr;  // the text RunPageScript is reading
  int32_t scanLength = 0;
  int16_t ScanPosition = 0;
  int32_t ScanState = BetweenWords;
  char WordBuffer[kWordBufferSize] = {};
  int16_t WordLength = 0;
  char CommandBuffer[kCommandBufferSize] = {};
  int16_t CommandCursor = 0;
  bool TitleMode = false;
  bool CommandResult = false;
  bool ConditionalCommand = false;
  int16_t SkipCount = 0;
  bool LastConditionResult = true;
  bool wordOverflowReported = false;     // the full WordBuffer has been reported
  bool commandOverflowReported = false;  // the full CommandBuffer has been reported

  Hotword HotwordTable[kMaxHotwords] = {};
  int16_t hotwordCount = 0;

  OperandEntry OperandStack[kConditionStackSize] = {};
  int16_t operandCount = 0;
  OperatorEntry OperatorStack[kConditionStackSize] = {};
  int16_t operatorCount = 0;
  int16_t depth = 0;
  bool valuePending = false;

  uint32_t randomState = 0;
  bool randomSeeded = false;
};

// ---------------------------------------------------------------------------------------
// Page display: display list, layout, controls, scrolling
// ---------------------------------------------------------------------------------------
inline constexpr int kMaxDisplayItems = 400;
inline constexpr int kTextPoolSize = 3406;
inline constexpr int kPendingLineSize = 10;
inline constexpr int kLineTextPoolSize = 200;
inline constexpr int kLineScratchSize = 500;
inline constexpr int kMaxEditBoxes = 100;
inline constexpr int kMaxButtons = 100;
inline constexpr int kButtonTextSize = 200;  // 199 characters and the terminator
inline constexpr int kLeftMargin = 24;
inline constexpr int kRightMargin = 24;
inline constexpr int kInitialTabWidth = 10;
inline constexpr int kToolbarHeight = 25;
inline constexpr int kScrollPageMargin = 43;  // the scroll page is the client height minus this
inline constexpr int kScrollLine = 16;
inline constexpr int kInitialScrollMax = 400;
inline constexpr int kEditBoxIdBase = 4000;
inline constexpr int kPageButtonIdBase = 5000;
inline constexpr int kEditSubmitCode = 0x501;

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

struct DisplayItem {
  int32_t kind = 0;
  int16_t value = 0;
  uint8_t inlineFlag = 0;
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
  const char* text = nullptr;  // inside LineTextPool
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
  int16_t alignment = 0;
  bool layoutBold = false;
  bool flushBold = false;
  bool repaintAgain = false;
  bool paragraphBreak = false;  // the paragraph-break flag of the current pass

  PendingLineEntry PendingLine[kPendingLineSize] = {};
  int16_t pendingCount = 0;
  char LineTextPool[kLineTextPoolSize] = {};
  int16_t lineTextUsed = 0;
  char LineScratch[kLineScratchSize] = {};
  int32_t LineExtents[kLineScratchSize] = {};  // prefix widths FitWords is given by the platform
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

// ---------------------------------------------------------------------------------------
// Reader shell: navigation, command ids, built-in pages
// ---------------------------------------------------------------------------------------
inline constexpr int kAnswerTextSize = 200;
inline constexpr int kOpeningTimerMs = 2000;
inline constexpr int kOpeningTimerId = 1;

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

struct NavigationTarget {
  int16_t mode = 0;  // 0 none, 1 ParagraphReference, 2 special page id
  int16_t value = 0;
};

struct NavigationState {
  int16_t CurrentParagraph = kFirstStoryParagraph;
  int16_t ReturnParagraph = kFirstStoryParagraph;
  bool StoryMode = true;
  int32_t SpecialPage = special::kPresents;
  bool RebuildPending = true;
  NavigationTarget NextTarget;
  NavigationTarget PrevTarget;
  bool ActionLatch = false;
  bool InfoPageActive = false;
  bool SoundPageActive = false;
  char answer[kAnswerTextSize] = {};
};

struct ShellState {
  float FontPointSize = 16.0f;
  Rect PageRect;
  Rect InitialClientRect;
  int16_t InfoButtonIds[kMaxVariables] = {};
  int16_t SoundCheckBoxIndex = -1;
  bool building = false;  // a page build is under way (a message box may be open)
  bool saveFailed = false;
};

// ---------------------------------------------------------------------------------------
// Reading comfort: the steps a reader can take back, the page text size
// ---------------------------------------------------------------------------------------
inline constexpr int kMaxSteps = 100;        // story choices that can be taken back, newest kept
inline constexpr int kTextSizeNormal = 100;  // percent of the page fonts' own size
inline constexpr int kTextSizes[] = {85, kTextSizeNormal, 115, 130, 150, 175, 200};

// The story as it stood when a story page was built: building that page again from it
// gives the same page and the same state, rolls included.
struct StoryStep {
  VariableBytes variables[kMaxVariables] = {};
  RestartPoint restartPoints[kMaxRestartPoints] = {};
  uint8_t snapshots[kMaxRestartPoints][kSnapshotSize] = {};
  uint32_t randomState = 0;
  int16_t paragraph = kFirstStoryParagraph;
  int32_t scrollPosition = 0;  // where the page was scrolled to when it was left
};

// The story pages a reader can step back to, the newest last; the oldest are dropped.
class StepHistory {
 public:
  StepHistory() : steps_(std::make_unique<StoryStep[]>(kMaxSteps)) {}
  void Clear() { count_ = 0; }
  int size() const { return count_; }
  void Push(const StoryStep& step);
  bool Pop(StoryStep* step);

 private:
  std::unique_ptr<StoryStep[]> steps_;  // a ring: the newest at (first_ + count_ - 1)
  int first_ = 0;
  int count_ = 0;
};

struct ComfortState {
  StepHistory history;
  StoryStep entry;              // the story page built last, as it was entered
  bool entryValid = false;      // entry holds a story page
  bool entryShown = false;      // that page is the one on screen
  bool choiceUnderWay = false;  // a page control, Next or Prev is acting on a story page
  int textSizePercent = kTextSizeNormal;
  bool pageFontsMade = false;  // between OnCreate and OnDestroy
};

// ---------------------------------------------------------------------------------------
// The reader
// ---------------------------------------------------------------------------------------
class Reader {
 public:
  Reader(const Book& book, Platform& platform);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // --- Life cycle (front ends) ---
  // Opens and loads the progress file, creates and shows the main window (the first paint
  // follows). False when the progress file cannot be opened: the program exits with 1.
  bool StartUp();
  // After the event loop: writes the progress back. Returns the process exit code: the
  // quit code, or 1 when the progress could not be written.
  int ShutDown(int quitCode);

  // --- Events (front ends) ---
  void OnCreate();
  void OnSize(int clientWidth, int clientHeight);
  void OnPaint();
  // focused: the button has the keyboard focus (its focus mark is drawn).
  void OnDrawItem(int controlId, const Rect& itemRect, bool focused = false);
  // A key of the main window with the modifiers held (kMod*); true when the reader took it:
  // the scroll keys, the digits choosing the page's buttons, the toolbar's and the step-back
  // keys (shell/keyboard.cpp).
  bool OnKeyDown(int virtualKey, uint32_t modifiers = 0);
  void OnCommand(int id, int notificationCode);
  void OnTimer(int timerId);
  void OnVScroll(int request, int trackPosition);
  void OnDestroy();
  // A key pressed in the page edit box with this command id; true when the core took it
  // (Tab, Return, Up, Down) and the edit control must not see it.
  // The toolbar's keys (with a modifier, or F1) act from an edit box too.
  bool OnEditKey(int controlId, int virtualKey, uint32_t modifiers = 0);

  // --- Reading comfort (shell/keyboard.cpp, shell/step_history.cpp, shell/text_size.cpp) ---
  // Presses the n-th page button (1-based, page order), as a click does; false when the
  // page has no such button.
  bool ChoosePageButton(int n);
  // The digit (1 to 9) that chooses the button with this table index, or 0 for none.
  int ChoiceNumberOf(int index) const;
  // Back to the story page before the last story choice, with the story as it was there;
  // false when there is no step to take back.
  bool StepBack();
  void ClearStepHistory() { comfort.history.Clear(); }
  int stepsBack() const { return comfort.history.size(); }
  // The page text size in percent of the normal size: the fonts are made again and the page
  // laid out again (its script does not run again). Values are bounded by kTextSizes.
  void SetTextSize(int percent);
  // The next larger (direction > 0) or smaller (< 0) size, or the normal size (0); returns it.
  int StepTextSize(int direction);
  int textSize() const { return comfort.textSizePercent; }

  const Book& book() const { return book_; }
  Platform& platform() { return platform_; }

  // --- Book database ---
  void GetParagraphText(int16_t paragraph, char* buffer);
  bool HasText(int paragraph) const;  // in range and chunk != -1
  bool ValidVariable(int v) const;
  bool ValidPicture(int p) const;
  bool ValidRestartPoint(int k) const;
  int32_t VariableValue(int v) const;
  void SetVariableValue(int v, int32_t value);
  int32_t ClampVariableValue(int v, int32_t value) const;
  // The display text of a NamedStates state (or nullptr when out of the list).
  const char* StateName(int v) const;
  // The picture number of a PictureStates state, or -1.
  int StatePicture(int v) const;
  void ClearVariables();
  void DisableRestartPoints();
  void ResetStory();
  void SaveRestartPoint(int k, int16_t paragraph);
  int16_t RestoreRestartPoint(int k);
  bool OpenProgressFile();
  void LoadProgress(bool created);
  // Writes the record from the live tables when it differs from the file's; true when the
  // file holds it.
  bool WriteProgress();
  // After a story move: the page just built is saved, so a crash loses at most the reading
  // of this page. A failure is reported once until a save succeeds again.
  void SaveWhileReading();
  // The last step: the record written and the lock let go. During a page build (the end of
  // the session arrived inside one of its message boxes) the file keeps the record of the
  // last finished page. False, with the message shown, when the file does not hold it.
  bool SaveProgress();

  // --- Page script ---
  void RunPageScript(const char* text);
  void FlushWord();
  void FlushLongWord();
  void EmitTitle();
  bool ExecuteCommand();
  int32_t ParseNumber();
  void SkipToChar(char c);
  bool EvaluateCondition();
  void PushOperand(int16_t value, int32_t kind);
  void PushOperator(char op, int16_t depth);
  int16_t PopOperand();
  int32_t PopOperandValue();
  void PopOperator();
  void SkipOperand();
  void ParseButtonDefinition(bool quoted);
  void ParseTestDefinition();
  void ParseAnswerDefinition();
  // The first hotword of the page whose control has this id, or nullptr.
  const Hotword* FindHotword(int16_t controlId) const;
  void ActivateHotword(int16_t controlId, const char* typedText);
  int32_t NextRandom();
  void SeedRandom(uint32_t seed);  // fixes the generator's seed (tests and tools)
  void EnsureRandomSeeded();       // seeds from the tick count unless seeded already
  static int CompareAnswer(const char* a, const char* b);

  // --- Display list ---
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
  void SetAlignment(int16_t n);
  void AddPicture(int16_t picture, uint8_t inlineFlag);
  void AddPictureById(uint16_t resourceId);
  void ClearDisplayList();

  // --- Layout and painting ---
  void PaintPage();
  void MeasureFontMetrics();
  int FitWords(char* scratch, const char* text, int32_t* lineHeight, int32_t* width, PageFont font);
  // FitWords of a text whose length is known (it may hold more than the scan reads).
  int FitPiece(char* scratch, const char* text, int length, int32_t* lineHeight, int32_t* width,
               PageFont font);
  void FlushLine();

  // --- Page controls ---
  int16_t CreateEditBox(int16_t maxChars);
  void CreateButton(const char* text, int16_t id);
  int16_t CreateTextButton(const char* text);
  void CreateBitmapButton(int16_t picture, int16_t id);
  int16_t CreatePictureButton(int16_t picture);
  void DestroyPageControls();
  // A text button's size from its text in this font.
  void MeasureTextButton(ButtonRecord* record, PageFont font);
  void DrawPageButton(int controlId, const Rect& itemRect, bool focused = false);

  // --- Scrolling ---
  void SetPageHeight(int clientHeight);
  void ResetScrollPosition();
  void UpdateScrollRange(int32_t pageHeightOfContent);
  void ScrollPage(int request, int trackPosition);

  // --- Navigation ---
  void GoToParagraph(int16_t paragraph, int mode);
  void ShowSpecialPage(int32_t id);
  void SetNextParagraph(int16_t reference);
  void SetPrevParagraph(int16_t reference);
  void SetPrevSpecialPage(int32_t id);
  // The first steps of RebuildPage: the old page's controls, display list, pending line,
  // hotwords and Next/Prev targets gone, the scroll position reset, the metrics measured.
  void ClearPage();
  void RebuildPage();
  void BuildSpecialPage();
  void RouteCommand(int id, int notificationCode);

  // --- Toolbar ---
  void CreateToolbar();
  void LayoutToolbar(int width, int height);
  void UpdateToolbar(bool returnOn, bool nextOn, bool prevOn);

  // --- Built-in pages ---
  void BuildPresentsPage();
  void BuildTitlePage();
  void BuildBookDetailsPage();
  void BuildHelpPage();
  void BuildAboutPage();
  void BuildSoundPage();
  void BuildInformationPage();
  void BuildInstructionsPage();
  void OpenInformationDetail(int controlId);

  // --- Sound ---
  void PlaySoundNumber(int16_t n);
  void StopSound();

  // Shows a message through the platform (no owner, default caption).
  void ErrorBox(const char* text);

  // The reader's tables, grouped by subsystem. Tests and tools read them; front ends use
  // only the event entry points above.
  BookState bookState;
  ScriptState script;
  DisplayState display;
  LayoutState layout;
  ControlState controls;
  ScrollState scroll;
  NavigationState nav;
  ShellState shell;
  ComfortState comfort;

  // Step history hooks of the navigation (shell/step_history.cpp).
  void NoteRebuild();      // a page is about to be built
  void NoteLeavingPage();  // the page on screen is about to change
  void NoteStoryMove();    // GoToParagraph is making a story move

 private:
  void CreatePageFontsAtTextSize();
  bool EditBoxShortcut(int controlId, int virtualKey, uint32_t modifiers);
  bool RunShortcut(int virtualKey, uint32_t modifiers);
  // Page script helpers.
  void HandleScriptCharacter(char c);
  static int32_t FindSpecial(const char* text, int32_t from, int32_t length);
  int32_t WordRunEnd(int32_t spaceLimit) const;
  void AppendWordRun();
  void AppendRun(int32_t end, char* buffer, int16_t* length);
  void SkipToBlockEnd();
  void AppendToWordBuffer(char c);
  void AppendToCommandBuffer(char c);
  void AppendTextToWordBuffer(const char* text);  // title-mode appends of a, l and u
  void SkipSpace();
  int32_t ParseNumberAfterLetter();
  Hotword* CurrentHotword();  // the record at the count, or nullptr when the table is full
  void ExecuteMarker(char letter);
  void ExecuteAssignment(char letter);
  void ExecuteShowVariable();
  bool ExecuteRestartButton();
  void DefineButtonHotword();
  int ReadDelimited(char close, char* out, int capacity);
  bool CompareAndPush(char op);
  // Reports a number out of its table through ErrorBox; true when it is valid.
  bool CheckVariable(int v);
  bool CheckPicture(int p);
  bool CheckRestartPoint(int k);
  bool AppendDisplayItem(const DisplayItem& item);

  const Book& book_;
  Platform& platform_;
};

}  // namespace qm
