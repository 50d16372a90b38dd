// The fixture books of tests/tools/books, loaded from their sources and built as bookc builds
// them, for tests that run the reader core over a book.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/bookc/packing.h"

namespace bookc {

inline const std::string kBooks = std::string(QM_TEST_DIR) + "/tools/books";

struct LoadedBook {
  BookSource source;
  CompiledBook compiled;
};

// Fails the calling test (fatally: call it through ASSERT_NO_FATAL_FAILURE, or at the start of
// a test) when the book does not load and build cleanly.
inline void Load(const std::string& name, LoadedBook* book) {
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(
      CompileBookDirectory(kBooks + "/" + name, &book->source, &book->compiled, &diagnostics))
      << name;
}

}  // namespace bookc
