// Stepping back over the shipped book: random readings that choose, scroll, visit side pages
// and step back; after every step back the whole state is the one the reader had when making
// that choice, and making the same choice again leads to the same state (rolls included).
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "book/book.h"
#include "platform/headless/session.h"
#include "shell/reader_internals.h"

using qm::internal::Inside;

namespace qm {
namespace {

// Everything a choice reads or a page shows: the story, the navigation, the generator, the
// scroll position and the page itself.
std::string WholeState(const Session& s) {
  const Reader& r = s.reader();
  std::ostringstream out;
  for (const VariableBytes& v : Inside(r).bookState.variables)
    out << int{v.flag} << ',' << int{v.state} << ' ';
  for (const RestartPoint& k : Inside(r).bookState.restartPoints)
    out << int{k.enabled} << ':' << k.paragraph << ' ';
  for (const auto& snapshot : Inside(r).bookState.snapshots) {
    out << std::string(reinterpret_cast<const char*>(snapshot), sizeof snapshot);
  }
  const NavigationState& n = Inside(r).nav;
  // A target's value means something only with a mode.
  out << '|' << n.CurrentParagraph << ' ' << n.ReturnParagraph << ' ' << n.StoryMode << ' '
      << n.SpecialPage << ' ' << static_cast<int>(n.NextTarget.mode) << ':'
      << (n.NextTarget.mode != TargetKind::None ? n.NextTarget.value : 0) << ' '
      << static_cast<int>(n.PrevTarget.mode) << ':'
      << (n.PrevTarget.mode != TargetKind::None ? n.PrevTarget.value : 0) << '|'
      << Inside(r).script.randomState << '|' << Inside(r).scroll.bar.pos << '|' << s.PageText();
  return out.str();
}

// One thing the reader does on a story page.
struct Action {
  enum Kind { Button, Answer } kind = Button;
  int id = 0;
  std::string answer;
};

// A random choice of the page: a button, or an answer (right or wrong) in its box.
bool PickAction(const Session& s, std::mt19937& random, Action* action) {
  std::vector<Action> actions;
  for (const SessionButton& b : s.Buttons()) {
    if (b.kind == ControlKind::PageButton || b.kind == ControlKind::PictureButton)
      actions.push_back({Action::Button, b.id, {}});
  }
  const Reader& r = s.reader();
  for (int h = 0; h < Inside(r).script.hotwordCount; ++h) {
    const Hotword& hotword = Inside(r).script.HotwordTable[h];
    if (hotword.kind != 'S' || hotword.controlId < kEditBoxIdBase) continue;
    actions.push_back({Action::Answer, hotword.controlId, hotword.answer1});
    actions.push_back({Action::Answer, hotword.controlId, "nothing at all"});
  }
  if (actions.empty()) return false;
  *action = actions[std::uniform_int_distribution<size_t>(0, actions.size() - 1)(random)];
  return true;
}

void Perform(Session& s, const Action& action) {
  if (action.kind == Action::Button) {
    s.Command(action.id);
  } else {
    s.Type(action.answer, action.id - kEditBoxIdBase);
  }
}

struct Taken {
  std::string before;  // the state when the choice was made
  Action action;
  std::string after;  // the state it led to
};

TEST(StepBackTest, RandomReadingsOverTheBookKeepTheWholeState) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Session s(QuenmoorBook());
    ASSERT_TRUE(s.Start());
    s.Wait(2 * kOpeningTimerMs);
    s.Command(command::kNext);
    std::vector<Taken> taken;  // the steps the reader can take back, oldest first
    int stepsBack = 0;
    for (int event = 0; event < 400; ++event) {
      const int dice = std::uniform_int_distribution<int>(0, 99)(random);
      Action action;
      if (dice < 25 && !taken.empty()) {
        // One step back: the state as it was when that choice was made.
        const Taken last = taken.back();
        taken.pop_back();
        s.Key(dice < 15 ? kVkBack : 'Z', dice < 15 ? 0 : kModControl);
        ASSERT_EQ(WholeState(s), last.before) << "after step back at event " << event;
        ++stepsBack;
        if (dice < 8) {
          // The same choice again goes where it went: no roll comes out otherwise.
          Perform(s, last.action);
          ASSERT_EQ(WholeState(s), last.after) << "the same choice again at event " << event;
          taken.push_back(last);
        }
      } else if (dice < 32) {
        s.Key(kVkNext);  // Page Down: the position on the page is part of a step
      } else if (dice < 37) {
        s.Command(command::kInformation);  // a side page and back: no step
        s.Command(command::kReturn);
      } else if (Inside(s.reader()).nav.StoryMode && PickAction(s, random, &action)) {
        const std::string before = WholeState(s);
        const int16_t paragraph = Inside(s.reader()).nav.CurrentParagraph;
        Perform(s, action);
        const bool storyMove = Inside(s.reader()).nav.StoryMode;
        if (storyMove) {
          taken.push_back({before, action, WholeState(s)});
          if (taken.size() > static_cast<size_t>(kMaxSteps)) taken.erase(taken.begin());
        } else {
          // A side page reached from the story (a g button): back to the story page.
          s.Command(command::kReturn);
          ASSERT_EQ(Inside(s.reader()).nav.CurrentParagraph, paragraph);
        }
      } else {
        s.Command(command::kReturn);  // a side page, or an ending: back to the story
        if (!Inside(s.reader()).nav.StoryMode || !PickAction(s, random, &action)) {
          s.AnswerYesNo(true);
          s.Command(command::kBeginning);
          taken.clear();
        }
      }
      ASSERT_EQ(s.reader().stepsBack(), static_cast<int>(taken.size())) << "event " << event;
      ASSERT_TRUE(s.Messages().empty()) << s.Messages().front().text;
    }
    EXPECT_GT(stepsBack, 50);
  }
}

}  // namespace
}  // namespace qm
