// Conversion between the UTF-8 of the book sources and the Windows-1252 of the reader's texts.
#pragma once

#include <string>
#include <string_view>

namespace bookc {

// Converts UTF-8 text to Windows-1252. On failure returns false and describes the first
// offending character in *problem (its code point, or why the UTF-8 is malformed).
// Control characters (below 32, and 127) are refused: the reader's texts hold none.
bool Utf8ToWindows1252(std::string_view utf8, std::string* out, std::string* problem);

// The reverse, for tools that print book text (platform/cp1252.h: every byte has a character).
std::string Windows1252ToUtf8(std::string_view text);

}  // namespace bookc
