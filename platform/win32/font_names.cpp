/*
 * Walks the table directory of a font held in memory to its 'name' table, then scans that table's
 * records for a family name and copies it out as ASCII. Each level is bounds-checked before it is
 * read: directory and table against the whole data, records and strings against the table. Values
 * are big-endian and assembled byte by byte, so neither alignment nor the host's byte order
 * matters.
 */
#include "platform/win32/font_names.h"

namespace qm::win32 {

namespace {

constexpr size_t kOffsetTableSize = 12;
constexpr size_t kTableRecordSize = 16;
constexpr size_t kNameHeaderSize = 6;
constexpr size_t kNameRecordSize = 12;
constexpr uint16_t kFamilyNameId = 1;
constexpr uint16_t kPlatformMacintosh = 1;
constexpr uint16_t kPlatformWindows = 3;
constexpr uint16_t kWindowsUnicodeBmp = 1;
constexpr uint32_t kNameTag = 0x6E616D65;  // 'name'
constexpr char kUnmappable = '?';

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Subtracting after the first test avoids a sum that could wrap: with size 100, offset 90 and
// length 20 fail because 20 > 10.
bool Fits(size_t offset, size_t length, size_t size) {
  return offset <= size && length <= size - offset;
}

// The name string, UTF-16BE (Windows) or 8-bit (Macintosh), as ASCII.
void CopyName(const uint8_t* text, size_t length, bool wide, char* out, size_t capacity) {
  const size_t step = wide ? 2 : 1;
  size_t n = 0;
  // Stops one short of capacity to leave room for the terminator, so capacity must be at least 1;
  // an odd last byte of a wide name is dropped.
  for (size_t i = 0; i + step <= length && n + 1 < capacity; i += step) {
    const unsigned code = wide ? Read16(text + i) : text[i];
    out[n++] = code < 0x80 ? static_cast<char>(code) : kUnmappable;
  }
  out[n] = '\0';
}

}  // namespace

bool FontFamilyName(const uint8_t* data, size_t size, char* out, size_t capacity) {
  if (!data || !out || capacity == 0 || size < kOffsetTableSize) return false;
  const size_t tables = Read16(data + 4);
  if (!Fits(kOffsetTableSize, tables * kTableRecordSize, size)) return false;

  size_t nameOffset = 0;
  size_t nameLength = 0;
  for (size_t t = 0; t < tables; ++t) {
    const uint8_t* record = data + kOffsetTableSize + t * kTableRecordSize;
    if (Read32(record) == kNameTag) {
      nameOffset = Read32(record + 8);
      nameLength = Read32(record + 12);
      break;
    }
  }
  // Without a 'name' table the length is still 0 and fails here.
  if (nameLength < kNameHeaderSize || !Fits(nameOffset, nameLength, size)) return false;

  const uint8_t* name = data + nameOffset;
  const size_t count = Read16(name + 2);
  const size_t strings = Read16(name + 4);
  if (!Fits(kNameHeaderSize, count * kNameRecordSize, nameLength)) return false;

  bool found = false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = name + kNameHeaderSize + i * kNameRecordSize;
    const uint16_t platform = Read16(record);
    const uint16_t encoding = Read16(record + 2);
    if (Read16(record + 6) != kFamilyNameId) continue;
    const bool windows = platform == kPlatformWindows && encoding == kWindowsUnicodeBmp;
    if (!windows && platform != kPlatformMacintosh) continue;
    const size_t length = Read16(record + 8);
    const size_t offset = strings + Read16(record + 10);
    if (!Fits(offset, length, nameLength)) continue;
    CopyName(name + offset, length, windows, out, capacity);
    // A Macintosh name is only a fallback: the scan goes on and a later match overwrites out, so
    // found describes the latest copy.
    found = out[0] != '\0';
    if (windows && found) return true;  // the entry GDI itself uses
  }
  return found;
}

}  // namespace qm::win32
