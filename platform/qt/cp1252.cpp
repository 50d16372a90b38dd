#include "platform/qt/cp1252.h"

#include <cstring>

#include "platform/cp1252.h"

namespace qm::qt {

char16_t Cp1252Char(unsigned char byte) {
  // Every character of the code page lies in the Basic Multilingual Plane.
  return static_cast<char16_t>(cp1252::CharOf(byte));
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
    buffer[length++] = c.isSurrogate() ? cp1252::kUnknown : cp1252::ByteOrUnknown(c.unicode());
  }
  buffer[length] = '\0';
  return length;
}

}  // namespace qm::qt
