#include "platform/qt/cp1252.h"

#include <cstring>

namespace qm::qt {

namespace {

constexpr int kHighBlockStart = 0x80;
constexpr int kHighBlockEnd = 0xA0;  // first byte after the block that differs from Latin-1
constexpr int kByteValues = 256;
constexpr char kUnmappable = '?';

// Bytes 0x80-0x9F; the undefined ones keep their own value.
constexpr char16_t kHighBlock[kHighBlockEnd - kHighBlockStart] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char Encode(char16_t unit) {
  if (unit < kHighBlockStart || (unit >= kHighBlockEnd && unit < kByteValues)) {
    return static_cast<char>(unit);
  }
  for (int i = 0; i < kHighBlockEnd - kHighBlockStart; ++i) {
    if (kHighBlock[i] == unit) return static_cast<char>(kHighBlockStart + i);
  }
  return kUnmappable;
}

}  // namespace

char16_t Cp1252Char(unsigned char byte) {
  if (byte >= kHighBlockStart && byte < kHighBlockEnd) return kHighBlock[byte - kHighBlockStart];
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
  for (int i = 0; i < text.size() && length < capacity - 1; ++i) {
    const QChar c = text.at(i);
    // A character outside the Basic Multilingual Plane is one unmappable character.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    buffer[length++] = c.isSurrogate() ? kUnmappable : Encode(c.unicode());
  }
  buffer[length] = '\0';
  return length;
}

}  // namespace qm::qt
