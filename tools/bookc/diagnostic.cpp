/*
 * Turns problems into one-line messages and appends them in the order reported to a vector the
 * caller owns. The sink holds only a pointer, so that vector must outlive it. Nothing here stops
 * on an error; callers ask HasErrors or CountSeverity afterwards.
 */
#include "tools/bookc/diagnostic.h"

#include <algorithm>

namespace bookc {

std::string Diagnostic::Format() const {
  std::string out = file;
  if (line > 0) out += ":" + std::to_string(line);
  out += severity == Severity::Error ? ": error: " : ": warning: ";
  out += message;
  return out;
}

void DiagnosticSink::Error(const std::string& file, int line, const std::string& message) {
  out_->push_back({Severity::Error, file, line, message});
}

void DiagnosticSink::Warning(const std::string& file, int line, const std::string& message) {
  out_->push_back({Severity::Warning, file, line, message});
}

int CountSeverity(const std::vector<Diagnostic>& diagnostics, Severity severity) {
  return static_cast<int>(
      std::count_if(diagnostics.begin(), diagnostics.end(),
                    [&](const Diagnostic& d) { return d.severity == severity; }));
}

// Warnings alone give false, as does an empty list.
bool HasErrors(const std::vector<Diagnostic>& diagnostics) {
  return CountSeverity(diagnostics, Severity::Error) > 0;
}

}  // namespace bookc
