/*
 * Holds the steps that several subcommands share: printing diagnostics, building a book, replacing
 * a file and registering a command that takes just a folder.
 */
#include "tools/bookc/command_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace bookc {

void PrintDiagnostics(std::FILE* out, const std::vector<Diagnostic>& diagnostics,
                      const Severity* only) {
  for (const Diagnostic& d : diagnostics) {
    if (only == nullptr || d.severity == *only) std::fprintf(out, "%s\n", d.Format().c_str());
  }
}

bool CompileBookToRun(const std::string& directory, BookSource* source, CompiledBook* compiled) {
  std::vector<Diagnostic> diagnostics;
  if (CompileBookDirectory(directory, source, compiled, &diagnostics)) return true;
  const Severity errors = Severity::Error;
  // Warnings are left out here, and when the build succeeds nothing is printed at all.
  PrintDiagnostics(stderr, diagnostics, &errors);
  return false;
}

bool WriteFileAtomically(const std::string& path, const std::string& content) {
  const std::string temporary = path + ".tmp";
  {
    // This block's end closes the stream before the rename, since Windows refuses to rename a file
    // that is still open this way.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << content;
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

void AddBookCommand(CLI::App* program, CommandRun* run, const char* name, const char* help,
                    int (*body)(const std::string& directory)) {
  CLI::App* command = program->add_subcommand(name, help);
  // Both lambdas hold a copy of this pointer, so the string that CLI11 fills during parsing
  // outlives this function.
  const auto directory = std::make_shared<std::string>();
  AddBookDirectory(command, directory.get());
  command->callback([=] { *run = [=] { return body(*directory); }; });
}

}  // namespace bookc
