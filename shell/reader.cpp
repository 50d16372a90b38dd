/*
 * Sets up the reader and gives access to its state. Saves are passed to the story object with the
 * return paragraph, not the one on screen, so that a side page is not recorded as the reader's
 * place. The position and control queries build their results afresh from navigation and page
 * state.
 */
#include "shell/reader.h"

#include <cstring>

namespace qm {

Reader::Reader(const Book& book, Platform& platform)
    : book_(book),
      platform_(platform),
      story_(book, platform),
      page_(book, platform),
      script_(story_, page_, *this) {
  // Two 0xff bytes make an int16_t of -1, the same "no button" mark that BuildInformationPage
  // writes.
  std::memset(shell_.InfoButtonIds, 0xff, sizeof shell_.InfoButtonIds);
}

void Reader::ErrorBox(const char* text) { platform_.ShowMessage(text, nullptr); }

void Reader::PaintPage() {
  nav_.RebuildPending = false;
  page_.PaintPage();
}

void Reader::LoadProgress(bool created) {
  nav_.CurrentParagraph = story_.LoadProgress(created, nav_.CurrentParagraph);
}

void Reader::SaveWhileReading() {
  // During a build the page's script may be only partly run, so its changes are not yet saved.
  if (shell_.building) return;
  story_.SaveWhileReading(nav_.ReturnParagraph);
}

bool Reader::SaveProgress() {
  // Without the lock nothing is written and saveFailed keeps its value; ShutDown turns the false
  // into exit code 1.
  if (!story_.HoldsProgressLock()) return false;
  const bool saved = story_.SaveProgress(nav_.ReturnParagraph, shell_.building);
  shell_.saveFailed = !saved;
  return saved;
}

ReaderPosition Reader::Position() const {
  return ReaderPosition{nav_.CurrentParagraph, nav_.ReturnParagraph, nav_.SpecialPage,
                        nav_.StoryMode};
}

PageControl Reader::Control(int index) const {
  const ButtonRecord* record = page_.Button(index);
  // An index without a record yields a default PageControl, so callers need no null check.
  if (record == nullptr) return PageControl{};
  return PageControl{record->kind,   record->text,      record->picture,
                     record->bitmap, record->bold != 0, page_.ButtonHandle(index)};
}

PageEditBox Reader::EditBox(int index) const {
  const EditBoxRecord* record = page_.EditBox(index);
  if (record == nullptr) return PageEditBox{};
  return PageEditBox{record->maxChars, page_.EditHandle(index)};
}

}  // namespace qm
