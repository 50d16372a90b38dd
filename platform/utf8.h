// platform: UTF-8 encoding and decoding of single code points, shared by the tools and the
// terminal reader (which turn the book's Windows-1252 text into UTF-8 and typed text back).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// Appends code point cp (at most U+10FFFF) to out as UTF-8.
inline void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes the UTF-8 sequence at text[*pos] into *cp and moves *pos past it. Returns false,
// leaving *pos where it was, for a malformed, truncated or overlong sequence.
inline bool DecodeUtf8(std::string_view text, size_t* pos, char32_t* cp) {
  if (*pos >= text.size()) return false;
  const auto lead = static_cast<unsigned char>(text[*pos]);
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
    return false;
  }
  if (*pos + static_cast<size_t>(extra) >= text.size() && extra > 0) return false;
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[*pos + static_cast<size_t>(i)]);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  // Overlong forms would let a character sneak in under another spelling.
  constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[extra] || value > 0x10FFFF) return false;
  *pos += static_cast<size_t>(extra) + 1;
  *cp = value;
  return true;
}

}  // namespace qm
