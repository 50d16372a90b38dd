// CheckBook: everything the reader relies on in a book's data and markup.
#pragma once

#include <vector>

#include "tools/bookc/book_source.h"
#include "tools/bookc/diagnostic.h"

namespace bookc {

// The reader's page capacities used by the checks.
inline constexpr int kMaxHotwordDefinitions = 50;  // well under the table's 100
inline constexpr int kDisplayTextPool = 3406;
inline constexpr int kMaxDisplayItems = 400;
inline constexpr int kCounterDisplayLength = 7;  // " -32768"
inline constexpr int kMaxStateBytes = 256;       // a state index is one byte

// Appends every problem found to *diagnostics. Returns false when any of them is an error.
bool CheckBook(const BookSource& book, std::vector<Diagnostic>* diagnostics);

// The first story page: the pages before it are the built-in and detail pages.
int FirstStoryParagraph(const BookSource& book);

}  // namespace bookc
