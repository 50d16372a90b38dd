// A small book built in memory for unit tests: paragraphs from strings, a fixed set of
// variables, pictures, sounds and restart points. Real fixture books use the book compiler.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "book/book.h"

namespace qm::test {

struct VariableSpec {
  std::string name;
  uint8_t kind = NamedStates;
  int16_t count = 0;
  int16_t minimum = 0;
  std::vector<std::string> names;  // NamedStates
  std::vector<int16_t> pictures;   // PictureStates
};

class TestBook {
 public:
  // Paragraph n (1-based) has texts[n]; paragraphs missing from the map are empty, and the
  // numbers in `absent` have no text at all.
  TestBook();

  TestBook& Paragraph(int number, std::string text);
  TestBook& Absent(int number);
  TestBook& Paragraphs(int count);
  TestBook& Variable(int number, VariableSpec setup);
  // Builds the tables; call after the setters and before book().
  const Book& book();

 private:
  int paragraphCount_ = 20;
  std::map<int, std::string> texts_;
  std::vector<int> absent_;
  std::map<int, VariableSpec> variables_;
  bool built_ = false;

  std::string pool_;
  std::vector<uint16_t> offsets_;
  std::vector<WordChunk> chunks_;
  std::vector<ParagraphEntry> paragraphs_;
  std::vector<PictureEntry> pictures_;
  std::vector<const char*> sounds_;
  std::vector<std::vector<const char*>> nameArrays_;
  std::vector<std::vector<int16_t>> pictureArrays_;
  std::vector<VariableDefinition> definitions_;
  std::vector<RestartPointDefinition> restarts_;
  Book book_{};
};

// The default tables: 60 variables, all NamedStates with 6 states "s0".."s5", except
//   0 "Character" (3 states: Ranger, Scholar, Tinker), 5 (3 states), 11 PictureStates (9
//   states: pictures 2..10), 37 Counter (count 21), 40 and 41 NamedStates with count 0.
// 20 pictures: picture i has resource id 1700 + i (picture 0 is 1100).
// 23 sounds SOUND0..SOUND22; 14 restart points "Restart k" recorded on paragraph 10 + k.
inline constexpr uint16_t kTestPictureBase = 1700;

}  // namespace qm::test
