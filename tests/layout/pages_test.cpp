// Whole pages of a small book painted by `bookc layout` (the reader core on the headless
// platform), compared call by call with reviewed dumps kept in tests/layout/expected/.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

#ifdef QM_BOOKC

struct PageCase {
  const char* expected;  // file in tests/layout/expected
  const char* options;   // after BOOKDIR
};

// 2: wrapping across a bold word, centred picture, tabs, a row of text and picture buttons.
// 3: a centred line and an edit box on the line of its text, which takes the focus.
// 4: right alignment, inline pictures raising the line, a picture moved to the next line,
//    a word wider than the whole line.
// 5: a page taller than the window: buttons below the page area hidden; scrolled, the
//    heading is not inverted and the buttons are moved in place and shown.
const PageCase kPages[] = {
    {"page2.jsonl", "--paragraph 2"},
    {"page3.jsonl", "--paragraph 3"},
    {"page4.jsonl", "--paragraph 4"},
    {"page5.jsonl", "--paragraph 5 --client 512 300"},
    {"page5-scrolled.jsonl", "--paragraph 5 --client 512 300 --scroll 200"},
};

std::vector<std::string> Lines(std::istream& in) {
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> RunLayout(const std::string& options) {
  const std::string command = std::string("\"") + QM_BOOKC + "\" layout \"" + QM_TEST_DIR +
                              "/layout/books/pages\" " + options;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::istringstream in(out);
  return Lines(in);
}

TEST(LayoutPages, PaintsMatchTheReviewedDumps) {
  for (const PageCase& page : kPages) {
    SCOPED_TRACE(page.expected);
    std::ifstream file(std::string(QM_TEST_DIR) + "/layout/expected/" + page.expected);
    ASSERT_TRUE(file) << "missing expected dump";
    const std::vector<std::string> expected = Lines(file);
    const std::vector<std::string> actual = RunLayout(page.options);
    // Line by line, so a difference names the first call that changed.
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
      ASSERT_EQ(actual[i], expected[i]) << "line " << i + 1;
    }
    EXPECT_EQ(actual.size(), expected.size());
  }
}

#endif

}  // namespace
