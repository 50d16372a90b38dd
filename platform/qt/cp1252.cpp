/*
 * Converts between Windows-1252 bytes and UTF-16 strings, one byte per character. Both directions
 * go through HighBlock for the bytes that differ from Latin-1, so a decoded byte encodes back to
 * itself.
 */
#include "platform/qt/cp1252.h"

#include <cstring>

#include "platform/cp1252_table.h"

namespace qm::qt {

namespace {

constexpr int kHighBlockStart = kCp1252HighFirst;
constexpr int kHighBlockEnd = kCp1252HighEnd;  // first byte after the block unlike Latin-1
constexpr int kByteValues = 256;
constexpr char kUnmappable = '?';

// Bytes 0x80-0x9F; the undefined ones keep their own value.
constexpr char16_t HighBlock(int index) {
  // A zero entry marks an undefined byte: at index 1 it would yield 0x80 + 1 = 0x81.
  const char32_t mapped = kCp1252High[index];
  return static_cast<char16_t>(mapped != 0 ? mapped : kHighBlockStart + index);
}

char Encode(char16_t unit) {
  // Units 0x80 to 0x9F must take the search below: one matches only where its byte is undefined,
  // otherwise it becomes '?'. U+20AC matches at index 0 and gives 0x80.
  if (unit < kHighBlockStart || (unit >= kHighBlockEnd && unit < kByteValues)) {
    return static_cast<char>(unit);
  }
  for (int i = 0; i < kHighBlockEnd - kHighBlockStart; ++i) {
    if (HighBlock(i) == unit) return static_cast<char>(kHighBlockStart + i);
  }
  return kUnmappable;
}

}  // namespace

char16_t Cp1252Char(unsigned char byte) {
  if (byte >= kHighBlockStart && byte < kHighBlockEnd) return HighBlock(byte - kHighBlockStart);
  return byte;
}

void FromCp1252(const char* text, int length, QString* out) {
  if (length < 0) length = 0;
  out->resize(length);
  QChar* data = out->data();
  for (int i = 0; i < length; ++i) data[i] = QChar(Cp1252Char(static_cast<unsigned char>(text[i])));
}

QString FromCp1252(const char* text) {
  QString result;
  if (text) FromCp1252(text, static_cast<int>(std::strlen(text)), &result);
  return result;
}

int ToCp1252(const QString& text, char* buffer, int capacity) {
  if (capacity <= 0) return 0;
  int length = 0;
  // One place stays reserved for the terminator, so a capacity of 4 holds at most three
  // characters.
  for (int i = 0; i < text.size() && length < capacity - 1; ++i) {
    const QChar c = text.at(i);
    // A character outside the Basic Multilingual Plane is one unmappable character.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    // After a pair is skipped, c still holds its high half, so the pair, like a lone surrogate,
    // gives one '?'.
    buffer[length++] = c.isSurrogate() ? kUnmappable : Encode(c.unicode());
  }
  buffer[length] = '\0';
  return length;
}

}  // namespace qm::qt
