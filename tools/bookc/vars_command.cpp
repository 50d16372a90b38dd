// bookc vars BOOKDIR: the variable table as JSON lines (texts in UTF-8).
#include <cstdio>
#include <string>

#include "tools/bookc/book_source.h"
#include "tools/bookc/command_support.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/cp1252.h"

namespace bookc {
namespace {

// Converts to UTF-8 before escaping, so the bytes of multi-byte characters pass through unchanged
// and only quotes, backslashes and control characters are escaped.
std::string JsonString(const std::string& windows1252) {
  const std::string text = Windows1252ToUtf8(windows1252);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
      // taken for control characters.
      out += c;
    } else if (static_cast<unsigned char>(c) < ' ') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Picture states give bare numbers and named states give quoted strings; a variable of another
// kind gives [].
std::string ValuesJson(const VariableSource& v) {
  std::string out = "[";
  bool first = true;
  const auto add = [&](const std::string& item) {
    if (!first) out += ",";
    out += item;
    first = false;
  };
  if (v.kind == qm::PictureStates) {
    for (long picture : v.statePictures) add(std::to_string(picture));
  } else if (v.kind == qm::NamedStates) {
    for (const std::string& name : v.stateNames) add(JsonString(name));
  }
  return out + "]";
}

}  // namespace

int RunVarsCommand(int argc, char** argv) {
  if (argc != 3) return UsageError("vars BOOKDIR");
  std::vector<Diagnostic> diagnostics;
  BookSource source;
  const bool loaded = LoadBookSource(argv[2], &source, &diagnostics);
  const Severity errors = Severity::Error;
  PrintDiagnostics(stderr, diagnostics, &errors);
  for (const VariableSource& v : source.variables) {
    // The temporary strings behind the c_str() calls live until the whole printf call has
    // finished.
    std::printf(
        "{\"type\":\"var\",\"number\":%d,\"name\":%s,\"kind\":%d,\"count\":%ld,\"minimum\":%ld,"
        "\"detailParagraph\":%ld,\"values\":%s}\n",
        v.number, JsonString(v.name).c_str(), static_cast<int>(v.kind), v.count, v.minimum,
        v.detailParagraph - 1, ValuesJson(v).c_str());
  }
  return loaded ? kExitOk : kExitFailure;
}

}  // namespace bookc
