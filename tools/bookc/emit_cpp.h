// Writes a book's tables as a C++ source file of constant data.
#pragma once

#include <string>
#include <string_view>

#include "book/book.h"

namespace bookc {

inline constexpr const char* kDefaultBookFunction = "QuenmoorBook";

struct EmitOptions {
  std::string functionName = kDefaultBookFunction;  // defines `const qm::Book& <name>()`
  std::string sourceName;                           // named in the header comment
};

// The source defines every table as constexpr data in an unnamed namespace and the function
// returning the Book over them; pools are numeric brace lists (no long string literals).
std::string EmitCpp(const qm::Book& book, const EmitOptions& options);

// A C++ string literal of the bytes: printable ASCII as it is (quote, backslash and question
// mark escaped, the last so no trigraph can form), every other byte as a three-digit octal
// escape, which unlike a hexadecimal one cannot swallow the characters after it.
std::string CppStringLiteral(std::string_view text);

// True for a name that can stand as the function's identifier.
bool IsIdentifier(const std::string& name);

}  // namespace bookc
