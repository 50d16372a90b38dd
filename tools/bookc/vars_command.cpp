// bookc vars BOOKDIR: the variable table as JSON lines (texts in UTF-8).
#include <cstdio>
#include <string>

#include "tools/bookc/book_source.h"
#include "tools/bookc/command_support.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/json.h"

namespace bookc {
namespace {

// Turns each variable of a loaded book into one JSON object, gathers the lines in a string and
// writes them to stdout in one go, while diagnostics go to stderr. The variable's kind decides
// which list fills "values": picture numbers, converted state names, or an empty array for any
// other kind.
Json Values(const VariableSource& v) {
  Json values = Json::array();
  if (v.kind == qm::PictureStates) {
    for (long picture : v.statePictures) values.push_back(picture);
  } else if (v.kind == qm::NamedStates) {
    for (const std::string& name : v.stateNames) values.push_back(Windows1252Text(name));
  }
  return values;
}

int Vars(const std::string& directory) {
  std::vector<Diagnostic> diagnostics;
  BookSource source;
  const bool loaded = LoadBookSource(directory, &source, &diagnostics);
  const Severity errors = Severity::Error;
  PrintDiagnostics(stderr, diagnostics, &errors);
  std::string out;
  for (const VariableSource& v : source.variables) {
    // detailParagraph is printed one lower than it is stored: 5 comes out as 4, and 0 as -1.
    AppendJsonLine(&out, {{"type", "var"},
                          {"number", v.number},
                          {"name", Windows1252Text(v.name)},
                          {"kind", static_cast<int>(v.kind)},
                          {"count", v.count},
                          {"minimum", v.minimum},
                          {"detailParagraph", v.detailParagraph - 1},
                          {"values", Values(v)}});
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // The exit code follows the load result alone. After a failed load, the variables that did reach
  // the source have still been printed.
  return loaded ? kExitOk : kExitFailure;
}

}  // namespace

void AddVarsCommand(CLI::App* program, CommandRun* run) {
  AddBookCommand(program, run, "vars", "the variable table, one JSON object a line", Vars);
}

}  // namespace bookc
