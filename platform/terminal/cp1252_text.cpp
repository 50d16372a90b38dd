#include "platform/terminal/cp1252_text.h"

#include <cstdint>

#include "platform/cp1252_table.h"
#include "platform/utf8.h"

namespace qm::terminal {

namespace {

constexpr unsigned char kFirstHigh = kCp1252HighFirst;
constexpr unsigned char kFirstLatin1 = kCp1252HighEnd;  // from here on the byte is the code point
constexpr char kUnknown = '?';

char32_t CodePoint(unsigned char byte) {
  if (byte < kFirstHigh || byte >= kFirstLatin1) return byte;
  const char32_t mapped = kCp1252High[byte - kFirstHigh];
  return mapped != 0 ? mapped : byte;
}

char ToByte(char32_t c) {
  if (c < kFirstHigh || (c >= kFirstLatin1 && c <= 0xFF)) return static_cast<char>(c);
  for (unsigned n = 0; n < kFirstLatin1 - kFirstHigh; ++n) {
    if (kCp1252High[n] == c) return static_cast<char>(kFirstHigh + n);
  }
  // The undefined bytes come back from the C1 code points they were shown as.
  if (c >= kFirstHigh && c < kFirstLatin1 && kCp1252High[c - kFirstHigh] == 0) {
    return static_cast<char>(c);
  }
  return kUnknown;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char byte : text) AppendUtf8(CodePoint(static_cast<unsigned char>(byte)), &out);
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    if (DecodeUtf8(text, &i, &c)) {
      out += ToByte(c);
    } else {
      out += kUnknown;  // a malformed byte stands for one unknown character
      ++i;
    }
  }
  return out;
}

}  // namespace qm::terminal
