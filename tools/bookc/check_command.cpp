// bookc check BOOKDIR
#include <cstdio>

#include "tools/bookc/book_source.h"
#include "tools/bookc/check.h"
#include "tools/bookc/command_support.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/packing.h"

namespace bookc {

int RunCheckCommand(int argc, char** argv) {
  if (argc != 3) return UsageError("check BOOKDIR");
  std::vector<Diagnostic> diagnostics;
  BookSource source;
  // Loading, checking and packing append to one list and none stops the next, so a single run
  // reports the problems of all three.
  LoadBookSource(argv[2], &source, &diagnostics);
  CheckBook(source, &diagnostics);
  // Packing finds the one problem the checks cannot: too much text for the chunks.
  CompiledBook compiled;
  // Build runs even after errors here, whereas RunCompileCommand skips it then.
  compiled.Build(source, &diagnostics);
  PrintDiagnostics(stdout, diagnostics);
  int withText = 0;
  for (const ParagraphSource& p : source.paragraphs) withText += p.HasText() ? 1 : 0;
  const int errors = CountSeverity(diagnostics, Severity::Error);
  std::printf("%s: %d error(s), %d warning(s); %d paragraphs, %d with text\n",
              source.directory.c_str(), errors, CountSeverity(diagnostics, Severity::Warning),
              source.ParagraphCount(), withText);
  // Warnings are printed and counted but do not fail the command: two warnings and no error still
  // give kExitOk.
  return errors > 0 ? kExitFailure : kExitOk;
}

}  // namespace bookc
