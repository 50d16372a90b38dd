// platform: the Windows-1252 code page of the book's texts, the one codec of the book compiler
// and every front end that works in Unicode.
//
// The five bytes the code page leaves out (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
// control characters of the same value, as in Latin-1: every byte has a character and comes
// back from it. The book compiler takes no control characters, so a book never holds them.
#pragma once

#include <string>
#include <string_view>

namespace qm::cp1252 {

inline constexpr int kNoByte = -1;
// What typed text gets for a character the code page cannot represent.
inline constexpr char kUnknown = '?';

// The character of a byte.
char32_t CharOf(unsigned char byte);

// The byte whose character is c, or kNoByte where the code page has none.
int ByteOf(char32_t c);

// The byte of a typed character: ByteOf(c), or kUnknown where the code page has none.
char ByteOrUnknown(char32_t c);

// True for the five bytes the code page leaves out.
bool IsUnassigned(unsigned char byte);

// The text as UTF-8, appended to out (whose buffer is reused).
void AppendUtf8(std::string_view text, std::string* out);
std::string ToUtf8(std::string_view text);

// Typed UTF-8 as bytes: a character the code page cannot represent, and each byte of malformed
// UTF-8, becomes kUnknown.
std::string FromUtf8(std::string_view utf8);

}  // namespace qm::cp1252
