// One step back: the story pages before the last story choices, kept in memory (never in the
// progress file). A step holds the story as it was when its page was built, generator state
// included: building the page again from it gives the same page, and the same choice then
// gives the same roll, so a luck test cannot be retried until it succeeds.
#include "shell/reader.h"

namespace qm {

void StepHistory::Push(const StoryStep& step) {
  if (count_ == kMaxSteps) {
    first_ = (first_ + 1) % kMaxSteps;  // the oldest step makes room
    --count_;
  }
  steps_[static_cast<size_t>((first_ + count_) % kMaxSteps)] = step;
  ++count_;
}

bool StepHistory::Pop(StoryStep* step) {
  if (count_ == 0) return false;
  --count_;
  *step = steps_[static_cast<size_t>((first_ + count_) % kMaxSteps)];
  return true;
}

void Reader::NoteRebuild() {
  const int16_t paragraph = nav_.CurrentParagraph;
  comfort_.entryShown =
      nav_.StoryMode && nav_.SpecialPage == special::kNone && story_.HasText(paragraph);
  if (!comfort_.entryShown) return;
  // The generator is seeded before the first story page, not at its first roll: a step
  // taken back before that roll must roll the same.
  script_.EnsureRandomSeeded();
  StoryStep& entry = comfort_.entry;
  story_.Capture(&entry.story);
  entry.randomState = script_.randomState();
  entry.paragraph = paragraph;
  entry.scrollPosition = 0;
  comfort_.entryValid = true;
}

void Reader::NoteLeavingPage() {
  if (comfort_.entryShown) comfort_.entry.scrollPosition = page_.scrollBar().pos;
}

void Reader::NoteStoryMove() {
  // Only a choice made in the story is a step: not Return, not a side page, not a step back.
  if (!comfort_.choiceUnderWay || !comfort_.entryValid) return;
  comfort_.choiceUnderWay = false;
  comfort_.history.Push(comfort_.entry);
}

bool Reader::StepBack() {
  if (shell_.building) return false;
  StoryStep step;
  if (!comfort_.history.Pop(&step)) return false;
  story_.Restore(step.story);
  script_.SeedRandom(step.randomState);
  nav_.SpecialPage = special::kNone;
  comfort_.choiceUnderWay = false;
  GoToParagraph(step.paragraph, PageMove::Story);
  // Back where the reader was on that page when choosing.
  if (step.scrollPosition != 0) page_.ScrollPage(kSbThumbTrack, step.scrollPosition);
  return true;
}

}  // namespace qm
