/*
 * Fills the live variable and restart point tables from the const Book, so reading changes only
 * these copies; book and platform are held by reference and must outlive the reader.
 */
#include "shell/reader.h"

#include <cstring>

namespace qm {

Reader::Reader(const Book& book, Platform& platform) : book_(book), platform_(platform) {
  ClearVariables();
  // Entries of the book beyond the fixed table's size are left out.
  const size_t variableCount =
      book_.variables.size() < kMaxVariables ? book_.variables.size() : kMaxVariables;
  for (size_t i = 0; i < variableCount; ++i) {
    bookState.variables[i].flag = book_.variables[i].flag;
    bookState.variables[i].state = book_.variables[i].state;
  }
  const size_t restartCount = book_.restartPoints.size() < kMaxRestartPoints
                                  ? book_.restartPoints.size()
                                  : kMaxRestartPoints;
  for (size_t k = 0; k < restartCount; ++k) {
    bookState.restartPoints[k].enabled = book_.restartPoints[k].enabled;
    bookState.restartPoints[k].paragraph = book_.restartPoints[k].paragraph;
  }
  // Bytes of 0xff make each int16_t -1, which no page button id (5000 and up) equals.
  std::memset(shell.InfoButtonIds, 0xff, sizeof shell.InfoButtonIds);
}

void Reader::ErrorBox(const char* text) { platform_.ShowMessage(text, nullptr); }

}  // namespace qm
