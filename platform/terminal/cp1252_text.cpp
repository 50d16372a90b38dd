#include "platform/terminal/cp1252_text.h"

#include <cstdint>

#include "platform/cp1252_table.h"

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

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 character at text[*i] and moves past it; false when it is malformed
// (then *i moves past one byte).
bool DecodeUtf8(std::string_view text, size_t* i, char32_t* c) {
  const auto lead = static_cast<unsigned char>(text[*i]);
  int extra = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    value = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
  } else {
    ++*i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    const size_t at = *i + static_cast<size_t>(k);
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
      ++*i;
      return false;
    }
    value = (value << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
  }
  *i += static_cast<size_t>(extra) + 1;
  *c = value;
  return true;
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
    out += DecodeUtf8(text, &i, &c) ? ToByte(c) : kUnknown;
  }
  return out;
}

}  // namespace qm::terminal
