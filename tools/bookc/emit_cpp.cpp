#include "tools/bookc/emit_cpp.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <sstream>

namespace bookc {
namespace {

constexpr int kNumbersPerLine = 24;
constexpr unsigned kFirstHighByte = 0x80;
constexpr int kOctalDigits = 3;
constexpr unsigned kDelete = 0x7F;

// A null text of the tables stays null.
std::string Literal(const char* text) {
  return text == nullptr ? "nullptr" : CppStringLiteral(text);
}

// One element of a char brace list; bytes above 127 go through a cast so that the list is
// valid whether char is signed or not.
std::string CharElement(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < kFirstHighByte) return std::to_string(byte);
  return "char(" + std::to_string(byte) + ")";
}

template <typename Range, typename Format>
void BraceList(std::ostream& out, const Range& items, Format format) {
  out << "{";
  int column = 0;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out << ",";
    if (column % kNumbersPerLine == 0)
      out << "\n    ";
    else
      out << " ";
    out << format(item);
    first = false;
    ++column;
  }
  out << "}";
}

std::string SpanOf(const std::string& type, const std::string& array, bool empty) {
  if (empty) return "std::span<const " + type + ">()";
  return "std::span<const " + type + ">(" + array + ")";
}

void EmitChunks(std::ostream& out, const qm::Book& book) {
  for (size_t c = 0; c < book.chunks.size(); ++c) {
    const qm::WordChunk& chunk = book.chunks[c];
    out << "constexpr char kPool" << c << "[] = ";
    if (chunk.poolSize == 0) {
      out << "{0}";
    } else {
      BraceList(out, std::span<const char>(chunk.pool, chunk.poolSize), CharElement);
    }
    out << ";\n";
    if (chunk.wordCount > 0) {
      out << "constexpr uint16_t kOffsets" << c << "[] = ";
      BraceList(out, std::span<const uint16_t>(chunk.offsets, chunk.wordCount),
                [](uint16_t v) { return std::to_string(v); });
      out << ";\n";
    }
  }
  if (book.chunks.empty()) return;
  out << "constexpr WordChunk kChunks[] = {\n";
  for (size_t c = 0; c < book.chunks.size(); ++c) {
    const qm::WordChunk& chunk = book.chunks[c];
    out << "    {" << (chunk.wordCount > 0 ? "kOffsets" + std::to_string(c) : "nullptr") << ", "
        << chunk.wordCount << ", kPool" << c << ", " << chunk.poolSize << "},\n";
  }
  out << "};\n";
}

void EmitParagraphsAndPictures(std::ostream& out, const qm::Book& book) {
  if (!book.paragraphs.empty()) {
    out << "constexpr ParagraphEntry kParagraphs[] = ";
    BraceList(out, book.paragraphs, [](const qm::ParagraphEntry& e) {
      return "{" + std::to_string(e.chunk) + ", " + std::to_string(e.firstWord) + ", " +
             std::to_string(e.endWord) + "}";
    });
    out << ";\n";
  }
  if (!book.pictures.empty()) {
    out << "constexpr PictureEntry kPictures[] = ";
    BraceList(out, book.pictures, [](const qm::PictureEntry& e) {
      return "{" + std::to_string(e.resourceId) + ", " + std::to_string(e.width) + ", " +
             std::to_string(e.height) + "}";
    });
    out << ";\n";
  }
  if (!book.sounds.empty()) {
    out << "constexpr const char* kSounds[] = ";
    BraceList(out, book.sounds, [](const char* name) { return Literal(name); });
    out << ";\n";
  }
}

void EmitVariables(std::ostream& out, const qm::Book& book) {
  for (size_t i = 0; i < book.variables.size(); ++i) {
    const qm::VariableDefinition& v = book.variables[i];
    if (v.stateNames != nullptr && v.count > 0) {
      out << "constexpr const char* kStateNames" << i << "[] = ";
      BraceList(out, std::span<const char* const>(v.stateNames, v.count), Literal);
      out << ";\n";
    }
    if (v.statePictures != nullptr && v.count > 0) {
      out << "constexpr int16_t kStatePictures" << i << "[] = ";
      BraceList(out, std::span<const int16_t>(v.statePictures, v.count),
                [](int16_t p) { return std::to_string(p); });
      out << ";\n";
    }
  }
  if (book.variables.empty()) return;
  out << "constexpr VariableDefinition kVariables[] = {\n";
  for (size_t i = 0; i < book.variables.size(); ++i) {
    const qm::VariableDefinition& v = book.variables[i];
    const bool names = v.stateNames != nullptr && v.count > 0;
    const bool pictures = v.statePictures != nullptr && v.count > 0;
    out << "    {" << Literal(v.name) << ", " << int{v.kind} << ", " << int{v.flag} << ", "
        << int{v.state} << ", " << v.count << ", " << v.minimum << ", " << v.detailParagraph << ", "
        << (names ? "kStateNames" + std::to_string(i) : "nullptr") << ", "
        << (pictures ? "kStatePictures" + std::to_string(i) : "nullptr") << "},\n";
  }
  out << "};\n";
}

void EmitRestartPoints(std::ostream& out, const qm::Book& book) {
  if (book.restartPoints.empty()) return;
  out << "constexpr RestartPointDefinition kRestartPoints[] = {\n";
  for (const qm::RestartPointDefinition& r : book.restartPoints) {
    out << "    {" << Literal(r.name) << ", " << int{r.enabled} << ", " << r.paragraph << "},\n";
  }
  out << "};\n";
}

void EmitBook(std::ostream& out, const qm::Book& book) {
  const qm::BookInfo& i = book.info;
  out << "constexpr Book kBook = {\n"
      << "    " << SpanOf("ParagraphEntry", "kParagraphs", book.paragraphs.empty()) << ",\n"
      << "    " << SpanOf("WordChunk", "kChunks", book.chunks.empty()) << ",\n"
      << "    " << SpanOf("PictureEntry", "kPictures", book.pictures.empty()) << ",\n"
      << "    " << SpanOf("char* const", "kSounds", book.sounds.empty()) << ",\n"
      << "    " << SpanOf("VariableDefinition", "kVariables", book.variables.empty()) << ",\n"
      << "    " << SpanOf("RestartPointDefinition", "kRestartPoints", book.restartPoints.empty())
      << ",\n"
      << "    {" << Literal(i.title) << ",\n"
      << "     " << Literal(i.rightsNotice) << ",\n"
      << "     " << i.reserved << ",\n"
      << "     " << Literal(i.language) << ",\n"
      << "     " << Literal(i.author) << ",\n"
      << "     " << i.logoPicture << ",\n"
      << "     " << Literal(i.closingLine) << ",\n"
      << "     " << i.titlePicture << ",\n"
      << "     " << Literal(i.webAddress) << ",\n"
      << "     " << Literal(i.contactAddress) << ",\n"
      << "     " << Literal(i.supportAddress) << "}};\n";
}

}  // namespace

std::string CppStringLiteral(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\' || byte == '?') {
      out += '\\';
      out += c;
    } else if (byte >= ' ' && byte < kDelete) {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%0*o", kOctalDigits, byte);
      out += escape;
    }
  }
  return out + "\"";
}

bool IsIdentifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

std::string EmitCpp(const qm::Book& book, const EmitOptions& options) {
  std::ostringstream out;
  out << "// Generated by bookc from " << options.sourceName << ". Do not edit.\n"
      << "#include <cstdint>\n#include <span>\n\n#include \"book/book.h\"\n\n"
      << "namespace qm {\n\nconst Book& " << options.functionName << "();\n\n"
      << "namespace {\n\n";
  EmitChunks(out, book);
  EmitParagraphsAndPictures(out, book);
  EmitVariables(out, book);
  EmitRestartPoints(out, book);
  EmitBook(out, book);
  out << "\n}  // namespace\n\nconst Book& " << options.functionName
      << "() { return kBook; }\n\n}  // namespace qm\n";
  return out.str();
}

}  // namespace bookc
