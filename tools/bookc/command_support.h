// Helpers shared by the bookc subcommands.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/bookc/book_source.h"
#include "tools/bookc/command_line.h"
#include "tools/bookc/diagnostic.h"
#include "tools/bookc/packing.h"

namespace bookc {

// Prints the diagnostics of the given severity (or all when `only` is null), one a line.
void PrintDiagnostics(std::FILE* out, const std::vector<Diagnostic>& diagnostics,
                      const Severity* only = nullptr);

// Loads and builds the book of a command that runs it (play, explore); on failure prints the
// errors to stderr and returns false.
bool CompileBookToRun(const std::string& directory, BookSource* source, CompiledBook* compiled);

// Writes the file through a temporary beside it, so a failed run leaves no half file.
bool WriteFileAtomically(const std::string& path, const std::string& content);

// Adds a subcommand whose whole command line is BOOKDIR; it runs body(BOOKDIR).
void AddBookCommand(CLI::App* program, CommandRun* run, const char* name, const char* help,
                    int (*body)(const std::string& directory));

}  // namespace bookc
