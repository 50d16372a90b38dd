// platform/qt: conversion between the book's Windows-1252 text and Qt's UTF-16 strings.
#pragma once

#include <QString>

namespace qm::qt {

// The character of one byte.
char16_t Cp1252Char(unsigned char byte);

// Decodes length bytes of Windows-1252 text into out (reusing its buffer); every byte survives
// a round trip (platform/cp1252.h).
void FromCp1252(const char* text, int length, QString* out);
QString FromCp1252(const char* text);

// Encodes text into at most capacity - 1 bytes and a terminator; returns the byte count.
// A character the code page cannot represent becomes '?'.
int ToCp1252(const QString& text, char* buffer, int capacity);

}  // namespace qm::qt
