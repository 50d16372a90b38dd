// fuzz_seeds OUTDIR SOURCE_DIR: writes the seed corpora of the fuzz targets into
// OUTDIR/<target>/ from the real book and the test fixtures of the checkout at SOURCE_DIR.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/bookc/book_source.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAnswer = "open";
constexpr size_t kTextSeedSize = 512;  // code-page seeds: pieces of the book's text files
constexpr const char* kBookFiles[] = {"book.txt", "variables.txt", "restarts.txt", "pictures.txt",
                                      "sounds.txt"};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Corpus {
 public:
  Corpus(const fs::path& dir) : dir_(dir) { fs::create_directories(dir); }
  void Add(const std::string& bytes) {
    std::ofstream(dir_ / ("seed-" + std::to_string(count_++)), std::ios::binary) << bytes;
  }
  int count() const { return count_; }

 private:
  fs::path dir_;
  int count_ = 0;
};

// Markup NUL answer NUL variable bytes, the layout of page_script_fuzz.
void AddPages(const bookc::BookSource& book, Corpus* corpus) {
  std::string variables;
  for (const bookc::VariableSource& v : book.variables) {
    variables.push_back(static_cast<char>(v.flag));
    variables.push_back(static_cast<char>(v.state));
  }
  for (const bookc::ParagraphSource& p : book.paragraphs) {
    if (p.HasText()) corpus->Add(p.text + '\0' + kAnswer + '\0' + variables);
  }
}

// The book's files joined by NUL, the layout of book_source_fuzz; the text files as one.
std::string PackedBook(const fs::path& dir) {
  std::string packed;
  for (const char* name : kBookFiles) packed += ReadAll(dir / name) + '\0';
  std::vector<fs::path> texts;
  for (const auto& entry : fs::directory_iterator(dir / "text")) texts.push_back(entry.path());
  std::sort(texts.begin(), texts.end());
  for (const fs::path& text : texts) packed += ReadAll(text);
  return packed;
}

void AddTextPieces(const fs::path& file, Corpus* corpus) {
  const std::string text = ReadAll(file);
  for (size_t at = 0; at < text.size(); at += kTextSeedSize) {
    corpus->Add(text.substr(at, kTextSeedSize));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTDIR SOURCE_DIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path source = argv[2];
  const fs::path realBook = source / "data/quenmoor";
  const std::vector<fs::path> fixtureBooks = {
      source / "tests/tools/books/clean", source / "tests/tools/books/crossroads",
      source / "tests/shell/books/story", source / "tests/fixtures/engine"};

  Corpus pages(out / "page_script_fuzz");
  Corpus progress(out / "progress_fuzz");
  Corpus books(out / "book_source_fuzz");
  Corpus codepage(out / "codepage_fuzz");

  std::vector<bookc::Diagnostic> diagnostics;
  for (const fs::path& dir : {realBook, fixtureBooks[0], fixtureBooks[1], fixtureBooks[2]}) {
    bookc::BookSource book;
    bookc::LoadBookSource(dir.string(), &book, &diagnostics);
    AddPages(book, &pages);
    for (const bookc::ParagraphSource& p : book.paragraphs) {
      if (p.HasText()) codepage.Add(p.text);  // Windows-1252
    }
  }
  for (const fs::path& dir : fixtureBooks) books.Add(PackedBook(dir));
  books.Add(PackedBook(realBook));
  for (const auto& entry : fs::directory_iterator(realBook / "text")) {
    AddTextPieces(entry.path(), &codepage);  // UTF-8
  }

  // A first byte with bit 0 set: the file exists, and these are its bytes.
  progress.Add("");
  progress.Add(std::string("\x01", 1));
  progress.Add(std::string("\x01\x14\x00", 3));
  for (const auto& entry : fs::directory_iterator(source / "tests/fixtures/progress")) {
    if (entry.path().extension() == ".dat") progress.Add("\x01" + ReadAll(entry.path()));
  }
  std::printf("seeds: %d page scripts, %d progress files, %d books, %d texts\n", pages.count(),
              progress.count(), books.count(), codepage.count());
  return 0;
}
