// One whole headless reader session as a process, for timing: start in a fresh directory,
// run the opening pages to the first story page, make ten choices, quit (which saves the
// progress file). Usage: session_run [sessions]  (default 1; each in its own directory).
// Exit status 0 when every session ended on the expected page with exit code 0.
#include <cstdio>
#include <cstdlib>

#include "platform/headless/session.h"
#include "shell/reader_internals.h"

using qm::internal::Inside;

namespace qm {
const Book& StoryBook();
}

namespace {

constexpr int kChoices = 10;
constexpr int kLastCorridor = 29;  // Corridor, then On nine times: paragraphs 20 to 29

bool RunSession() {
  qm::Session session(qm::StoryBook());
  if (!session.Start()) return false;
  session.Wait(2 * qm::kOpeningTimerMs);  // title page, then book details
  session.Command(qm::command::kNext);    // paragraph 2
  for (int choice = 0; choice < kChoices; ++choice) {
    if (!session.Click(choice == 0 ? "Corridor" : "On")) return false;
  }
  const bool arrived = Inside(session.reader()).nav.CurrentParagraph == kLastCorridor;
  return session.Close() == 0 && arrived;
}

}  // namespace

int main(int argc, char** argv) {
  const int sessions = argc > 1 ? std::atoi(argv[1]) : 1;
  for (int i = 0; i < sessions; ++i) {
    if (!RunSession()) {
      std::fprintf(stderr, "session %d did not end as expected\n", i + 1);
      return 1;
    }
  }
  return 0;
}
