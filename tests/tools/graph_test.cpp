// bookc graph: the DOT story graph and the static reachability report of fixture books.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs the bookc program as a child process on fixture books and compares its standard output and
// exit status with expected text. The tests pass their arguments through one helper that starts
// the program, gathers its output and decodes the status. A second helper then looks for whole
// lines in that output, so most checks do not depend on the order of the lines. The book without
// faults is compared as one complete text instead, which also catches surplus lines.
const std::string kBooks = std::string(QM_TEST_DIR) + "/tools/books";

struct ToolRun {
  // Stays -1 when the pipe cannot be opened or the program does not exit normally, so it matches
  // none of the statuses the tests expect.
  int status = -1;
  std::string out;  // stdout; stderr is dropped
};

ToolRun RunBookc(const std::string& arguments) {
  ToolRun run;
  const std::string command = std::string("\"") + QM_BOOKC + "\" " + arguments + " 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  // Reads to the end of the output before pclose waits for the program, which could otherwise
  // block on a full pipe. The count n is passed to append because the buffer is not terminated.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// Puts a newline before the text so that its first line can match too. The line must also end in a
// newline, so a mere part of a longer line does not count.
bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(GraphTest, ReportOfABookWithFaults) {
  const std::string book = kBooks + "/crossroads";
  const ToolRun run = RunBookc("graph " + book + " --report");
  EXPECT_EQ(run.status, 1) << run.out;
  // The totals in the last line agree with the lines before it: paragraphs 20 and 22 have no
  // reference and 21 has only unreachable ones, which makes 2 + 1 = 3.
  for (const std::string& line : std::vector<std::string>{
           book + "/text/pages.txt:25: paragraph 11 leads to paragraph 30, which has no text",
           "unreachable: paragraph 20 (The Lonely Room) has text but no reference leads to it",
           // Its own button does not count as a way in.
           "unreachable: paragraph 22 (The Mirror Room) has text but no reference leads to it",
           "unreachable: paragraph 21 (The Far Room) is led to only from unreachable pages",
           "variable 0 (Lamp): never set and never tested",
           "16 pages with text, 3 unreachable (2 without a reference, 1 only from unreachable "
           "pages), 1 references to pages without text (and 0 restart buttons), 1 variables "
           "never set, 1 never tested",
       }) {
    EXPECT_TRUE(HasLine(run.out, line)) << line << "\nin\n" << run.out;
  }
  // Reached through the book's own information page and the menu, not unreachable.
  for (const char* page : {"paragraph 16 ", "paragraph 7 ", "paragraph 3 "}) {
    // The page strings end in a space so that "paragraph 3 " cannot match a longer number such as
    // 30.
    EXPECT_EQ(run.out.find(std::string("unreachable: ") + page), std::string::npos) << page;
  }
}

TEST(GraphTest, ReportOfABookWithoutFaults) {
  const std::string book = kBooks + "/clean";
  const ToolRun run = RunBookc("graph " + book + " --report");
  // A restart button for a page not written yet cannot show: a warning, not a fault.
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, book +
                         "/text/pages.txt:7: warning: restart button of paragraph 3 leads to "
                         "paragraph 18, which has no text\n"
                         "10 pages with text, 0 unreachable (0 without a reference, 0 only from "
                         "unreachable pages), 0 references to pages without text (and 1 restart "
                         "buttons), 0 variables never set, 0 never tested\n");
}

TEST(GraphTest, DotNodesAndEdges) {
  const ToolRun run = RunBookc("graph " + kBooks + "/crossroads");
  EXPECT_EQ(run.status, 0);
  // rfind with position 0 tests for a prefix. It is an ASSERT because the substr below would throw
  // on empty output.
  ASSERT_EQ(run.out.rfind("digraph ", 0), 0u) << run.out;
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
  // In these raw strings \n is a backslash and an n, the escape that DOT itself turns into a line
  // break within a label.
  for (const char* line : {
           R"dot(  p2 [label="2\nThe Crossroads"];)dot",
           // A marked ending is drawn with a double border, a target without text as missing.
           R"dot(  p10 [label="10\nThe Left Door", peripheries=2];)dot",
           R"dot(  p30 [label="30\n(no text)", style=dashed, color=red];)dot",
           R"dot(  p2 -> p10 [label="Left"];)dot",
           // Typed answers and restart buttons lead on only sometimes: dashed.
           R"dot(  p2 -> p12 [label="answer 'open'", style=dashed];)dot",
           R"dot(  p2 -> p13 [label="any other answer", style=dashed];)dot",
           R"dot(  p3 -> p2 [label="Back to", style=dashed];)dot",
           R"dot(  p12 -> p12 [label="Wait"];)dot",
       }) {
    EXPECT_TRUE(HasLine(run.out, line)) << line << "\nin\n" << run.out;
  }
}

TEST(GraphTest, DotLabelsOfRollsConditionsAndNext) {
  const ToolRun run = RunBookc("graph " + kBooks + "/clean");
  // A roll gives two edges, one for success and one marked "(fails)", and both are dashed. The
  // Next edge is solid because it does not hang on chance or a condition.
  for (const char* line : {
           R"dot(  p2 -> p2 [label="Take the lamp", style=dashed];)dot",
           R"dot(  p2 -> p14 [label="Jump the ditch", style=dashed];)dot",
           R"dot(  p2 -> p15 [label="Jump the ditch (fails)", style=dashed];)dot",
           R"dot(  p2 -> p13 [label="Next"];)dot",
       }) {
    EXPECT_TRUE(HasLine(run.out, line)) << line << "\nin\n" << run.out;
  }
}

TEST(GraphTest, Usage) {
  // No book, too many arguments and an unknown option each give status 2, the status for wrong
  // usage.
  for (const char* arguments : {"graph", "graph a b c", "graph BOOK --dot"}) {
    EXPECT_EQ(RunBookc(arguments).status, 2) << arguments;
  }
  // The arguments are well formed here and only the book is missing, so the status is 1 and not 2.
  EXPECT_EQ(RunBookc("graph " + kBooks + "/missing").status, 1);
}

}  // namespace
