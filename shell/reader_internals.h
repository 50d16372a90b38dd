// shell, for tests and tools only: the one way to reach the reader's own tables — test
// set-ups and white-box checks, and the author tools that build pages outside a window. The
// shipped programs and the front ends never include it.
#pragma once

#include "shell/reader.h"

namespace qm::internal {

// References into one reader: each subsystem and the state it owns, by lifetime.
struct ReaderInternals {
  // The shell's own operations, as its events use them.
  void GoToParagraph(int16_t paragraph, PageMove move) { reader.GoToParagraph(paragraph, move); }
  void ClearPage() { reader.ClearPage(); }
  void RebuildPage() { reader.RebuildPage(); }
  void PaintPage() { reader.PaintPage(); }
  bool OpenProgressFile() { return reader.OpenProgressFile(); }
  void LoadProgress(bool created) { reader.LoadProgress(created); }
  bool WriteProgress() { return reader.WriteProgress(); }
  bool SaveProgress() { return reader.SaveProgress(); }
  void PlaySoundNumber(int16_t n) { reader.PlaySoundNumber(n); }
  void ErrorBox(const char* text) { reader.ErrorBox(text); }

  Reader& reader;
  // The story.
  Story& story;
  BookState& bookState;
  // The page: its script, display list, layout pass and controls.
  PageScript& pageScript;
  ScriptState& script;
  PageDisplay& page;
  DisplayState& display;
  LayoutState& layout;
  ControlState& controls;
  // The window.
  ScrollState& scroll;
  WindowState& window;
  // The shell.
  NavigationState& nav;
  ShellState& shell;
  ComfortState& comfort;
};

struct Access {
  static ReaderInternals Of(Reader& r) {
    return ReaderInternals{r,
                           r.story_,
                           r.story_.bookState_,
                           r.script_,
                           r.script_.script_,
                           r.page_,
                           r.page_.display_,
                           r.page_.layout_,
                           r.page_.controls_,
                           r.page_.scroll_,
                           r.page_.window_,
                           r.nav_,
                           r.shell_,
                           r.comfort_};
  }
};

inline ReaderInternals Inside(Reader& reader) { return Access::Of(reader); }
// Tests read a const reader's tables the same way; they write nothing through it.
inline ReaderInternals Inside(const Reader& reader) {
  return Access::Of(const_cast<Reader&>(reader));
}

}  // namespace qm::internal
