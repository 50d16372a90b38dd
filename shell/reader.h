// shell: the Reader owns navigation, session and comfort state and wires the subsystems.
// It may call the Story, the PageDisplay, the PageScript and the Platform; front ends call it.
#pragma once

#include <cstdint>
#include <memory>

#include "book/book.h"
#include "book/story.h"
#include "display/page_display.h"
#include "platform/platform.h"
#include "script/page_script.h"
#include "shell/reader_events.h"

namespace qm {

namespace internal {
struct Access;
struct ReaderInternals;
}  // namespace internal

inline constexpr int kAnswerTextSize = 200;
inline constexpr int kOpeningTimerMs = 2000;

// What Next and Prev lead to.
enum class TargetKind : int16_t { None = 0, Paragraph = 1, SpecialPage = 2 };

struct NavigationTarget {
  TargetKind mode = TargetKind::None;
  int16_t value = 0;  // a ParagraphReference or a special page id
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
  char PageText[kPageTextLimit + 1] = {};  // the page's assembled markup
  float FontPointSize = 16.0f;
  int16_t InfoButtonIds[kMaxVariables] = {};
  int16_t SoundCheckBoxIndex = -1;
  bool building = false;  // a page build is under way (a message box may be open)
  bool saveFailed = false;
};

// ---------------------------------------------------------------------------------------
// Reading comfort: the steps a reader can take back, the page text size
// ---------------------------------------------------------------------------------------
inline constexpr int kMaxSteps = 100;  // story choices that can be taken back, newest kept

// The story as it stood when a story page was built: building that page again from it
// gives the same page and the same state, rolls included.
struct StoryStep {
  StoryTables story;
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

class Reader final : public ReaderEvents, private ScriptHost {
 public:
  Reader(const Book& book, Platform& platform);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // --- ReaderEvents ---
  bool StartUp() override;
  int ShutDown(int quitCode) override;
  // After a story move: the page just built is saved, so a crash loses at most the reading
  // of this page.
  void SaveWhileReading() override;
  void ReleaseProgressLock() override { story_.ReleaseProgressLock(); }
  void ShowParagraph(int16_t paragraph) override { GoToParagraph(paragraph, PageMove::Story); }
  void OnCreate() override;
  void OnSize(int clientWidth, int clientHeight) override;
  void OnPaint() override;
  void OnDrawItem(int controlId, const Rect& itemRect, bool focused = false) override;
  bool OnKeyDown(int virtualKey, uint32_t modifiers = 0) override;
  void OnCommand(int id, int notificationCode) override;
  void OnTimer(int timerId) override;
  void OnVScroll(int request, int trackPosition) override;
  void OnDestroy() override;
  bool OnEditKey(int controlId, int virtualKey, uint32_t modifiers = 0) override;
  bool ChoosePageButton(int n) override;
  bool StepBack() override;
  int stepsBack() const override { return comfort_.history.size(); }
  void SetTextSize(int percent) override;
  int StepTextSize(int direction) override;
  int textSize() const override { return comfort_.textSizePercent; }
  bool RebuildPending() const override { return nav_.RebuildPending; }
  ReaderPosition Position() const override;
  bool SoundOn() const override { return story_.SoundOn(); }
  bool HoldsProgressLock() const override { return story_.HoldsProgressLock(); }
  const uint8_t* ProgressRecord() const override { return story_.ProgressRecord(); }
  int32_t ScrollPosition() const override { return page_.scrollBar().pos; }
  std::span<const DisplayItem> PageItems() const override { return page_.items(); }
  int ControlCount() const override { return page_.buttonCount(); }
  PageControl Control(int index) const override;
  int EditBoxCount() const override { return page_.editCount(); }
  PageEditBox EditBox(int index) const override;
  int ChoiceNumberOf(int index) const override { return page_.ChoiceNumberOf(index); }

  const Book& book() const { return book_; }

 private:
  friend struct internal::Access;
  friend struct internal::ReaderInternals;

  // --- Navigation ---
  void GoToParagraph(int16_t paragraph, PageMove move) override;
  void ShowSpecialPage(int32_t id);
  void SetNextParagraph(int16_t reference) override;
  void SetPrevParagraph(int16_t reference) override;
  void SetPrevSpecialPage(int32_t id);
  // The first steps of RebuildPage: the old page's controls, display list, pending line,
  // hotwords and Next/Prev targets gone, the scroll position reset, the metrics measured.
  void ClearPage();
  void RebuildPage();
  void PaintPage();
  void RouteCommand(int id, int notificationCode);

  // --- Progress ---
  bool OpenProgressFile() { return story_.OpenProgressFile(); }
  void LoadProgress(bool created);
  bool WriteProgress() { return story_.WriteProgress(nav_.ReturnParagraph); }
  // The last step: the record written and the lock let go. During a page build (the end of
  // the session arrived inside one of its message boxes) the file keeps the record of the
  // last finished page. False, with the message shown, when the file does not hold it.
  bool SaveProgress();

  // --- Sound ---
  void PlaySoundNumber(int16_t n) override;
  void StopSound() override;

  // Shows a message through the platform (no owner, default caption).
  void ErrorBox(const char* text) override;

  // ScriptHost
  int16_t CurrentParagraph() const override { return nav_.CurrentParagraph; }
  uint32_t TickCount() override { return platform_.TickCount(); }

  void BuildSpecialPage();
  // Toolbar.
  void CreateToolbar();
  void LayoutToolbar(int width, int height);
  void UpdateToolbar(bool returnOn, bool nextOn, bool prevOn);
  // Built-in pages.
  void BuildPresentsPage();
  void BuildTitlePage();
  void BuildBookDetailsPage();
  void BuildHelpPage();
  void BuildAboutPage();
  void BuildSoundPage();
  void BuildInformationPage();
  void BuildInstructionsPage();
  void OpenInformationDetail(int controlId);
  // Step history hooks of the navigation (shell/step_history.cpp).
  void NoteRebuild();      // a page is about to be built
  void NoteLeavingPage();  // the page on screen is about to change
  void NoteStoryMove();    // GoToParagraph is making a story move
  // Command routing (shell/navigation.cpp).
  void FollowTarget(NavigationTarget target);
  void StoreSoundCheckBox();
  void OpenSideParagraph(int16_t paragraph);
  void OpenSidePage(int32_t id);
  void StartAtTheBeginning();
  void RunMenuCommand(int id);
  void SubmitEditBox(int id);
  void PressPageButton(int id);

  void ClearStepHistory() { comfort_.history.Clear(); }
  void CreatePageFontsAtTextSize();
  bool EditBoxShortcut(int controlId, int virtualKey, uint32_t modifiers);
  bool RunShortcut(int virtualKey, uint32_t modifiers);

  const Book& book_;
  Platform& platform_;
  // The story lives as long as the reader; the page subsystems are refilled by each build.
  Story story_;
  PageDisplay page_;
  PageScript script_;
  NavigationState nav_;
  ShellState shell_;
  ComfortState comfort_;
};

}  // namespace qm
