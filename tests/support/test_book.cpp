/*
 * Builds a small Book in memory, so engine tests need no book files or compiler. The constructor
 * fills in default variables, the chainable setters change texts, absences, counts and variables,
 * and book() turns all this into the tables that the reader uses. Those tables hold pointers into
 * the TestBook's own strings and vectors, so it must outlive any reader made from its book.
 * Setters have to come before the first book() call, which fixes the contents.
 */
#include "tests/support/test_book.h"

namespace qm::test {

namespace {
const char* const kSoundNames[] = {"SOUND0",  "SOUND1",  "SOUND2",  "SOUND3",  "SOUND4",  "SOUND5",
                                   "SOUND6",  "SOUND7",  "SOUND8",  "SOUND9",  "SOUND10", "SOUND11",
                                   "SOUND12", "SOUND13", "SOUND14", "SOUND15", "SOUND16", "SOUND17",
                                   "SOUND18", "SOUND19", "SOUND20", "SOUND21", "SOUND22"};
const char* const kRestartNames[] = {
    "Restart 0", "Restart 1", "Restart 2", "Restart 3",  "Restart 4",  "Restart 5",  "Restart 6",
    "Restart 7", "Restart 8", "Restart 9", "Restart 10", "Restart 11", "Restart 12", "Restart 13"};
constexpr int kVariables = 60;
constexpr int kPictures = 20;
}  // namespace

TestBook::TestBook() {
  // Plain defaults with six named states each; the assignments below replace a few of them with
  // the kinds and counts that tests need.
  for (int i = 0; i < kVariables; ++i) {
    VariableSpec setup;
    setup.name = "Var" + std::to_string(i);
    setup.count = 6;
    for (int s = 0; s < 6; ++s) setup.names.push_back("s" + std::to_string(s));
    variables_[i] = setup;
  }
  variables_[0] = VariableSpec{"Character", NamedStates, 3, 0, {"Ranger", "Scholar", "Tinker"}, {}};
  variables_[5] = VariableSpec{"Var5", NamedStates, 3, 0, {"s0", "s1", "s2"}, {}};
  // The count matches the nine picture numbers listed.
  variables_[11] = VariableSpec{"Weather", PictureStates, 9, 0, {}, {2, 3, 4, 5, 6, 7, 8, 9, 10}};
  variables_[37] = VariableSpec{"Coins", Counter, 21, 0, {}, {}};
  variables_[40] = VariableSpec{"Fact40", NamedStates, 0, 0, {}, {}};
  variables_[41] = VariableSpec{"Fact41", NamedStates, 0, 0, {}, {}};
}

TestBook& TestBook::Paragraph(int number, std::string text) {
  texts_[number] = std::move(text);
  return *this;
}

// Only marks the paragraph; a text given for it is still stored. Naming a number twice does no
// harm.
TestBook& TestBook::Absent(int number) {
  absent_.push_back(number);
  return *this;
}

TestBook& TestBook::Paragraphs(int count) {
  paragraphCount_ = count;
  return *this;
}

TestBook& TestBook::Variable(int number, VariableSpec setup) {
  variables_[number] = std::move(setup);
  return *this;
}

const Book& TestBook::book() {
  // Later calls return the same book, so tables are not appended twice and changes made after the
  // first call have no effect.
  if (built_) return book_;
  built_ = true;
  // One chunk; every word stored once per position (tests need no dictionary).
  std::vector<std::pair<int32_t, int32_t>> ranges;
  // Paragraphs are numbered from 1. Each one gets a half-open range of word positions, and one
  // without text gets an empty range. Texts numbered above the paragraph count are not included.
  for (int n = 1; n <= paragraphCount_; ++n) {
    const auto first = static_cast<int32_t>(offsets_.size());
    auto found = texts_.find(n);
    if (found != texts_.end() && !found->second.empty()) {
      const std::string& text = found->second;
      size_t start = 0;
      for (;;) {
        // Splits at single spaces, so two spaces in a row give an empty word between them: "a  b"
        // becomes "a", "" and "b" at pool offsets 0, 2 and 3. Joining the words with one space
        // restores the text.
        size_t space = text.find(' ', start);
        std::string word =
            text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        // Taken before the word is appended, so it marks the word's start. Offsets are 16 bits
        // wide, so word starts must stay below 65536.
        offsets_.push_back(static_cast<uint16_t>(pool_.size()));
        pool_ += word;
        pool_.push_back('\0');
        if (space == std::string::npos) break;
        start = space + 1;
      }
    }
    ranges.emplace_back(first, static_cast<int32_t>(offsets_.size()));
  }
  // Comes after the loop because growing the offsets or the pool can move their storage and leave
  // these pointers dangling.
  chunks_.push_back(WordChunk{offsets_.data(), static_cast<int32_t>(offsets_.size()), pool_.data(),
                              static_cast<int32_t>(pool_.size())});
  for (int n = 1; n <= paragraphCount_; ++n) {
    bool isAbsent = false;
    for (int a : absent_) isAbsent = isAbsent || a == n;
    const auto& range = ranges[static_cast<size_t>(n - 1)];
    // An absent paragraph is marked by -1 in its first field but keeps its word range.
    paragraphs_.push_back(
        ParagraphEntry{static_cast<int16_t>(isAbsent ? -1 : 0), range.first, range.second});
  }
  for (int i = 0; i < kPictures; ++i) {
    pictures_.push_back(
        PictureEntry{static_cast<uint16_t>(i == 0 ? 1100 : kTestPictureBase + i), 64, 48});
  }
  for (const char* name : kSoundNames) sounds_.push_back(name);
  nameArrays_.resize(variables_.size());
  pictureArrays_.resize(variables_.size());
  size_t slot = 0;
  for (auto& [number, setup] : variables_) {
    // The list is filled completely before its data pointer is taken below; adding a name
    // afterwards could move it.
    for (const std::string& name : setup.names) nameArrays_[slot].push_back(name.c_str());
    pictureArrays_[slot] = setup.pictures;
    definitions_.push_back(
        VariableDefinition{setup.name.c_str(), setup.kind, 0, 0, setup.count, setup.minimum,
                           static_cast<int16_t>(number + 10),
                           nameArrays_[slot].empty() ? nullptr : nameArrays_[slot].data(),
                           pictureArrays_[slot].empty() ? nullptr : pictureArrays_[slot].data()});
    ++slot;
  }
  // One entry for each name in kRestartNames, with numbers running from 9 to 22.
  for (int k = 0; k < 14; ++k) {
    restarts_.push_back(RestartPointDefinition{kRestartNames[k], 0, static_cast<int16_t>(9 + k)});
  }
  book_.paragraphs = paragraphs_;
  book_.chunks = chunks_;
  book_.pictures = pictures_;
  book_.sounds = sounds_;
  book_.variables = definitions_;
  book_.restartPoints = restarts_;
  book_.info = BookInfo{"Test Book",
                        "(c) Test",
                        0,
                        "English",
                        "A. Author",
                        0,
                        " ",
                        1,
                        "www.example.org",
                        "contact@example.org",
                        "support@example.org"};
  return book_;
}

}  // namespace qm::test
