// bookc compile BOOKDIR OUT.cpp [--function NAME]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/bookc/book_source.h"
#include "tools/bookc/check.h"
#include "tools/bookc/command_support.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/emit_cpp.h"
#include "tools/bookc/packing.h"

namespace bookc {

int RunCompileCommand(int argc, char** argv) {
  constexpr const char* kUsage = "compile BOOKDIR OUT.cpp [--function NAME]";
  std::string directory;
  std::string output;
  EmitOptions options;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--function") == 0 && i + 1 < argc) {
      // The extra increment consumes the name, so the loop does not take it for a path.
      options.functionName = argv[++i];
    } else if (directory.empty()) {
      directory = argv[i];
    } else if (output.empty()) {
      output = argv[i];
    } else {
      return UsageError(kUsage);
    }
  }
  // The directory is filled before the output, so an empty output also covers a missing directory.
  if (output.empty()) return UsageError(kUsage);
  // The name goes unquoted into the generated source as a function name, so "2nd" or "my-book"
  // would not compile there.
  if (!IsIdentifier(options.functionName)) {
    std::fprintf(stderr, "bookc: '%s' is not a C++ identifier\n", options.functionName.c_str());
    return kExitUsage;
  }
  std::vector<Diagnostic> diagnostics;
  BookSource source;
  LoadBookSource(directory, &source, &diagnostics);
  CheckBook(source, &diagnostics);
  CompiledBook compiled;
  // Packing starts only from a source without errors. It can add errors of its own, which is why
  // the list is tested again below.
  if (!HasErrors(diagnostics)) compiled.Build(source, &diagnostics);
  if (HasErrors(diagnostics)) {
    const Severity errors = Severity::Error;
    PrintDiagnostics(stderr, diagnostics, &errors);
    return kExitFailure;
  }
  options.sourceName = std::filesystem::path(source.directory).filename().string();
  // Reached only without errors, so a book that fails leaves an earlier output file as it was.
  if (!WriteFileAtomically(output, EmitCpp(compiled.book(), options))) {
    std::fprintf(stderr, "%s: error: cannot write the file\n", output.c_str());
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace bookc
