// Packing of the paragraph texts into word chunks, and CompiledBook, the packed tables in
// memory as the reader sees them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "book/book.h"
#include "tools/bookc/book_source.h"
#include "tools/bookc/diagnostic.h"

namespace bookc {

struct PackLimits {
  int maxChunks = qm::kMaxChunks;
  int poolLimit = qm::kPoolLimit;  // every word must start below this offset
};

struct PackedChunk {
  std::string pool;  // distinct words, each NUL-terminated
  std::vector<uint16_t> offsets;
  int firstParagraph = 0;  // numbers of the first and last paragraph that use the chunk
  int lastParagraph = 0;
};

struct PackedText {
  std::vector<qm::ParagraphEntry> paragraphs;  // row n - 1 is paragraph n
  std::vector<PackedChunk> chunks;
};

// Paragraphs in number order, each chunk filled until the next paragraph's new words would
// start at or beyond limits.poolLimit. Absent paragraphs get chunk -1, empty ones the chunk
// in use with firstWord = endWord. Returns false (with errors) when the text does not fit.
bool PackText(const BookSource& book, const PackLimits& limits, PackedText* packed,
              std::vector<Diagnostic>* diagnostics);

// The whole book's tables in memory, owned by this object; book() spans into that storage.
class CompiledBook {
 public:
  CompiledBook();
  ~CompiledBook();
  CompiledBook(CompiledBook&&) noexcept;
  CompiledBook& operator=(CompiledBook&&) noexcept;

  // Packs the text and converts the tables. Does not run CheckBook: values the checker
  // would refuse are cast to the table types as they are.
  bool Build(const BookSource& source, std::vector<Diagnostic>* diagnostics,
             const PackLimits& limits = PackLimits());

  const qm::Book& book() const;
  const PackedText& packed() const;

 private:
  struct Storage;
  std::unique_ptr<Storage> storage_;
};

// Loads and builds in one step (no checks). For tests and tools that run a book from source.
bool CompileBookDirectory(const std::string& directory, CompiledBook* compiled,
                          std::vector<Diagnostic>* diagnostics);
// The same, keeping the sources for tools that report with them (captions, paragraph numbers).
bool CompileBookDirectory(const std::string& directory, BookSource* source, CompiledBook* compiled,
                          std::vector<Diagnostic>* diagnostics);

// The reader's assembly of paragraph n from the tables: every word and one space.
// Returns the empty string for a paragraph without text.
std::string AssembleParagraph(const qm::Book& book, int number);

}  // namespace bookc
