// The bookc program end to end: exit status, output format and files of its subcommands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/bookc/fixture_support.h"

namespace {

using bookc_test::BookCopy;
using bookc_test::ReadFile;
using bookc_test::ScratchDir;

// Runs the built bookc program through the shell and checks what a user or a build script would
// see of it. RunBookc sends both output streams to files in a scratch directory and returns their
// contents with the exit status. The tests run it on the good fixture, or on a copy with faults
// put in, and expect 0 for success, 1 for errors in the book and 2 for a wrong command line.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

// The arguments and the output paths go to the shell without quotes, so a space in one of them
// would split it. Each run overwrites the two output files, which is why their contents are read
// before returning and one scratch directory can serve several runs.
ProgramRun RunBookc(const std::string& arguments, const ScratchDir& scratch) {
  const std::string out = scratch.str() + "/stdout.txt";
  const std::string err = scratch.str() + "/stderr.txt";
  const std::string command =
      std::string("\"") + BOOKC_PROGRAM + "\" " + arguments + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  // A program ended by a signal has no exit status; -1 keeps such a crash apart from the statuses
  // 0, 1 and 2.
  const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return {status, ReadFile(out), ReadFile(err)};
}

TEST(BookcProgram, CheckOfTheGoodFixture) {
  ScratchDir scratch("out");
  const ProgramRun run = RunBookc("check " + bookc_test::GoodBook(), scratch);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("0 error(s), 0 warning(s); 22 paragraphs, 17 with text"),
            std::string::npos)
      << run.out;
}

TEST(BookcProgram, CheckAndCompileOfABrokenCopy) {
  BookCopy book("book");
  ScratchDir scratch("out");
  // Replace returns the line it changed, so the expected messages follow the fixture when lines
  // are added to it. One change makes an error, the other just a warning.
  const int line = book.Replace("text/c_story.txt", "<A 1>", "<A 9>");
  const int warningLine = book.Replace("text/a_special.txt", "<T>", "<Z>");
  const std::string story = book.str() + "/text/c_story.txt";

  const ProgramRun check = RunBookc("check " + book.str(), scratch);
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find(story + ":" + std::to_string(line) +
                           ": error: sound 9 is not in the sound table (0..1)\n"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find(book.str() + "/text/a_special.txt:" + std::to_string(warningLine) +
                           ": warning: unknown command <Z> does nothing\n"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("1 error(s), 1 warning(s)"), std::string::npos) << check.out;

  const std::string generated = scratch.str() + "/book.cpp";
  const ProgramRun compile = RunBookc("compile " + book.str() + " " + generated, scratch);
  EXPECT_EQ(compile.status, 1);
  // The comparison is exact: compile writes the error to the error stream and leaves out the
  // warning that check lists.
  EXPECT_EQ(compile.err, story + ":" + std::to_string(line) +
                             ": error: sound 9 is not in the sound table (0..1)\n");
  // A refused book leaves no output file behind that a later build step could pick up.
  EXPECT_FALSE(std::filesystem::exists(generated));
}

TEST(BookcProgram, CompileWritesTheNamedFunction) {
  ScratchDir scratch("out");
  const std::string generated = scratch.str() + "/book.cpp";
  const ProgramRun run = RunBookc(
      "compile " + bookc_test::GoodBook() + " " + generated + " --function Other", scratch);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string source = ReadFile(generated);
  EXPECT_NE(source.find("const Book& Other() { return kBook; }"), std::string::npos);
  // A C++ name cannot start with a digit, so 9x is refused as a wrong argument, with 2 rather than
  // 1, even though the book is good.
  EXPECT_EQ(
      RunBookc("compile " + bookc_test::GoodBook() + " " + generated + " --function 9x", scratch)
          .status,
      2);
}

TEST(BookcProgram, VarsPrintsOneJsonObjectPerVariable) {
  ScratchDir scratch("out");
  const ProgramRun run = RunBookc("vars " + bookc_test::GoodBook(), scratch);
  ASSERT_EQ(run.status, 0) << run.err;
  // The content of values depends on the kind: names for kind 0, nothing for kind 1 and numbers
  // for kind 2. The whole output is compared, so the order of the keys counts too.
  EXPECT_EQ(run.out,
            "{\"type\":\"var\",\"number\":0,\"name\":\"Character\",\"kind\":0,\"count\":2,"
            "\"minimum\":0,\"detailParagraph\":10,\"values\":[\"Wren\",\"Pip\"]}\n"
            "{\"type\":\"var\",\"number\":1,\"name\":\"Time\",\"kind\":1,\"count\":21,"
            "\"minimum\":0,\"detailParagraph\":11,\"values\":[]}\n"
            "{\"type\":\"var\",\"number\":2,\"name\":\"Lantern\",\"kind\":2,\"count\":2,"
            "\"minimum\":0,\"detailParagraph\":12,\"values\":[1,2]}\n");
}

TEST(BookcProgram, StatsAndUsage) {
  ScratchDir scratch("out");
  const ProgramRun stats = RunBookc("stats " + bookc_test::GoodBook(), scratch);
  EXPECT_EQ(stats.status, 0);
  // The three groups add up to the total: 17 + 4 + 1 = 22.
  EXPECT_NE(stats.out.find("paragraphs: 22 (17 with text, 4 empty, 1 absent)"), std::string::npos)
      << stats.out;
  EXPECT_NE(stats.out.find("chunk 0: paragraphs 2-22"), std::string::npos) << stats.out;
  // An unknown subcommand and a missing one both end as usage errors.
  EXPECT_EQ(RunBookc("frobnicate", scratch).status, 2);
  EXPECT_EQ(RunBookc("", scratch).status, 2);
}

}  // namespace
