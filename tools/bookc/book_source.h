// bookc's model of a book directory (see data/README.md for the source format): the book
// information, the paragraphs with their Windows-1252 text and source lines, and the tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "book/book.h"
#include "tools/bookc/diagnostic.h"

namespace bookc {

// A variable without an explicit detail page has it on paragraph number + this.
inline constexpr int kDetailParagraphOffset = 11;

struct SourceLine {
  std::string file;
  int line = 0;
};

struct ParagraphSource {
  enum class State { Empty, Defined, Absent };

  int number = 0;
  State state = State::Empty;
  std::string text;  // Windows-1252, source lines trimmed and joined with single spaces
  SourceLine at;     // the "@ N" line (for empty and absent paragraphs: book.txt)
  bool ending = false;
  std::string endingLabel;  // UTF-8, as written
  // Where each source line's text starts in `text`, in increasing order.
  struct LineStart {
    size_t offset;
    int line;
  };
  std::vector<LineStart> lines;

  bool HasText() const { return state == State::Defined && !text.empty(); }
  int Reference() const { return number - 1; }
  // The source line holding text[offset] (the "@" line when the text is empty).
  int LineAt(size_t offset) const;
};

// A keyed value of book.txt with the line it came from (line 0: not given).
struct InfoText {
  std::string value;  // Windows-1252
  int line = 0;
};
struct InfoNumber {
  long value = 0;
  int line = 0;
};

struct BookInfoSource {
  InfoText title, rightsNotice, language, author, closingLine, webAddress, contactAddress,
      supportAddress;
  InfoNumber reserved, logoPicture, titlePicture, paragraphs;
  std::vector<int> absent;
  int absentLine = 0;
};

struct VariableSource {
  int number = 0;
  std::string name;  // Windows-1252
  qm::VariableKind kind = qm::NamedStates;
  long count = 0;
  long minimum = 0;
  std::vector<std::string> stateNames;  // NamedStates, Windows-1252
  std::vector<long> statePictures;      // PictureStates
  long detailParagraph = 0;             // paragraph number (the table stores number - 1)
  long flag = 0;
  long state = 0;
  SourceLine at;

  // Number of entries in the values field, whatever the kind.
  size_t ValueCount() const {
    return kind == qm::PictureStates ? statePictures.size() : stateNames.size();
  }
};

struct RestartSource {
  int number = 0;
  std::string name;    // Windows-1252
  long paragraph = 0;  // paragraph number (the table stores number - 1)
  SourceLine at;
};

struct PictureSource {
  int number = 0;
  long resourceId = 0;
  long width = 0;
  long height = 0;
  std::string svgFile;      // relative to pictures/, may be empty
  std::string description;  // UTF-8, as written
  SourceLine at;
};

struct SoundSource {
  int number = 0;
  std::string name;    // WAVE resource name
  std::string recipe;  // synthesis arguments, as written
  SourceLine at;
};

struct BookSource {
  std::string directory;  // as given to LoadBookSource
  std::string infoFile;   // directory + "/book.txt"
  BookInfoSource info;
  std::vector<ParagraphSource> paragraphs;  // index n - 1 is paragraph n
  std::vector<VariableSource> variables;
  std::vector<RestartSource> restarts;
  std::vector<PictureSource> pictures;
  std::vector<SoundSource> sounds;

  int ParagraphCount() const { return static_cast<int>(paragraphs.size()); }
  // Paragraph number n, or null when n is outside 1..ParagraphCount().
  const ParagraphSource* Paragraph(long number) const;
};

// Reads a book directory. Problems are appended to *diagnostics (unreadable files, syntax,
// unconvertible text); the model holds whatever could be read. Returns false on errors.
bool LoadBookSource(const std::string& directory, BookSource* book,
                    std::vector<Diagnostic>* diagnostics);

// Parses a whole decimal integer (optional sign, surrounding blanks allowed).
bool ParseInteger(const std::string& text, long* value);

}  // namespace bookc
