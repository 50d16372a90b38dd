/*
 * Reads the directory of a book's source files into one BookSource and reports problems with file
 * and line. The information file comes first, because its paragraph count sizes the table that the
 * text files then fill. The four tables of variables, restarts, pictures and sounds share one row
 * reader and differ only in the handler that stores a row. Most problems are recorded and reading
 * goes on, so that one load can report many of them. Text for the book itself is converted from
 * UTF-8 to Windows-1252 on the way in.
 */
#include "tools/bookc/book_source.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "tools/bookc/cp1252.h"

namespace bookc {
namespace {

namespace fs = std::filesystem;

constexpr char kFieldSeparator = '|';
constexpr char kNameSeparator = ';';
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kCommentMark = "##";
constexpr std::string_view kEndingMark = "ending";

// Removes blanks, tabs and carriage returns at both ends, but leaves those inside the text.
std::string Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// Expects text that is already trimmed; an indented comment would not be recognised otherwise.
bool IsSkippable(const std::string& trimmed) {
  return trimmed.empty() || trimmed.rfind(kCommentMark, 0) == 0;
}

// Returns false only if the file cannot be opened. Lines keep their position, blank ones included,
// so that index + 1 is the line number used in messages.
bool ReadLines(const fs::path& path, std::vector<std::string>* lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string content = buffer.str();
  // A byte order mark would otherwise become part of the first key, row number or '@' line.
  if (content.rfind(kUtf8Bom, 0) == 0) content.erase(0, kUtf8Bom.size());
  lines->clear();
  size_t start = 0;
  // The comparison is <= so that text after the last newline, even an empty piece, forms a line.
  // "a\n" gives "a" and "", and an empty file gives one empty line. The loop ends because start
  // becomes size + 1.
  while (start <= content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

// Splits at '|' into at most maxFields fields (the last one keeps any further '|'), trimmed.
std::vector<std::string> SplitFields(const std::string& line, size_t maxFields) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    // Once only one field is left to fill, the search stops and the rest goes into it whole. With
    // maxFields 3, "1|a|b|c" gives "1", "a" and "b|c".
    const size_t bar =
        fields.size() + 1 < maxFields ? line.find(kFieldSeparator, start) : std::string::npos;
    if (bar == std::string::npos) {
      fields.push_back(Trim(std::string_view(line).substr(start)));
      return fields;
    }
    fields.push_back(Trim(std::string_view(line).substr(start, bar - start)));
    start = bar + 1;
  }
}

std::string Unquote(const std::string& value) {
  // The length check keeps a single quote character from being taken for both the opening and the
  // closing one.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Shared state of one load: the sink and the file being read.
class Loader {
 public:
  Loader(BookSource* book, std::vector<Diagnostic>* diagnostics)
      : book_(book), sink_(diagnostics) {}

  void LoadInfo();
  void LoadParagraphs();
  void LoadVariables();
  void LoadRestarts();
  void LoadPictures();
  void LoadSounds();

 private:
  using RowHandler = std::function<void(const std::string& file, int line, int number,
                                        const std::vector<std::string>& fields)>;

  std::string PathOf(const std::string& name) const { return book_->directory + "/" + name; }
  bool Convert(const std::string& utf8, const std::string& file, int line, std::string* out);
  bool Number(const std::string& text, const std::string& what, const std::string& file, int line,
              long* value);
  void LoadTable(const std::string& name, size_t minFields, size_t maxFields,
                 const RowHandler& handler);
  void LoadTextFile(const fs::path& path, const std::string& file);
  ParagraphSource* StartParagraph(const std::string& header, const std::string& file, int line);
  void SetInfo(const std::string& key, const std::string& value, int line);

  BookSource* book_;
  DiagnosticSink sink_;
  // Where each paragraph number was first given, used to name the earlier place when the number
  // turns up again.
  std::map<int, SourceLine> definedAt_;
  ParagraphSource scratch_;  // swallows the text of a paragraph whose "@" line is wrong
};

// Reports the problem itself and returns false, so callers that can go on with a bad field may
// ignore the result.
bool Loader::Convert(const std::string& utf8, const std::string& file, int line, std::string* out) {
  std::string problem;
  if (Utf8ToWindows1252(utf8, out, &problem)) return true;
  sink_.Error(file, line, problem);
  return false;
}

// On failure the value is left as it was. Callers that ignore the result therefore keep the
// default already in the field.
bool Loader::Number(const std::string& text, const std::string& what, const std::string& file,
                    int line, long* value) {
  if (ParseInteger(text, value)) return true;
  sink_.Error(file, line, what + " '" + text + "' is not a number");
  return false;
}

void Loader::SetInfo(const std::string& key, const std::string& raw, int line) {
  const std::string& file = book_->infoFile;
  BookInfoSource& info = book_->info;
  // These maps tie each key to the place its value is stored, so a new text or number key needs
  // just an entry here and its field in the info structure.
  const std::map<std::string, InfoText*> texts = {{"title", &info.title},
                                                  {"rightsNotice", &info.rightsNotice},
                                                  {"language", &info.language},
                                                  {"author", &info.author},
                                                  {"closingLine", &info.closingLine},
                                                  {"webAddress", &info.webAddress},
                                                  {"contactAddress", &info.contactAddress},
                                                  {"supportAddress", &info.supportAddress}};
  const std::map<std::string, InfoNumber*> numbers = {{"reserved", &info.reserved},
                                                      {"logoPicture", &info.logoPicture},
                                                      {"titlePicture", &info.titlePicture},
                                                      {"paragraphs", &info.paragraphs}};
  const std::string value = Unquote(raw);
  if (auto it = texts.find(key); it != texts.end()) {
    it->second->line = line;
    Convert(value, file, line, &it->second->value);
  } else if (auto nt = numbers.find(key); nt != numbers.end()) {
    nt->second->line = line;
    Number(value, key, file, line, &nt->second->value);
  } else if (key == "absent") {
    info.absentLine = line;
    std::stringstream list(value);
    std::string item;
    while (std::getline(list, item, ',')) {
      long number = 0;
      // Empty items are passed over, so "3,,5" and a trailing comma are accepted.
      if (Trim(item).empty()) continue;
      if (Number(Trim(item), "absent paragraph", file, line, &number)) {
        // Numbers are only collected here, and several 'absent' lines add up. They are checked in
        // LoadInfo once the paragraph count is known, so the keys may come in any order.
        info.absent.push_back(static_cast<int>(number));
      }
    }
  } else {
    sink_.Warning(file, line, "unknown key '" + key + "' is ignored");
  }
}

void Loader::LoadInfo() {
  std::vector<std::string> lines;
  if (!ReadLines(book_->infoFile, &lines)) {
    sink_.Error(book_->infoFile, 0, "cannot read the book information file");
    return;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    const std::string text = Trim(lines[i]);
    if (IsSkippable(text)) continue;
    // Splits at the first colon only, so a value may contain colons of its own.
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
      sink_.Error(book_->infoFile, line, "expected 'key: value'");
      continue;
    }
    SetInfo(Trim(text.substr(0, colon)), Trim(text.substr(colon + 1)), line);
  }
  BookInfoSource& info = book_->info;
  // Each return from here on leaves the paragraph table empty, which makes LoadParagraphs skip the
  // text files. The other tables are still read.
  if (info.paragraphs.line == 0) {
    sink_.Error(book_->infoFile, 0, "the paragraph count 'paragraphs' is missing");
    return;
  }
  if (info.paragraphs.value < 1 || info.paragraphs.value > qm::kMaxParagraphs) {
    sink_.Error(book_->infoFile, info.paragraphs.line,
                "paragraph count " + std::to_string(info.paragraphs.value) + " is outside 1.." +
                    std::to_string(qm::kMaxParagraphs));
    return;
  }
  // The table gets its final size here. StartParagraph hands out pointers into it, so it must not
  // be resized while text is being read.
  book_->paragraphs.resize(info.paragraphs.value);
  for (size_t i = 0; i < book_->paragraphs.size(); ++i) {
    ParagraphSource& p = book_->paragraphs[i];
    p.number = static_cast<int>(i) + 1;
    // A provisional place for paragraphs without text, so that messages about them can point at
    // the line with the count. StartParagraph replaces it when the paragraph is defined.
    p.at = {book_->infoFile, info.paragraphs.line};
  }
  for (int number : info.absent) {
    // This check protects the index below, since paragraph N is stored at N - 1.
    if (number < 1 || number > book_->ParagraphCount()) {
      sink_.Error(book_->infoFile, info.absentLine,
                  "absent paragraph " + std::to_string(number) + " is outside the book");
      continue;
    }
    ParagraphSource& p = book_->paragraphs[number - 1];
    p.state = ParagraphSource::State::Absent;
    p.at = {book_->infoFile, info.absentLine};
  }
}

// Handles a trimmed line that starts with '@' and returns the paragraph that the following text
// belongs to. The result is not null: after an error it is scratch_, so the text below a bad
// header is still read and checked but does not reach the book. For "@ 12 ending The Left Door"
// the number is 12, the ending flag is set and the label is "The Left Door".
ParagraphSource* Loader::StartParagraph(const std::string& header, const std::string& file,
                                        int line) {
  // Drops whatever an earlier bad header had gathered.
  scratch_ = ParagraphSource();
  std::string rest = Trim(std::string_view(header).substr(1));
  size_t digits = 0;
  while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
    ++digits;
  }
  if (digits == 0) {
    sink_.Error(file, line, "expected a paragraph number after '@'");
    return &scratch_;
  }
  // No overflow check is needed here: strtol gives the largest long for too many digits, and the
  // range check below refuses that.
  const long number = std::strtol(rest.substr(0, digits).c_str(), nullptr, 10);
  const std::string tail = Trim(std::string_view(rest).substr(digits));
  bool ending = false;
  std::string label;
  // The mark must be the whole tail or be followed by a space, so a word such as "endings" is not
  // taken for it.
  if (tail.rfind(kEndingMark, 0) == 0 &&
      (tail.size() == kEndingMark.size() || tail[kEndingMark.size()] == ' ')) {
    ending = true;
    label = Trim(std::string_view(tail).substr(kEndingMark.size()));
  } else if (!tail.empty()) {
    // Reported without returning: the number is still good, so the paragraph is defined and its
    // text is kept.
    sink_.Error(file, line, "unexpected '" + tail + "' after the paragraph number");
  }
  if (number < 1 || number > book_->ParagraphCount()) {
    sink_.Error(file, line,
                "paragraph " + std::to_string(number) + " is outside 1.." +
                    std::to_string(book_->ParagraphCount()) + " (book.txt 'paragraphs')");
    return &scratch_;
  }
  ParagraphSource& p = book_->paragraphs[number - 1];
  // The first definition wins. Later ones are reported with its place, and their text goes to
  // scratch_.
  if (auto it = definedAt_.find(number); it != definedAt_.end()) {
    sink_.Error(file, line,
                "paragraph " + std::to_string(number) + " is already defined at " +
                    it->second.file + ":" + std::to_string(it->second.line));
    return &scratch_;
  }
  // Noted before the check for absent paragraphs, so a second header for an absent paragraph is
  // reported as a repeated definition.
  definedAt_[number] = {file, line};
  if (p.state == ParagraphSource::State::Absent) {
    sink_.Error(file, line,
                "paragraph " + std::to_string(number) + " is listed as absent in book.txt");
    return &scratch_;
  }
  p.state = ParagraphSource::State::Defined;
  p.at = {file, line};
  p.ending = ending;
  p.endingLabel = label;
  return &p;
}

void Loader::LoadTextFile(const fs::path& path, const std::string& file) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines)) {
    sink_.Error(file, 0, "cannot read the file");
    return;
  }
  // Starts empty for each file, so text cannot run on from the last paragraph of the file before.
  ParagraphSource* current = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    const std::string text = Trim(lines[i]);
    if (IsSkippable(text)) continue;
    if (text[0] == '@') {
      current = StartParagraph(text, file, line);
      continue;
    }
    if (current == nullptr) {
      sink_.Error(file, line, "text before the first '@ N' line");
      // Makes the message above appear once per file and not for every line before the first
      // header.
      current = &scratch_;
    }
    std::string converted;
    // A line that cannot be converted is left out, and reading goes on with the next one.
    if (!Convert(text, file, line, &converted)) continue;
    // Source lines are joined with a single space, so line breaks and blank lines in the source
    // leave no trace in the page text.
    if (!current->text.empty()) current->text += ' ';
    current->lines.push_back({current->text.size(), line});
    current->text += converted;
  }
}

void Loader::LoadParagraphs() {
  // Without a usable paragraph count each header would be reported as out of range, which would
  // only bury the real error.
  if (book_->paragraphs.empty()) return;
  const fs::path dir = fs::path(book_->directory) / "text";
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    sink_.Warning(PathOf("text"), 0, "no text directory: every paragraph is empty");
    return;
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    // Looks only at files directly in the directory; subdirectories are not entered.
    if (entry.is_regular_file() && entry.path().extension() == ".txt") {
      names.push_back(entry.path().filename().string());
    }
  }
  // The order in which a directory is listed is not specified. Sorting makes the order of
  // messages, and which of two definitions counts as the first, the same on each machine.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) LoadTextFile(dir / name, PathOf("text/" + name));
}

// Reads one table of rows that are numbered from 0 and passes each usable row to the handler.
// Blank lines and comments do not count as rows.
void Loader::LoadTable(const std::string& name, size_t minFields, size_t maxFields,
                       const RowHandler& handler) {
  const std::string file = PathOf(name);
  std::vector<std::string> lines;
  if (!ReadLines(file, &lines)) {
    // An unreadable table is only a warning, so a book can do without variables, restart points,
    // pictures or sounds.
    sink_.Warning(file, 0, "cannot read the file: the table is empty");
    return;
  }
  int expected = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    if (IsSkippable(Trim(lines[i]))) continue;
    const std::vector<std::string> fields = SplitFields(lines[i], maxFields);
    if (fields.size() < minFields) {
      sink_.Error(file, line,
                  "expected at least " + std::to_string(minFields) + " fields separated by '|'");
      // The short row still uses up its number, so the rows after it are not reported as out of
      // order as well.
      ++expected;
      continue;
    }
    long number = 0;
    if (!Number(fields[0], "row number", file, line, &number)) continue;
    if (number != expected) {
      // The row is kept in spite of the error and gets the expected number. If rows 0 and 2 follow
      // each other, the second is reported and then stored as row 1.
      sink_.Error(file, line,
                  "row " + std::to_string(number) + " out of order: expected row " +
                      std::to_string(expected));
    }
    handler(file, line, expected, fields);
    ++expected;
  }
}

void Loader::LoadVariables() {
  constexpr size_t kMinFields = 6;
  constexpr size_t kMaxFields = 9;
  constexpr size_t kDetailField = 6;
  constexpr size_t kFlagField = 7;
  constexpr size_t kStateField = 8;
  LoadTable("variables.txt", kMinFields, kMaxFields,
            [&](const std::string& file, int line, int number, const std::vector<std::string>& f) {
              VariableSource v;
              v.number = number;
              v.at = {file, line};
              Convert(f[1], file, line, &v.name);
              if (f[2] == "names") {
                v.kind = qm::NamedStates;
              } else if (f[2] == "counter") {
                v.kind = qm::Counter;
              } else if (f[2] == "pictures") {
                v.kind = qm::PictureStates;
              } else {
                // The row is stored with the default kind, so the rows after it keep their places.
                sink_.Error(file, line,
                            "kind '" + f[2] + "' is not one of names, counter, pictures");
              }
              Number(f[3], "count", file, line, &v.count);
              Number(f[4], "minimum", file, line, &v.minimum);
              // The meaning of field 5 depends on the kind: picture numbers parted by blanks, or
              // names parted by ';', which may therefore contain blanks.
              if (v.kind == qm::PictureStates) {
                std::stringstream list(f[5]);
                std::string item;
                while (list >> item) {
                  long picture = 0;
                  if (Number(item, "picture", file, line, &picture)) {
                    v.statePictures.push_back(picture);
                  }
                }
              } else if (!f[5].empty()) {
                std::stringstream list(f[5]);
                std::string item;
                // Empty names between two separators are kept, because a name's place in the list
                // is what ties it to a state.
                while (std::getline(list, item, kNameSeparator)) {
                  std::string converted;
                  Convert(Trim(item), file, line, &converted);
                  v.stateNames.push_back(converted);
                }
                // getline gives no item after a final separator, so the last empty name is added
                // by hand. "a;b;" thus gives three names, "a", "b" and "".
                if (f[5].back() == kNameSeparator) v.stateNames.push_back("");
              }
              // The default is set first, so a missing, empty or unreadable field 6 leaves the
              // paragraph that goes with the row number.
              v.detailParagraph = number + kDetailParagraphOffset;
              // The size is tested first because the last three fields may be left out, in which
              // case f is shorter.
              if (f.size() > kDetailField && !f[kDetailField].empty()) {
                Number(f[kDetailField], "detail paragraph", file, line, &v.detailParagraph);
              }
              if (f.size() > kFlagField && !f[kFlagField].empty()) {
                Number(f[kFlagField], "flag", file, line, &v.flag);
              }
              if (f.size() > kStateField && !f[kStateField].empty()) {
                Number(f[kStateField], "state", file, line, &v.state);
              }
              book_->variables.push_back(std::move(v));
            });
}

void Loader::LoadRestarts() {
  constexpr size_t kFields = 3;
  // The least and the most number of fields are the same, so a surplus '|' stays in the last field
  // and is reported as a bad paragraph number.
  LoadTable("restarts.txt", kFields, kFields,
            [&](const std::string& file, int line, int number, const std::vector<std::string>& f) {
              RestartSource r;
              r.number = number;
              r.at = {file, line};
              Convert(f[1], file, line, &r.name);
              Number(f[2], "paragraph", file, line, &r.paragraph);
              book_->restarts.push_back(std::move(r));
            });
}

void Loader::LoadPictures() {
  constexpr size_t kMinFields = 4;
  constexpr size_t kMaxFields = 6;
  constexpr size_t kFileField = 4;
  constexpr size_t kDescriptionField = 5;
  LoadTable("pictures.txt", kMinFields, kMaxFields,
            [&](const std::string& file, int line, int number, const std::vector<std::string>& f) {
              PictureSource p;
              p.number = number;
              p.at = {file, line};
              Number(f[1], "resource id", file, line, &p.resourceId);
              Number(f[2], "width", file, line, &p.width);
              Number(f[3], "height", file, line, &p.height);
              // The file name and the description are stored as they stand in the source, without
              // the conversion to Windows-1252 that names go through. As the last field, the
              // description may contain '|'.
              if (f.size() > kFileField) p.svgFile = f[kFileField];
              if (f.size() > kDescriptionField) p.description = f[kDescriptionField];
              book_->pictures.push_back(std::move(p));
            });
}

void Loader::LoadSounds() {
  constexpr size_t kMinFields = 2;
  constexpr size_t kMaxFields = 3;
  LoadTable("sounds.txt", kMinFields, kMaxFields,
            [&](const std::string& file, int line, int number, const std::vector<std::string>& f) {
              SoundSource s;
              s.number = number;
              s.at = {file, line};
              Convert(f[1], file, line, &s.name);
              // The recipe is optional. It is stored unconverted and, as the last field, may
              // contain '|'.
              if (f.size() > 2) s.recipe = f[2];
              book_->sounds.push_back(std::move(s));
            });
}

}  // namespace

// Finds the source line of an offset in the joined text, falling back to the place of the
// paragraph if it has no text lines.
int ParagraphSource::LineAt(size_t offset) const {
  if (lines.empty()) return at.line;
  auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                             [](size_t value, const LineStart& s) { return value < s.offset; });
  if (it == lines.begin()) return lines.front().line;
  return std::prev(it)->line;
}

// Takes a number that counts from 1 and returns nullptr outside the book, so callers can pass on
// numbers they have not checked.
const ParagraphSource* BookSource::Paragraph(long number) const {
  if (number < 1 || number > ParagraphCount()) return nullptr;
  return &paragraphs[number - 1];
}

// Accepts a decimal number with an optional sign and blanks around it. The value is written only
// on success, which is what lets callers keep a default.
bool ParseInteger(const std::string& text, long* value) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return false;
  // strtol sets errno on overflow but does not clear it, so an old error would otherwise be taken
  // for a new one.
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(trimmed.c_str(), &end, 10);
  // The whole text must be used up, so "12x" is refused and not read as 12.
  if (errno != 0 || end != trimmed.c_str() + trimmed.size()) return false;
  *value = parsed;
  return true;
}

bool LoadBookSource(const std::string& directory, BookSource* book,
                    std::vector<Diagnostic>* diagnostics) {
  *book = BookSource();
  book->directory = directory;
  // Trailing slashes are removed so that paths in messages have a single one. The length check
  // leaves the root directory "/" as it is.
  while (book->directory.size() > 1 && book->directory.back() == '/') {
    book->directory.pop_back();
  }
  book->infoFile = book->directory + "/book.txt";
  // The caller's list may already hold messages. Only those added from here on decide the result,
  // so earlier errors do not make this load fail.
  const size_t before = diagnostics->size();
  Loader loader(book, diagnostics);
  // Has to run first: it sizes the paragraph table and marks the absent paragraphs, and
  // LoadParagraphs relies on both.
  loader.LoadInfo();
  loader.LoadParagraphs();
  loader.LoadVariables();
  loader.LoadRestarts();
  loader.LoadPictures();
  loader.LoadSounds();
  const std::vector<Diagnostic> added(diagnostics->begin() + static_cast<long>(before),
                                      diagnostics->end());
  return !HasErrors(added);
}

}  // namespace bookc
