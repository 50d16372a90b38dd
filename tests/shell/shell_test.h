// Helpers of the reader shell's end-to-end tests: the fixture books of tests/shell/books,
// compiled once per process, and small readers of what a session shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "book/book.h"
#include "platform/headless/session.h"

namespace qm::test {

// "story": a small story (paragraphs 2 to 42) with text on every fixed page.
// "generated": paragraphs 6 and 7 without text, items held from the start.
// "nocharacter": paragraph 6 without text and no variable named Character.
// "broken": paragraph 3 reports a script error while it is built.
const Book& FixtureBook(const std::string& name);

// The first line of the shown page (the heading of a book page).
std::string FirstLine(const Session& session);

// Runs the opening pages to the book details page and presses Next: paragraph 2 is shown.
void OpenFirstStoryPage(Session& session);

// Little-endian numbers in a progress file image.
int16_t Int16At(const std::vector<uint8_t>& bytes, int offset);
int32_t Int32At(const std::vector<uint8_t>& bytes, int offset);
void PutInt16(std::vector<uint8_t>& bytes, int offset, int16_t value);
void PutInt32(std::vector<uint8_t>& bytes, int offset, int32_t value);

// A complete record: paragraph, sound option and valid magic; other bytes patterned so that
// a test can tell kept bytes from rewritten ones.
std::vector<uint8_t> ValidRecord(int16_t paragraph, uint8_t soundOn);

}  // namespace qm::test
