// platform/win32: reads the family name of a TrueType font from its 'name' table, the name
// under which GDI knows a font added from memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm::win32 {

// Writes the family name (name id 1, preferring the Windows Unicode entry) as ASCII into
// out (at most capacity - 1 characters and a terminator). False when the data is not a font
// with such a name; every offset is checked against size.
bool FontFamilyName(const uint8_t* data, size_t size, char* out, size_t capacity);

}  // namespace qm::win32
