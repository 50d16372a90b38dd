// platform/terminal: conversion between the book's Windows-1252 text and the terminal's UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qm::terminal {

// Every byte has a character: the five bytes the code page leaves undefined become the C1
// control code points of the same value (they never occur in the book's text).
std::string Cp1252ToUtf8(std::string_view text);

// A character the code page cannot represent, or malformed UTF-8, becomes '?'.
std::string Utf8ToCp1252(std::string_view text);

}  // namespace qm::terminal
