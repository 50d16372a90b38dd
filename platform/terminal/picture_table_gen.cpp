// picture_table_gen BOOKDIR OUT.cpp: writes the terminal reader's table of picture
// descriptions (platform/terminal/picture_table.h) from the book sources' pictures.txt.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/bookc/book_source.h"
#include "tools/bookc/emit_cpp.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A failed run leaves no half-written table for the build to compile.
bool WriteThroughTemporary(const std::string& path, const std::string& content) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!(file << content) || !file.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: picture_table_gen BOOKDIR OUT.cpp\n");
    return kExitUsage;
  }
  bookc::BookSource book;
  std::vector<bookc::Diagnostic> diagnostics;
  if (!bookc::LoadBookSource(argv[1], &book, &diagnostics)) {
    for (const bookc::Diagnostic& d : diagnostics) {
      if (d.severity == bookc::Severity::Error) std::fprintf(stderr, "%s\n", d.Format().c_str());
    }
    return kExitFailure;
  }
  std::string out =
      "// Generated from the book's pictures.txt by picture_table_gen: do not edit.\n"
      "#include \"platform/terminal/picture_table.h\"\n\n"
      "namespace qm::terminal {\n\nnamespace {\n\n"
      "constexpr PictureDescription kDescriptions[] = {\n";
  for (const bookc::PictureSource& p : book.pictures) {
    out += "    {" + std::to_string(p.resourceId) + ", " + bookc::CppStringLiteral(p.description) +
           "},\n";
  }
  // An empty table still needs an element.
  if (book.pictures.empty()) out += "    {0, \"\"},\n";
  out +=
      "};\n\n}  // namespace\n\n"
      "std::span<const PictureDescription> BookPictureDescriptions() { return kDescriptions; }\n\n"
      "}  // namespace qm::terminal\n";
  if (!WriteThroughTemporary(argv[2], out)) {
    std::fprintf(stderr, "picture_table_gen: cannot write %s\n", argv[2]);
    return kExitFailure;
  }
  return 0;
}
