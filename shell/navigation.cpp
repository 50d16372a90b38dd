// Navigation: which page is shown, the page rebuild, the opening sequence and the routing of
// every command of the main window.
#include "shell/reader.h"

namespace qm {

namespace {

constexpr int kStoryMove = 1;  // GoToParagraph modes
constexpr int kFollowMode = 0;
constexpr int16_t kTargetNone = 0;  // NavigationTarget modes
constexpr int16_t kTargetParagraph = 1;
constexpr int16_t kTargetSpecialPage = 2;
constexpr uint32_t kCommandIdMask = 0xffff;

constexpr const char* kBeginningQuestion = "Do you really want to start again?";
constexpr const char* kBeginningCaption = "Beginning of Book";
constexpr const char* kInstructionsCaption = "INSTRUCTIONS";
constexpr int16_t kFirstStoryReference = kFirstStoryParagraph - 1;

}  // namespace

void Reader::GoToParagraph(int16_t paragraph, int mode) {
  const bool story = mode == kStoryMove || (mode == kFollowMode && nav.StoryMode);
  NoteLeavingPage();
  if (story) NoteStoryMove();
  nav.CurrentParagraph = paragraph;
  if (story) nav.ReturnParagraph = paragraph;
  nav.StoryMode = story;
  scroll.scrollOrigin = 0;
  nav.RebuildPending = true;
  // The paint runs before this returns: the new page is built and drawn, and the controls
  // of the old page (perhaps the one whose click led here) are gone.
  platform_.RepaintNow();
  // What the new page's script changed is part of the story now.
  if (story) SaveWhileReading();
}

void Reader::ShowSpecialPage(int32_t id) {
  NoteLeavingPage();
  nav.SpecialPage = id;
  nav.RebuildPending = true;
  scroll.scrollOrigin = 0;
  platform_.RepaintNow();
}

void Reader::SetNextParagraph(int16_t reference) { nav.NextTarget = {kTargetParagraph, reference}; }

void Reader::SetPrevParagraph(int16_t reference) { nav.PrevTarget = {kTargetParagraph, reference}; }

void Reader::SetPrevSpecialPage(int32_t id) {
  nav.PrevTarget = {kTargetSpecialPage, static_cast<int16_t>(id)};
}

void Reader::ClearPage() {
  DestroyPageControls();
  nav.ActionLatch = false;
  nav.InfoPageActive = false;
  nav.SoundPageActive = false;
  ResetScrollPosition();
  MeasureFontMetrics();
  ClearDisplayList();
  // Built-in pages define no hotwords: none of the previous page may answer a click.
  script.hotwordCount = 0;
  layout.pendingCount = 0;
  layout.lineTextUsed = 0;
  nav.NextTarget.mode = kTargetNone;
  nav.PrevTarget.mode = kTargetNone;
}

void Reader::RebuildPage() {
  ClearPage();
  NoteRebuild();
  const int16_t paragraph = nav.CurrentParagraph;
  // A built-in page asked for comes first, also over the generated information and
  // instructions pages: otherwise Help or About chosen on one of those would show it again
  // and stay pending.
  if (nav.SpecialPage != special::kNone) {
    BuildSpecialPage();
  } else if (!HasText(paragraph)) {
    // The book may leave its information and hints pages to the reader. Any other page
    // without text is shown empty.
    if (paragraph == kInformationParagraph) {
      nav.InfoPageActive = true;
      BuildInformationPage();
    } else if (paragraph == kHintsParagraph) {
      BuildInstructionsPage();
    }
  } else {
    GetParagraphText(paragraph, bookState.PageText);
    RunPageScript(bookState.PageText);
  }

  UpdateToolbar(!nav.StoryMode, nav.NextTarget.mode != kTargetNone,
                nav.PrevTarget.mode != kTargetNone);
  nav.RebuildPending = false;
}

void Reader::BuildSpecialPage() {
  switch (nav.SpecialPage) {
    case special::kBookDetails:
      BuildBookDetailsPage();
      SetNextParagraph(kFirstStoryReference);
      SetPrevSpecialPage(special::kTitle);
      CreateButton(kInstructionsCaption, command::kHelp);
      nav.SpecialPage = special::kNone;
      break;
    case special::kTitle:
      BuildTitlePage();
      nav.SpecialPage = special::kBookDetails;
      platform_.StartTimer(kOpeningTimerMs);
      break;
    case special::kPresents:
      BuildPresentsPage();
      nav.SpecialPage = special::kTitle;
      platform_.StartTimer(kOpeningTimerMs);
      break;
    case special::kHelp:
      BuildHelpPage();
      nav.SpecialPage = special::kNone;
      break;
    case special::kAbout:
      BuildAboutPage();
      nav.SpecialPage = special::kNone;
      break;
    case special::kSound:
      BuildSoundPage();
      nav.SpecialPage = special::kNone;
      break;
    default:
      break;
  }
}

void Reader::OnTimer(int timerId) {
  // Only the opening timer exists; a build under way is finished first (the timer is left
  // running, so it comes again).
  if (timerId != kOpeningTimerId || shell.building) return;
  platform_.StopTimer();
  // Whatever SpecialPage holds now is built.
  nav.RebuildPending = true;
  platform_.RepaintNow();
}

namespace {

// Next and Prev: a paragraph reference, a built-in page, or nothing.
void FollowTarget(Reader& reader, NavigationTarget target) {
  if (target.mode == kTargetParagraph) {
    reader.GoToParagraph(static_cast<int16_t>(target.value + 1), kFollowMode);
  } else if (target.mode == kTargetSpecialPage) {
    reader.ShowSpecialPage(target.value);
  }
}

// The sound page's box decides the sound option when the page is left by Ok or Return.
void StoreSoundCheckBox(Reader& reader) {
  if (!reader.nav.SoundPageActive) return;
  const int index = reader.shell.SoundCheckBoxIndex;
  if (index < 0 || index >= reader.controls.buttonCount) return;
  const ControlHandle box = reader.controls.buttonHandles[index];
  if (box == kNoControl) return;
  reader.bookState.ProgressRecord[progress::kSoundOn] = reader.platform().GetCheck(box) ? 1 : 0;
}

// A side page from the menu or the toolbar: the story paragraph stays the one to return to.
void OpenSideParagraph(Reader& reader, int16_t paragraph) {
  reader.nav.StoryMode = false;
  reader.GoToParagraph(paragraph, kFollowMode);
}

void OpenSidePage(Reader& reader, int32_t id) {
  reader.nav.StoryMode = false;
  reader.ShowSpecialPage(id);
}

void StartAtTheBeginning(Reader& reader) {
  if (!reader.platform().AskYesNo(kBeginningQuestion, kBeginningCaption)) return;
  reader.nav.StoryMode = true;
  reader.ResetStory();
  reader.ClearStepHistory();
  reader.GoToParagraph(kFirstStoryParagraph, kFollowMode);
  reader.layout.layoutBold = false;
}

void RunMenuCommand(Reader& reader, int id) {
  switch (id) {
    case command::kBeginning:
      StartAtTheBeginning(reader);
      break;
    case command::kInformation:
      OpenSideParagraph(reader, kInformationParagraph);
      break;
    case command::kRestart:
      OpenSideParagraph(reader, kRestartPointsParagraph);
      break;
    case command::kObjective:
      OpenSideParagraph(reader, kObjectiveParagraph);
      break;
    case command::kSounds:
      OpenSidePage(reader, special::kSound);
      break;
    case command::kHints:
      OpenSideParagraph(reader, kHintsParagraph);
      break;
    case command::kAbout:
      reader.ShowSpecialPage(special::kAbout);
      reader.nav.StoryMode = false;
      break;
    case command::kCredits:
      OpenSideParagraph(reader, kCreditsParagraph);
      break;
    case command::kExit:
      reader.platform().PostClose();
      break;
    case command::kReturn:
      // Return is inert (and shown disabled) on story pages.
      if (reader.nav.StoryMode) break;
      StoreSoundCheckBox(reader);
      reader.GoToParagraph(reader.nav.ReturnParagraph, kStoryMove);
      break;
    case command::kNext:
      FollowTarget(reader, reader.nav.NextTarget);
      break;
    case command::kPrev:
      FollowTarget(reader, reader.nav.PrevTarget);
      break;
    case command::kHelp:
      OpenSidePage(reader, special::kHelp);
      break;
    case command::kSoundOk:
      StoreSoundCheckBox(reader);
      reader.GoToParagraph(reader.nav.ReturnParagraph, kStoryMove);
      break;
    default:
      break;  // the Sound box (518) and unknown ids have no command
  }
}

// An edit box's Return or Tab: its text, cut to the box's own limit, is the answer.
void SubmitEditBox(Reader& reader, int id) {
  const int n = id - kEditBoxIdBase;
  if (n >= reader.controls.editCount) return;
  NavigationState& nav = reader.nav;
  int capacity = reader.controls.editBoxes[n].maxChars + 1;
  if (capacity > kAnswerTextSize) capacity = kAnswerTextSize;
  if (capacity < 1) capacity = 1;
  nav.answer[0] = '\0';
  const ControlHandle box = reader.controls.editHandles[n];
  if (box != kNoControl) {
    int length = reader.platform().GetControlText(box, nav.answer, capacity);
    if (length < 0) length = 0;
    if (length > capacity - 1) length = capacity - 1;
    nav.answer[length] = '\0';
  }
  if (nav.ActionLatch) return;
  nav.ActionLatch = true;
  reader.ActivateHotword(static_cast<int16_t>(id), nav.answer);
}

// A page button: only the first control of a page acts, until the next rebuild.
void PressPageButton(Reader& reader, int id) {
  if (id - kPageButtonIdBase >= reader.controls.buttonCount) return;
  if (reader.nav.ActionLatch) return;
  reader.nav.ActionLatch = true;
  if (reader.nav.InfoPageActive) {
    reader.OpenInformationDetail(id);
  } else {
    reader.ActivateHotword(static_cast<int16_t>(id), "");
  }
}

}  // namespace

void Reader::RouteCommand(int id, int notificationCode) {
  const auto command = static_cast<int>(static_cast<uint32_t>(id) & kCommandIdMask);
  // A page control, Next or Prev is a story choice when it moves the story on: the step
  // history keeps the page it left.
  comfort.choiceUnderWay =
      command >= kEditBoxIdBase || command == command::kNext || command == command::kPrev;
  if (command < kEditBoxIdBase) {
    RunMenuCommand(*this, command);
  } else if (command < kPageButtonIdBase) {
    if (notificationCode == kEditSubmitCode) SubmitEditBox(*this, command);
  } else {
    PressPageButton(*this, command);
  }
  comfort.choiceUnderWay = false;
}

}  // namespace qm
