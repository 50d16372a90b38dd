// bookc compile BOOKDIR OUT.cpp [--function NAME]
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "tools/bookc/book_source.h"
#include "tools/bookc/check.h"
#include "tools/bookc/command_support.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/emit_cpp.h"
#include "tools/bookc/packing.h"

namespace bookc {

namespace {

// Compiles a book folder into a C++ source file. Loading and checking always run together and
// share one list of diagnostics; packing runs only if that list has no error, and the output is
// touched only if packing adds none.
struct CompileArguments {
  std::string directory;
  std::string output;
  EmitOptions options;
};

// Works on its own copy of the arguments, because options.sourceName is filled in below.
int Compile(CompileArguments arguments) {
  const std::string& directory = arguments.directory;
  const std::string& output = arguments.output;
  EmitOptions& options = arguments.options;
  // The name is written into the generated code as it stands, so my-book or 2book is refused
  // before any loading.
  if (!IsIdentifier(options.functionName)) {
    std::fprintf(stderr, "bookc: '%s' is not a C++ identifier\n", options.functionName.c_str());
    return kExitUsage;
  }
  std::vector<Diagnostic> diagnostics;
  BookSource source;
  LoadBookSource(directory, &source, &diagnostics);
  CheckBook(source, &diagnostics);
  CompiledBook compiled;
  if (!HasErrors(diagnostics)) compiled.Build(source, &diagnostics);
  // Tested again because Build can add errors of its own, such as too much text for the chunks.
  if (HasErrors(diagnostics)) {
    const Severity errors = Severity::Error;
    PrintDiagnostics(stderr, diagnostics, &errors);
    return kExitFailure;
  }
  // Only the last part of the path is passed on, so books/demo gives demo and the output does not
  // depend on where the folder lies.
  options.sourceName = std::filesystem::path(source.directory).filename().string();
  if (!WriteFileAtomically(output, EmitCpp(compiled.book(), options))) {
    std::fprintf(stderr, "%s: error: cannot write the file\n", output.c_str());
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

void AddCompileCommand(CLI::App* program, CommandRun* run) {
  CLI::App* command = program->add_subcommand("compile", "check the book and write its C++ tables");
  const auto arguments = std::make_shared<CompileArguments>();
  AddBookDirectory(command, &arguments->directory);
  command->add_option("OUT.cpp", arguments->output, "the C++ source to write")->required();
  command
      ->add_option("--function", arguments->options.functionName,
                   "the name of the function that returns the book")
      ->capture_default_str()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  command->callback([=] { *run = [=] { return Compile(*arguments); }; });
}

}  // namespace bookc
