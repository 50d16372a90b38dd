// Navigation: which page is shown, the page rebuild, the opening sequence and the routing of
// every command of the main window.
#include "shell/reader.h"

namespace qm {

namespace {

constexpr uint32_t kCommandIdMask = 0xffff;

constexpr const char* kBeginningQuestion = "Do you really want to start again?";
constexpr const char* kBeginningCaption = "Beginning of Book";
constexpr const char* kInstructionsCaption = "INSTRUCTIONS";
constexpr int16_t kFirstStoryReference = kFirstStoryParagraph - 1;

}  // namespace

void Reader::GoToParagraph(int16_t paragraph, PageMove move) {
  const bool story = move == PageMove::Story || (move == PageMove::Follow && nav_.StoryMode);
  NoteLeavingPage();
  if (story) NoteStoryMove();
  nav_.CurrentParagraph = paragraph;
  if (story) nav_.ReturnParagraph = paragraph;
  nav_.StoryMode = story;
  page_.ResetScrollOrigin();
  nav_.RebuildPending = true;
  // The paint runs before this returns: the new page is built and drawn, and the controls
  // of the old page (perhaps the one whose click led here) are gone.
  platform_.RepaintNow();
  // What the new page's script changed is part of the story now.
  if (story) SaveWhileReading();
}

void Reader::ShowSpecialPage(int32_t id) {
  NoteLeavingPage();
  nav_.SpecialPage = id;
  nav_.RebuildPending = true;
  page_.ResetScrollOrigin();
  platform_.RepaintNow();
}

void Reader::SetNextParagraph(int16_t reference) {
  nav_.NextTarget = {TargetKind::Paragraph, reference};
}

void Reader::SetPrevParagraph(int16_t reference) {
  nav_.PrevTarget = {TargetKind::Paragraph, reference};
}

void Reader::SetPrevSpecialPage(int32_t id) {
  nav_.PrevTarget = {TargetKind::SpecialPage, static_cast<int16_t>(id)};
}

void Reader::ClearPage() {
  page_.DestroyPageControls();
  nav_.ActionLatch = false;
  nav_.InfoPageActive = false;
  nav_.SoundPageActive = false;
  page_.ResetScrollPosition();
  page_.MeasureFontMetrics();
  page_.ClearDisplayList();
  // Built-in pages define no hotwords: none of the previous page may answer a click.
  script_.ClearHotwords();
  page_.ClearPendingLine();
  nav_.NextTarget.mode = TargetKind::None;
  nav_.PrevTarget.mode = TargetKind::None;
}

void Reader::RebuildPage() {
  ClearPage();
  NoteRebuild();
  const int16_t paragraph = nav_.CurrentParagraph;
  // A built-in page asked for comes first, also over the generated information and
  // instructions pages: otherwise Help or About chosen on one of those would show it again
  // and stay pending.
  if (nav_.SpecialPage != special::kNone) {
    BuildSpecialPage();
  } else if (!story_.HasText(paragraph)) {
    // The book may leave its information and hints pages to the reader. Any other page
    // without text is shown empty.
    if (paragraph == kInformationParagraph) {
      nav_.InfoPageActive = true;
      BuildInformationPage();
    } else if (paragraph == kHintsParagraph) {
      BuildInstructionsPage();
    }
  } else {
    story_.GetParagraphText(paragraph, shell_.PageText);
    script_.RunPageScript(shell_.PageText);
  }

  UpdateToolbar(!nav_.StoryMode, nav_.NextTarget.mode != TargetKind::None,
                nav_.PrevTarget.mode != TargetKind::None);
  nav_.RebuildPending = false;
}

void Reader::BuildSpecialPage() {
  switch (nav_.SpecialPage) {
    case special::kBookDetails:
      BuildBookDetailsPage();
      SetNextParagraph(kFirstStoryReference);
      SetPrevSpecialPage(special::kTitle);
      page_.CreateButton(kInstructionsCaption, command::kHelp);
      nav_.SpecialPage = special::kNone;
      break;
    case special::kTitle:
      BuildTitlePage();
      nav_.SpecialPage = special::kBookDetails;
      platform_.StartTimer(kOpeningTimerMs);
      break;
    case special::kPresents:
      BuildPresentsPage();
      nav_.SpecialPage = special::kTitle;
      platform_.StartTimer(kOpeningTimerMs);
      break;
    case special::kHelp:
      BuildHelpPage();
      nav_.SpecialPage = special::kNone;
      break;
    case special::kAbout:
      BuildAboutPage();
      nav_.SpecialPage = special::kNone;
      break;
    case special::kSound:
      BuildSoundPage();
      nav_.SpecialPage = special::kNone;
      break;
    default:
      break;
  }
}

void Reader::OnTimer(int timerId) {
  // Only the opening timer exists; a build under way is finished first (the timer is left
  // running, so it comes again).
  if (timerId != kOpeningTimerId || shell_.building) return;
  platform_.StopTimer();
  // Whatever SpecialPage holds now is built.
  nav_.RebuildPending = true;
  platform_.RepaintNow();
}

// Next and Prev: a paragraph reference, a built-in page, or nothing.
void Reader::FollowTarget(NavigationTarget target) {
  if (target.mode == TargetKind::Paragraph) {
    GoToParagraph(static_cast<int16_t>(target.value + 1), PageMove::Follow);
  } else if (target.mode == TargetKind::SpecialPage) {
    ShowSpecialPage(target.value);
  }
}

// The sound page's box decides the sound option when the page is left by Ok or Return.
void Reader::StoreSoundCheckBox() {
  if (!nav_.SoundPageActive) return;
  const ControlHandle box = page_.ButtonHandle(shell_.SoundCheckBoxIndex);
  if (box == kNoControl) return;
  story_.SetSoundOn(platform_.GetCheck(box));
}

// A side page from the menu or the toolbar: the story paragraph stays the one to return to.
void Reader::OpenSideParagraph(int16_t paragraph) {
  nav_.StoryMode = false;
  GoToParagraph(paragraph, PageMove::Follow);
}

void Reader::OpenSidePage(int32_t id) {
  nav_.StoryMode = false;
  ShowSpecialPage(id);
}

void Reader::StartAtTheBeginning() {
  if (!platform_.AskYesNo(kBeginningQuestion, kBeginningCaption)) return;
  nav_.StoryMode = true;
  story_.ResetStory();
  ClearStepHistory();
  GoToParagraph(kFirstStoryParagraph, PageMove::Follow);
  page_.SetLayoutBold(false);
}

void Reader::RunMenuCommand(int id) {
  switch (id) {
    case command::kBeginning:
      StartAtTheBeginning();
      break;
    case command::kInformation:
      OpenSideParagraph(kInformationParagraph);
      break;
    case command::kRestart:
      OpenSideParagraph(kRestartPointsParagraph);
      break;
    case command::kObjective:
      OpenSideParagraph(kObjectiveParagraph);
      break;
    case command::kSounds:
      OpenSidePage(special::kSound);
      break;
    case command::kHints:
      OpenSideParagraph(kHintsParagraph);
      break;
    case command::kAbout:
      ShowSpecialPage(special::kAbout);
      nav_.StoryMode = false;
      break;
    case command::kCredits:
      OpenSideParagraph(kCreditsParagraph);
      break;
    case command::kExit:
      platform_.PostClose();
      break;
    case command::kReturn:
      // Return is inert (and shown disabled) on story pages.
      if (nav_.StoryMode) break;
      StoreSoundCheckBox();
      GoToParagraph(nav_.ReturnParagraph, PageMove::Story);
      break;
    case command::kNext:
      FollowTarget(nav_.NextTarget);
      break;
    case command::kPrev:
      FollowTarget(nav_.PrevTarget);
      break;
    case command::kHelp:
      OpenSidePage(special::kHelp);
      break;
    case command::kSoundOk:
      StoreSoundCheckBox();
      GoToParagraph(nav_.ReturnParagraph, PageMove::Story);
      break;
    default:
      break;  // the Sound box (518) and unknown ids have no command
  }
}

// An edit box's Return or Tab: its text, cut to the box's own limit, is the answer.
void Reader::SubmitEditBox(int id) {
  const int n = id - kEditBoxIdBase;
  const EditBoxRecord* record = page_.EditBox(n);
  if (record == nullptr) return;
  int capacity = record->maxChars + 1;
  if (capacity > kAnswerTextSize) capacity = kAnswerTextSize;
  if (capacity < 1) capacity = 1;
  nav_.answer[0] = '\0';
  const ControlHandle box = page_.EditHandle(n);
  if (box != kNoControl) {
    int length = platform_.GetControlText(box, nav_.answer, capacity);
    if (length < 0) length = 0;
    if (length > capacity - 1) length = capacity - 1;
    nav_.answer[length] = '\0';
  }
  if (nav_.ActionLatch) return;
  nav_.ActionLatch = true;
  script_.ActivateHotword(static_cast<int16_t>(id), nav_.answer);
}

// A page button: only the first control of a page acts, until the next rebuild.
void Reader::PressPageButton(int id) {
  if (id - kPageButtonIdBase >= page_.buttonCount()) return;
  if (nav_.ActionLatch) return;
  nav_.ActionLatch = true;
  if (nav_.InfoPageActive) {
    OpenInformationDetail(id);
  } else {
    script_.ActivateHotword(static_cast<int16_t>(id), "");
  }
}

void Reader::RouteCommand(int id, int notificationCode) {
  const auto command = static_cast<int>(static_cast<uint32_t>(id) & kCommandIdMask);
  // A page control, Next or Prev is a story choice when it moves the story on: the step
  // history keeps the page it left.
  comfort_.choiceUnderWay =
      command >= kEditBoxIdBase || command == command::kNext || command == command::kPrev;
  if (command < kEditBoxIdBase) {
    RunMenuCommand(command);
  } else if (command < kPageButtonIdBase) {
    if (notificationCode == kEditSubmitCode) SubmitEditBox(command);
  } else {
    PressPageButton(command);
  }
  comfort_.choiceUnderWay = false;
}

}  // namespace qm
