// platform/qt: the whole run of a Qt reader over a book, shared by quenmoor-qt and the
// test programs that link a fixture book.
#pragma once

#include "book/book.h"
#include "platform/qt/page_accessibility.h"

namespace qm::qt {

// Set (to anything but 0) to print start-up and page-turn times to stderr.
inline constexpr const char* kTimingVariable = "QM_TIMING";

// Creates the application, starts the reader, runs the event loop and saves the progress.
// Returns the process exit code (1 when another reader holds the progress file).
// describePicture names the book's pictures for assistive technology.
int RunReader(int argc, char** argv, const Book& book, PictureDescriber describePicture = {});

}  // namespace qm::qt
