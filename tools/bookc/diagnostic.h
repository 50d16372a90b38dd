// bookc diagnostics: one problem found in a book's sources, pointing at file and line.
#pragma once

#include <string>
#include <vector>

namespace bookc {

enum class Severity { Error, Warning };

struct Diagnostic {
  Severity severity = Severity::Error;
  std::string file;  // path as the book directory was given, plus the file's own path
  int line = 0;      // 1-based; 0 when the problem concerns the whole file
  std::string message;

  // "file:line: error: message" ("file: error: message" without a line).
  std::string Format() const;
};

// Collects diagnostics; the loader, the checker and the packer all report through one.
class DiagnosticSink {
 public:
  explicit DiagnosticSink(std::vector<Diagnostic>* out) : out_(out) {}
  void Error(const std::string& file, int line, const std::string& message);
  void Warning(const std::string& file, int line, const std::string& message);

 private:
  std::vector<Diagnostic>* out_;
};

bool HasErrors(const std::vector<Diagnostic>& diagnostics);
int CountSeverity(const std::vector<Diagnostic>& diagnostics, Severity severity);

}  // namespace bookc
