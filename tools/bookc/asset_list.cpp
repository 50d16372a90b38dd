/*
 * Writes a book's picture and sound tables as CMake calls. WriteAssetList loads the book, lets
 * FormatAssetList build the whole script in memory and then writes it out. Free text goes through
 * CMakeString on the way, while numbers are written bare.
 */
#include "tools/bookc/asset_list.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "tools/bookc/cp1252.h"

namespace bookc {

namespace {

// A CMake quoted argument. A semicolon is escaped so that it does not split a list.
std::string CMakeString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // The dollar sign is escaped too, or CMake could expand it as a variable reference: a;b$c is
    // written as a\;b\$c.
    if (c == '"' || c == '\\' || c == '$' || c == ';') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string FormatAssetList(const BookSource& book) {
  std::string out = "# The asset lists of the book " + CMakeString(book.directory) +
                    ", written by bookc from its picture and sound tables.\n";
  for (const PictureSource& p : book.pictures) {
    out += "qm_book_picture(" + std::to_string(p.number) + " " + std::to_string(p.resourceId) +
           " " + std::to_string(p.width) + " " + std::to_string(p.height) + " " +
           CMakeString(p.svgFile) + ")\n";
  }
  for (const SoundSource& s : book.sounds) {
    out += "qm_book_sound(" + std::to_string(s.number) + " " +
           CMakeString(Windows1252ToUtf8(s.name)) + " " + CMakeString(s.recipe) + ")\n";
  }
  return out;
}

bool WriteAssetList(const std::string& directory, const std::string& path) {
  BookSource book;
  std::vector<Diagnostic> diagnostics;
  LoadBookSource(directory, &book, &diagnostics);
  // One filled table is enough to go on, and so are two empty ones if loading reported no error.
  if (book.pictures.empty() && book.sounds.empty() && HasErrors(diagnostics)) {
    for (const Diagnostic& d : diagnostics) std::fprintf(stderr, "%s\n", d.Format().c_str());
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << FormatAssetList(book);
  // A stream that failed to open also fails here, so this one test covers opening and writing.
  if (!out.flush()) {
    std::fprintf(stderr, "%s: error: cannot write the file\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace bookc
