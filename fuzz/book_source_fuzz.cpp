// The book-source loader, the checker and the compiler over any book directory, as
// `bookc compile` runs them.
//
// Input: the files book.txt, variables.txt, restarts.txt, pictures.txt, sounds.txt and
// text/a.txt, in this order, separated by NUL bytes; a file the input does not reach is
// missing from the directory.
#include <stdlib.h>  // mkdtemp
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/bookc/book_source.h"
#include "tools/bookc/check.h"
#include "tools/bookc/packing.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFiles[] = {"book.txt",     "variables.txt", "restarts.txt",
                                  "pictures.txt", "sounds.txt",    "text/a.txt"};

// One scratch directory per process, in memory where the system has a place for it.
const fs::path& Scratch() {
  static const fs::path path = [] {
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "qm-book-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    fs::create_directory(fs::path(pattern) / "text");
    return fs::path(pattern);
  }();
  return path;
}

struct RemoveScratch {
  ~RemoveScratch() {
    std::error_code error;
    fs::remove_all(Scratch(), error);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RemoveScratch removeAtExit;
  const fs::path& dir = Scratch();
  const char* text = reinterpret_cast<const char*>(data);
  const char* end = text + size;
  for (const char* name : kFiles) {
    const fs::path path = dir / name;
    if (text > end) {
      std::error_code error;
      fs::remove(path, error);
      continue;
    }
    const char* nul = static_cast<const char*>(std::memchr(text, 0, end - text));
    const char* stop = nul ? nul : end;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text, stop - text);
    text = stop + 1;
  }

  bookc::BookSource source;
  std::vector<bookc::Diagnostic> diagnostics;
  bookc::LoadBookSource(dir.string(), &source, &diagnostics);
  bookc::CheckBook(source, &diagnostics);
  // As `bookc compile` does: a book with errors is not compiled.
  if (!bookc::HasErrors(diagnostics)) {
    bookc::CompiledBook compiled;
    compiled.Build(source, &diagnostics);
  }
  return 0;
}
