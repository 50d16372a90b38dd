/*
 * Maps bytes to code points through a table built at compile time and back by searching its
 * 0x80-0x9F block; the string conversions apply these steps one character at a time.
 */
#include "platform/cp1252.h"

#include <array>

#include "platform/cp1252_table.h"
#include "platform/utf8.h"

namespace qm::cp1252 {

namespace {

constexpr unsigned kByteValues = 256;

constexpr std::array<char32_t, kByteValues> kChars = [] {
  std::array<char32_t, kByteValues> chars{};
  for (unsigned byte = 0; byte < kByteValues; ++byte) chars[byte] = byte;
  // Overwrites the identity only where a character is assigned: 0x80 becomes 0x20AC, while 0x81
  // has entry 0 and stays 0x81.
  for (unsigned byte = kCp1252HighFirst; byte < kCp1252HighEnd; ++byte) {
    const char32_t mapped = kCp1252High[byte - kCp1252HighFirst];
    if (mapped != 0) chars[byte] = mapped;
  }
  return chars;
}();

}  // namespace

char32_t CharOf(unsigned char byte) { return kChars[byte]; }

int ByteOf(char32_t c) {
  // Outside the block 0x80-0x9F a byte is its own character.
  if (c < kCp1252HighFirst || (c >= kCp1252HighEnd && c < kByteValues)) return static_cast<int>(c);
  // A code point inside the block matches only an unassigned byte: 0x81 gives 0x81, but 0x80 gives
  // kNoByte, because that byte now means 0x20AC.
  for (unsigned byte = kCp1252HighFirst; byte < kCp1252HighEnd; ++byte) {
    if (kChars[byte] == c) return static_cast<int>(byte);
  }
  return kNoByte;
}

char ByteOrUnknown(char32_t c) {
  const int byte = ByteOf(c);
  return byte == kNoByte ? kUnknown : static_cast<char>(byte);
}

bool IsUnassigned(unsigned char byte) {
  return byte >= kCp1252HighFirst && byte < kCp1252HighEnd &&
         kCp1252High[byte - kCp1252HighFirst] == 0;
}

void AppendUtf8(std::string_view text, std::string* out) {
  for (char byte : text) qm::AppendUtf8(CharOf(static_cast<unsigned char>(byte)), out);
}

std::string ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendUtf8(text, &out);
  return out;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t c = 0;
    // A successful decode moves pos itself; the other branch must step one byte or the loop would
    // not end.
    if (DecodeUtf8(utf8, &pos, &c)) {
      out += ByteOrUnknown(c);
    } else {
      out += kUnknown;
      ++pos;
    }
  }
  return out;
}

}  // namespace qm::cp1252
