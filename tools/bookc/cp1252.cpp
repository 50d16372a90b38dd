/*
 * Converts text one character at a time between UTF-8 and Windows-1252. Both directions share one
 * table for the bytes 0x80-0x9F and pass other values through by number, since those match
 * Latin-1. Encoding stops at the first character it cannot accept, while decoding has no failure
 * path.
 */
#include "tools/bookc/cp1252.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/cp1252_table.h"
#include "platform/utf8.h"

namespace bookc {
namespace {

constexpr char32_t kUnassigned = 0xFFFD;
constexpr unsigned kFirstSpecial = qm::kCp1252HighFirst;
constexpr unsigned kFirstLatin1 = qm::kCp1252HighEnd;
constexpr unsigned kByteLimit = 0x100;
constexpr unsigned kFirstPrintable = 0x20;
constexpr unsigned kDelete = 0x7F;

// Code points of the bytes 0x80-0x9F, where Windows-1252 differs from Latin-1; kUnassigned for
// the five bytes the code page leaves out.
constexpr std::array<char32_t, kFirstLatin1 - kFirstSpecial> kSpecials = [] {
  std::array<char32_t, kFirstLatin1 - kFirstSpecial> table{};
  for (size_t i = 0; i < table.size(); ++i) {
    table[i] = qm::kCp1252High[i] != 0 ? qm::kCp1252High[i] : kUnassigned;
  }
  return table;
}();

int EncodeOne(char32_t cp) {
  // Here the code point is the byte: U+00E9 gives 0xE9. U+0080 to U+009F are left to the table
  // search.
  if (cp < kFirstSpecial || (cp >= kFirstLatin1 && cp < kByteLimit)) return static_cast<int>(cp);
  for (size_t i = 0; i < kSpecials.size(); ++i) {
    // Unassigned slots hold U+FFFD, so without the second test a U+FFFD in the text would match
    // one of them.
    if (kSpecials[i] == cp && cp != kUnassigned) return static_cast<int>(kFirstSpecial + i);
  }
  return -1;
}

std::string DescribeCodePoint(char32_t cp) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

}  // namespace

bool Utf8ToWindows1252(std::string_view utf8, std::string* out, std::string* problem) {
  out->clear();
  // Each code point yields one byte, so the result is never longer than the input.
  out->reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = 0;
    // The decoder moves pos forward, which is what ends this loop. On a failure *out keeps the
    // characters converted so far.
    if (!qm::DecodeUtf8(utf8, &pos, &cp)) {
      *problem = "malformed UTF-8";
      return false;
    }
    if (cp < kFirstPrintable || cp == kDelete) {
      *problem = cp == '\t' ? "tab character (write spaces)"
                            : "control character " + DescribeCodePoint(cp);
      return false;
    }
    const int byte = EncodeOne(cp);
    if (byte < 0) {
      *problem = "character " + DescribeCodePoint(cp) + " has no Windows-1252 form";
      return false;
    }
    out->push_back(static_cast<char>(byte));
  }
  return true;
}

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, high bytes are negative and would miss the range test below without
    // this cast.
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= kFirstSpecial && byte < kFirstLatin1) {
      qm::AppendUtf8(kSpecials[byte - kFirstSpecial], &out);
    } else {
      qm::AppendUtf8(byte, &out);
    }
  }
  return out;
}

}  // namespace bookc
