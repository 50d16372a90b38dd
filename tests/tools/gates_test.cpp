// The book's CI gates, run exactly as ./test runs them (scripts/book-gate), on fixture
// books: each passes a sound book and fails a broken one, so none can pass by not running.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kBooks = std::string(QM_TEST_DIR) + "/tools/books";

int RunGate(const std::string& gate, const std::string& book) {
  const std::string command = std::string("BOOKC=\"") + QM_BOOKC + "\" \"" + QM_SOURCE_DIR +
                              "/scripts/book-gate\" " + gate + " \"" + kBooks + "/" + book +
                              "\" >/dev/null 2>/dev/null";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(BookGates, EachPassesASoundBookAndFailsABrokenOne) {
  struct Case {
    const char* gate;
    const char* book;
    int status;
  };
  // crossroads: a reference to a page without text, an error box, a dead end, pages nothing
  // leads to. hidden: sound to every check but the state search (a page no state reaches).
  for (const Case& c : std::vector<Case>{
           {"check", "clean", 0},
           {"check", "crossroads", 1},
           {"check", "hidden", 0},
           {"graph", "clean", 0},
           {"graph", "crossroads", 1},
           {"graph", "hidden", 0},
           {"play", "clean", 0},
           {"play", "crossroads", 1},
           {"play", "hidden", 0},
           {"explore", "clean", 0},
           {"explore", "crossroads", 1},
           {"explore", "hidden", 1},
           {"unknown", "clean", 2},
       }) {
    EXPECT_EQ(RunGate(c.gate, c.book), c.status) << c.gate << " " << c.book;
  }
}

}  // namespace
