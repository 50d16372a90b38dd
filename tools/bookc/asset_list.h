// The book's assets as the build needs them: its picture and sound tables written as a CMake
// script, so the build reads the tables through bookc's loader instead of parsing them again.
#pragma once

#include <string>

#include "tools/bookc/book_source.h"

namespace bookc {

// One call a table row, in table order: qm_book_picture(NUMBER RESOURCE_ID WIDTH HEIGHT
// "FILE") with FILE relative to the book's folder ("" when the row names none), and
// qm_book_sound(NUMBER "NAME" "RECIPE").
std::string FormatAssetList(const BookSource& book);

// Loads the book in `directory` and writes its asset list to `path`. The list is written even
// when the book has errors (the book's own build reports them); false when the tables cannot be
// read or the file cannot be written, with the reason on stderr.
bool WriteAssetList(const std::string& directory, const std::string& path);

}  // namespace bookc
