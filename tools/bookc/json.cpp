#include "tools/bookc/json.h"

#include <cstdio>

#include "tools/bookc/cp1252.h"

namespace bookc {

namespace {

// SixDecimals keeps its digits in a string value that starts with this character; JsonText
// writes such a value without its quotes and mark. Texts never hold control characters (the
// book's sources and the command line refuse them), so no real text carries the mark.
constexpr char kNumberMark = '\x1f';
constexpr std::string_view kMarkedValue = "\"\\u001f";

}  // namespace

Json Windows1252Text(std::string_view text) { return Windows1252ToUtf8(text); }

Json SixDecimals(double value) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%c%f", kNumberMark, value);
  return std::string(digits);
}

std::string JsonText(const Json& value) {
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  for (size_t at = text.find(kMarkedValue); at != std::string::npos;
       at = text.find(kMarkedValue, at)) {
    const size_t close = text.find('"', at + kMarkedValue.size());
    text.erase(close, 1);
    text.erase(at, kMarkedValue.size());
  }
  return text;
}

void AppendJsonLine(std::string* out, const Json& value) {
  out->append(JsonText(value));
  out->push_back('\n');
}

}  // namespace bookc
