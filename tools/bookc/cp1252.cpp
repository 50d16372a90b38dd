/*
 * Converts book text between UTF-8 and Windows-1252, leaving the code page itself to the platform
 * helpers. Utf8ToWindows1252 stops at the first character it refuses, and *out then holds the part
 * converted before it.
 */
#include "tools/bookc/cp1252.h"

#include <cstdio>

#include "platform/cp1252.h"
#include "platform/utf8.h"

namespace bookc {
namespace {

constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;

std::string DescribeCodePoint(char32_t cp) {
  char buffer[32];
  // Pads to at least four hex digits: 9 gives U+0009, while 0x1F600 keeps all five.
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

}  // namespace

bool Utf8ToWindows1252(std::string_view utf8, std::string* out, std::string* problem) {
  out->clear();
  // Each character becomes one byte and took at least one in UTF-8, so this is always enough.
  out->reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = 0;
    // The loop has no step of its own and relies on DecodeUtf8 to advance pos.
    if (!qm::DecodeUtf8(utf8, &pos, &cp)) {
      *problem = "malformed UTF-8";
      return false;
    }
    if (cp < kFirstPrintable || cp == kDelete) {
      *problem = cp == '\t' ? "tab character (write spaces)"
                            : "control character " + DescribeCodePoint(cp);
      return false;
    }
    // The C1 controls that stand for the code page's unassigned bytes are no text either.
    const int byte = qm::cp1252::ByteOf(cp);
    if (byte == qm::cp1252::kNoByte || qm::cp1252::IsUnassigned(static_cast<unsigned char>(byte))) {
      *problem = "character " + DescribeCodePoint(cp) + " has no Windows-1252 form";
      return false;
    }
    out->push_back(static_cast<char>(byte));
  }
  return true;
}

std::string Windows1252ToUtf8(std::string_view text) { return qm::cp1252::ToUtf8(text); }

}  // namespace bookc
