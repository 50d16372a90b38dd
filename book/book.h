// book: the linked-in book's constant tables and the limits every reader table is sized by.
// A Book is a set of spans over constant data made by the book compiler (tools/bookc).
#pragma once

#include <cstdint>
#include <span>

namespace qm {

// Sizes of the reader's fixed tables. A book may use fewer entries (fixture books do),
// never more; every index taken from data is checked against the book's own counts.
inline constexpr int kMaxParagraphs = 866;
inline constexpr int kMaxChunks = 7;
inline constexpr int kMaxPictures = 142;
inline constexpr int kMaxSounds = 23;
inline constexpr int kMaxVariables = 165;
inline constexpr int kMaxRestartPoints = 14;
inline constexpr int kPageTextLimit = 3005;  // characters, terminator not counted
inline constexpr int kPoolLimit = 65536;     // a word must start inside 16-bit offsets
// A message the reader shows about a fault of the book: 99 characters and the terminator.
inline constexpr int kMessageBufferSize = 100;

// Paragraph numbers with a fixed role.
inline constexpr int16_t kNoTextParagraph = 1;
inline constexpr int16_t kFirstStoryParagraph = 2;
inline constexpr int16_t kRestartPointsParagraph = 3;
inline constexpr int16_t kObjectiveParagraph = 4;
inline constexpr int16_t kCreditsParagraph = 5;
inline constexpr int16_t kInformationParagraph = 6;
inline constexpr int16_t kHintsParagraph = 7;

enum VariableKind : uint8_t { NamedStates = 0, Counter = 1, PictureStates = 2 };

struct WordChunk {
  const uint16_t* offsets;  // one per word position
  int32_t wordCount;
  const char* pool;  // distinct words, each NUL-terminated
  int32_t poolSize;
};

struct ParagraphEntry {
  int16_t chunk;  // -1: no text
  int32_t firstWord;
  int32_t endWord;
};

struct PictureEntry {
  uint16_t resourceId;
  int16_t width;
  int16_t height;
};

// The constant definition of a state variable; the live flag/state bytes are the reader's.
struct VariableDefinition {
  const char* name;
  uint8_t kind;
  uint8_t flag;  // initial bytes
  uint8_t state;
  int16_t count;
  int16_t minimum;
  int16_t detailParagraph;        // ParagraphReference
  const char* const* stateNames;  // NamedStates: count entries (may be null when count is 0)
  const int16_t* statePictures;   // PictureStates: count picture numbers
};

struct RestartPointDefinition {
  const char* name;
  uint8_t enabled;
  int16_t paragraph;  // ParagraphReference
};

struct BookInfo {
  const char* title;
  const char* rightsNotice;
  int32_t reserved;
  const char* language;
  const char* author;
  int16_t logoPicture;
  const char* closingLine;
  int16_t titlePicture;
  const char* webAddress;
  const char* contactAddress;
  const char* supportAddress;
};

struct Book {
  std::span<const ParagraphEntry> paragraphs;  // row n - 1 describes paragraph n
  std::span<const WordChunk> chunks;
  std::span<const PictureEntry> pictures;
  std::span<const char* const> sounds;  // WAVE resource names
  std::span<const VariableDefinition> variables;
  std::span<const RestartPointDefinition> restartPoints;
  BookInfo info;
};

inline bool ValidPicture(const Book& book, int p) {
  return p >= 0 && p < static_cast<int>(book.pictures.size()) && p < kMaxPictures;
}

// The book linked into the shipped programs (generated from data/quenmoor).
const Book& QuenmoorBook();

}  // namespace qm
