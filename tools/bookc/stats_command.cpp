// bookc stats BOOKDIR
#include <cstdio>
#include <string>

#include "tools/bookc/book_source.h"
#include "tools/bookc/command_support.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/packing.h"
#include "tools/bookc/words.h"

namespace bookc {

namespace {

// Loads a book's sources, packs them and prints the counts to stdout, with diagnostics on stderr.
// Loading and building add to one diagnostics list, and nothing stops the run between them, so
// figures are printed even for a book with errors; that list alone decides the exit code. The
// paragraph figures come from the sources, the word position and chunk figures from the packed
// text.
int Stats(const std::string& directory) {
  std::vector<Diagnostic> diagnostics;
  BookSource source;
  LoadBookSource(directory, &source, &diagnostics);
  CompiledBook compiled;
  compiled.Build(source, &diagnostics);
  const Severity errors = Severity::Error;
  PrintDiagnostics(stderr, diagnostics, &errors);

  int withText = 0, empty = 0, absent = 0;
  size_t longest = 0, longestWords = 0;
  int longestNumber = 0;
  for (const ParagraphSource& p : source.paragraphs) {
    // Tested before HasText, so that a paragraph in this state is not counted among the empty ones
    // as well.
    if (p.state == ParagraphSource::State::Absent) {
      ++absent;
    } else if (!p.HasText()) {
      ++empty;
    } else {
      ++withText;
      // The assembly puts a space after every word, the last one too, so a page is one character
      // longer than its source: "a b" has 3 characters and counts as 4, with 2 words. The strict
      // comparison keeps the earlier paragraph on a tie.
      if (p.text.size() + 1 > longest) {
        longest = p.text.size() + 1;
        longestNumber = p.number;
        longestWords = SplitWords(p.text).size();
      }
    }
  }
  const PackedText& packed = compiled.packed();
  size_t positions = 0, poolBytes = 0;
  for (const PackedChunk& c : packed.chunks) {
    positions += c.offsets.size();
    poolBytes += c.pool.size();
  }
  std::printf("paragraphs: %d (%d with text, %d empty, %d absent)\n", source.ParagraphCount(),
              withText, empty, absent);
  std::printf("words: %zu word positions, %zu pool bytes in %zu chunks\n", positions, poolBytes,
              packed.chunks.size());
  for (size_t i = 0; i < packed.chunks.size(); ++i) {
    const PackedChunk& c = packed.chunks[i];
    std::printf("chunk %zu: paragraphs %d-%d, %zu word positions, pool %zu bytes\n", i,
                c.firstParagraph, c.lastParagraph, c.offsets.size(), c.pool.size());
  }
  // Still 0 when no paragraph has text; there is then no longest page to print.
  if (longestNumber > 0) {
    std::printf("longest page: paragraph %d, %zu characters assembled, %zu words\n", longestNumber,
                longest, longestWords);
  }
  std::printf("variables: %zu, restart points: %zu, pictures: %zu, sounds: %zu\n",
              source.variables.size(), source.restarts.size(), source.pictures.size(),
              source.sounds.size());
  return HasErrors(diagnostics) ? kExitFailure : kExitOk;
}

}  // namespace

void AddStatsCommand(CLI::App* program, CommandRun* run) {
  AddBookCommand(program, run, "stats", "paragraph, word and chunk counts", Stats);
}

}  // namespace bookc
