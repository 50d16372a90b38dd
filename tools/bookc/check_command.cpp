// bookc check BOOKDIR
#include <cstdio>
#include <string>

#include "tools/bookc/book_source.h"
#include "tools/bookc/check.h"
#include "tools/bookc/command_support.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/packing.h"

namespace bookc {

namespace {

// Loads, checks and packs a book, then prints all diagnostics and a summary line to stdout. The
// three steps append to one list and none stops the next, so a single run reports the problems of
// each, even for a book that loaded badly. The exit status follows the errors alone: a book with
// warnings only still gives kExitOk.
int Check(const std::string& directory) {
  std::vector<Diagnostic> diagnostics;
  BookSource source;
  LoadBookSource(directory, &source, &diagnostics);
  CheckBook(source, &diagnostics);
  // Packing finds the one problem the checks cannot: too much text for the chunks.
  CompiledBook compiled;
  compiled.Build(source, &diagnostics);
  PrintDiagnostics(stdout, diagnostics);
  int withText = 0;
  for (const ParagraphSource& p : source.paragraphs) withText += p.HasText() ? 1 : 0;
  const int errors = CountSeverity(diagnostics, Severity::Error);
  std::printf("%s: %d error(s), %d warning(s); %d paragraphs, %d with text\n",
              source.directory.c_str(), errors, CountSeverity(diagnostics, Severity::Warning),
              source.ParagraphCount(), withText);
  return errors > 0 ? kExitFailure : kExitOk;
}

}  // namespace

void AddCheckCommand(CLI::App* program, CommandRun* run) {
  AddBookCommand(program, run, "check", "list every problem of the book", Check);
}

}  // namespace bookc
