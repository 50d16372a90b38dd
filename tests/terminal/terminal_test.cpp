// The terminal reader over fixture books: transcripts of whole runs, the progress file, a
// second reader, typed answers, the keys and the page view.
#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "platform/posix/progress_file.h"
#include "platform/terminal/terminal_reader.h"
#include "tools/bookc/book_source.h"
#include "tools/bookc/packing.h"

namespace qm::terminal {
namespace {

const std::string kBooks = std::string(QM_TEST_DIR) + "/tools/books";

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-terminal-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }
  std::string ProgressFile() const { return path_ + "/" + kProgressFileName; }

 private:
  std::string path_;
};

struct Book {
  bookc::BookSource source;
  bookc::CompiledBook compiled;
  PictureNames pictures;
};

void Load(const std::string& name, Book* book) {
  std::vector<bookc::Diagnostic> diagnostics;
  ASSERT_TRUE(bookc::LoadBookSource(kBooks + "/" + name, &book->source, &diagnostics));
  ASSERT_TRUE(book->compiled.Build(book->source, &diagnostics));
  for (const bookc::PictureSource& p : book->source.pictures) {
    book->pictures[static_cast<uint16_t>(p.resourceId)] = p.description;
  }
}

struct Transcript {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

// Runs the reader in `directory` with these lines as its input, as a transcript.
Transcript Play(const Book& book, const std::string& directory, const std::string& input,
                ViewStyle style = {}) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fputs(input.c_str(), in);
  std::rewind(in);
  TerminalOptions options;
  options.directory = directory;
  options.style = style;
  options.echo = true;
  Transcript t;
  {
    TerminalReader reader(book.compiled.book(), book.pictures, in, out, err, options);
    t.exitCode = reader.Run();
  }
  t.out = ReadAll(out);
  t.err = ReadAll(err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return t;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The paragraph the progress file will resume, or -1 when there is no file.
int SavedParagraph(const ScratchDirectory& dir) {
  std::ifstream in(dir.ProgressFile(), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  if (bytes.size() < static_cast<size_t>(kProgressRecordSize)) return -1;
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[progress::kParagraph]) |
                              static_cast<uint8_t>(bytes[progress::kParagraph + 1]) << 8);
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Load("clean", &clean_);
    Load("crossroads", &crossroads_);
  }
  Book clean_;
  Book crossroads_;
  ScratchDirectory dir_;
};

TEST_F(TerminalTest, PlaysFromTheOpeningPagesToAnEnding) {
  const Transcript t = Play(clean_, dir_.path(), "n\nLeft\nq\n");
  EXPECT_EQ(t.exitCode, 0) << t.err;
  EXPECT_EQ(t.err, "");
  // The three opening pages, with their pictures described; the first story page with its
  // choices numbered; the ending, where only the keys are left.
  for (const char* part : {
           "[picture: publisher logo]",
           "Presents",
           "[picture: a signpost at a crossroads]",
           "author: A. Writer\n",
           "[1] INSTRUCTIONS\n\n(1, n next, p prev, m menu)\n> n\n",
           "----\nThe Fork\n\nThe road forks. [1] Take the lamp\n"
           "[2] Left [3] Right [4] Jump the ditch\n\n(1-4, n next, m menu)\n> Left\n",
           "----\nHome\n\nYou are home.\n\n(m menu)\n> q\n",
       }) {
    EXPECT_TRUE(Has(t.out, part)) << part << "\nin\n" << t.out;
  }
  EXPECT_EQ(SavedParagraph(dir_), 13);

  // The next start resumes there, without the opening pages.
  const Transcript again = Play(clean_, dir_.path(), "");
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out.rfind("\n----\nHome\n", 0), 0u) << again.out;
  EXPECT_FALSE(Has(again.out, "Presents"));
}

TEST_F(TerminalTest, SecondReaderIsRefused) {
  posix::ProgressFiles other;
  other.SetDirectory(dir_.path());
  const FileHandle held = other.Lock(kProgressLockFileName);
  ASSERT_NE(held, kNoFile);
  const Transcript t = Play(clean_, dir_.path(), "n\n");
  EXPECT_EQ(t.exitCode, 1);
  EXPECT_TRUE(Has(t.err, "another Quenmoor reader is open in this directory")) << t.err;
  EXPECT_EQ(t.out, "");
  other.Unlock(held);
  EXPECT_EQ(Play(clean_, dir_.path(), "n\n").exitCode, 0);
}

TEST_F(TerminalTest, AnOverlongLineIsCutAndItsRestDropped) {
  const std::string huge(100000, 'x');
  const Transcript t = Play(clean_, dir_.path(), "n\n" + huge + "\nLeft\nq\n");
  EXPECT_EQ(t.exitCode, 0) << t.err;
  // One line of 4,096 characters is taken (and refused); the next line is the next command.
  EXPECT_TRUE(Has(t.out, "> " + std::string(4096, 'x') + "\nChoose a number")) << t.out.size();
  EXPECT_FALSE(Has(t.out, std::string(4097, 'x')));
  EXPECT_TRUE(Has(t.out, "> Left\n\n----\nHome\n"));
  EXPECT_EQ(SavedParagraph(dir_), 13);
}

TEST_F(TerminalTest, TypedAnswers) {
  struct Case {
    const char* typed;
    const char* page;
  };
  for (const Case& c : {
           Case{"open", "The Waiting Room"},
           Case{"  OPEN ", "The Waiting Room"},
           Case{"'open", "The Waiting Room"},
           Case{"shut", "Wrong Word"},
           // Cut to the box's four letters, as the edit control would: "openly" is "open".
           Case{"openly", "The Waiting Room"},
           Case{"'3", "Wrong Word"},
       }) {
    ScratchDirectory dir;
    const Transcript t = Play(crossroads_, dir.path(), std::string("n\n") + c.typed + "\n");
    EXPECT_TRUE(Has(t.out, "Or say the word: [answer: ____]\n")) << t.out;
    EXPECT_TRUE(Has(t.out, std::string("----\n") + c.page + "\n")) << c.typed << "\n" << t.out;
  }
}

TEST_F(TerminalTest, KeysOpenTheMenuPagesAndReturn) {
  const Transcript t = Play(clean_, dir_.path(),
                            "n\nTake the lamp\ni\n1\nr\nt\n1\np\nm\nl\nzz\n99\no\nh\nc\na\n?\n"
                            "r\nb\nn\nq\n");
  EXPECT_EQ(t.exitCode, 0);
  for (const char* part : {
           // Information, the lamp's detail page as a side page, Return to the story.
           "> i\n\n----\nInformation\n\nYou carry a lamp. [1] Lamp\n\n(1, r return, m menu)\n",
           "> 1\n\n----\nThe Lamp\n\nAn old lamp.\n\n(r return, m menu)\n> r\n\n----\nThe Fork\n",
           // Restart points, and back to the recorded point.
           "> t\n\n----\nRestart points\n\nGo back to: [1] Back to The crossroads\n",
           // A key whose toolbar button is off, the key list, the page again, nonsense.
           "> p\nThere is no previous page on this page.\n",
           "  q  quit         quit (your place is kept)\n",
           "> zz\nChoose a number from 1 to",
           "> 99\nChoose a number from 1 to",
           "> o\n\n----\nObjective\n\nGet home.\n",
           "> h\n\n----\nHints\n",
           "A 2.9.4; B 1769; C 3.55; O ",
           "> c\n\n----\nCredits\n",
           // The help page shows the keys where the toolbar pictures are.
           "[?] Displays this screen\n[t] Goes to the RESTART screen.",
           // Start at the beginning asks first; with no answer left in the input it is No.
           "> b\n\n? Beginning of Book: Do you really want to start again? (y/n) n\n",
       }) {
    EXPECT_TRUE(Has(t.out, part)) << part << "\nin\n" << t.out;
  }
}

TEST_F(TerminalTest, UndoTakesTheLastChoiceBack) {
  const Transcript t = Play(clean_, dir_.path(), "n\nTake the lamp\nu\nu\nm\nq\n");
  EXPECT_EQ(t.exitCode, 0);
  for (const char* part : {
           "> u\n\n----\nThe Fork\n\nThe road forks. [1] Take the lamp\n",
           "> u\nThere is no choice to take back.\n",
           "  u  undo         take the last choice back\n",
       }) {
    EXPECT_TRUE(Has(t.out, part)) << part << "\nin\n" << t.out;
  }
}

TEST_F(TerminalTest, SoundOptionPage) {
  const Transcript t = Play(clean_, dir_.path(), "n\ns\n1\n1\n2\nq\n");
  for (const char* part :
       {"[1] [x] Sound", "> 1\n[1] [ ] Sound\n", "> 1\n[1] [x] Sound\n", "[2] Ok"}) {
    EXPECT_TRUE(Has(t.out, part)) << part << "\nin\n" << t.out;
  }
  EXPECT_TRUE(Has(t.out, "> 2\n\n----\nThe Fork\n")) << t.out;
}

TEST_F(TerminalTest, ErrorBoxesAreShownAndPlayGoesOn) {
  const Transcript t = Play(crossroads_, dir_.path(), "n\nshut\nOdd door\nBack\nq\n");
  EXPECT_TRUE(Has(t.out, "\n! Variable 50 does not exist\n")) << t.out;
  EXPECT_TRUE(Has(t.out, "> Back\n\n----\nThe Crossroads\n")) << t.out;
}

TEST(PageViewTest, WrapsAtTheWidthAndShowsBold) {
  Book book;
  Load("clean", &book);
  ScratchDirectory dir;
  ViewStyle style;
  style.width = 24;
  style.bold = true;
  const Transcript t = Play(book, dir.path(), "n\nq\n", style);
  size_t start = 0;
  for (size_t end; (end = t.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = t.out.substr(start, end - start);
    if (line.find('\x1b') == std::string::npos) {
      EXPECT_LE(DisplayWidth(line), style.width) << line;
    }
  }
  EXPECT_TRUE(Has(t.out, "\n\x1b[1mThe Fork\x1b[0m\n")) << t.out;
  // A choice that fits a line is not broken; a picture description too long for one is.
  EXPECT_TRUE(Has(t.out, "The road forks.\n[1] Take the lamp\n[2] Left [3] Right\n")) << t.out;
  EXPECT_TRUE(Has(t.out, "\n[picture: a signpost at\n     a crossroads]\n")) << t.out;
}

TEST(Cp1252TextTest, ConvertsBothWays) {
  struct Case {
    std::string cp1252;
    std::string utf8;
  };
  for (const Case& c : {
           Case{"plain", "plain"},
           Case{"Hester\x92s", "Hester\u2019s"},
           Case{"\x80 \x85 \x96 \x9f", "\u20ac \u2026 \u2013 \u0178"},
           Case{"caf\xe9 \xa0\xff", "caf\u00e9 \u00a0\u00ff"},
           // The undefined bytes survive as the C1 code points.
           Case{"\x81\x9d", "\u0081\u009d"},
       }) {
    EXPECT_EQ(cp1252::ToUtf8(c.cp1252), c.utf8) << c.utf8;
    EXPECT_EQ(cp1252::FromUtf8(c.utf8), c.cp1252) << c.utf8;
  }
  // What the code page lacks, and broken UTF-8, become '?'.
  EXPECT_EQ(cp1252::FromUtf8("\u2192 \xff\xc3"), "? ??");
  EXPECT_EQ(cp1252::FromUtf8("\xe2\x82"), "??");
}

}  // namespace
}  // namespace qm::terminal
