// platform/terminal: the reader in a terminal. It runs the core over the headless platform's
// layout and controls, keeps the progress file in its directory with the POSIX lock, shows
// each built page as wrapped text with numbered choices, and reads one command a line:
//   a number        the choice with that number (its words choose it too)
//   any other text  on a page with an answer box, the answer (start it with ' to have a
//                   number or a key taken as an answer)
//   n p r           Next, Prev, Return, as on the toolbar
//   i t o h c s     Information, restart points, objective, hints, credits, sound option
//   b a ? q         start at the beginning, about, help, quit
//   u l m           take the last choice back, show the page again, list the keys
// The end of the input quits as q does: the progress is saved.
#pragma once

#include <cstdio>
#include <string>

#include "platform/headless/headless_platform.h"
#include "platform/terminal/page_view.h"
#include "shell/reader.h"

namespace qm::terminal {

struct TerminalOptions {
  std::string directory;  // where the progress file lives; "" is the current directory
  ViewStyle style;
  bool echo = false;  // repeat each line read after its prompt (input that is not a terminal)
  // Readable when the reader is to stop (a signal arrived): the input is not read any more,
  // an open question is answered No, and the reader ends as q does, saving. -1: none.
  int stopFd = -1;
  std::string programName = "quenmoor-text";
};

// Message boxes and questions on the terminal, a note of every rebuilt page, and the
// refusal of a second reader.
class TerminalPlatform : public HeadlessPlatform {
 public:
  TerminalPlatform(std::FILE* in, std::FILE* out, std::FILE* err, const TerminalOptions& options);

  void ShowMessage(const char* text, const char* caption) override;
  bool AskYesNo(const char* text, const char* caption) override;
  void RepaintNow() override;
  bool BringRunningReaderForward(const char* className) override;
  // The system's milliseconds: the reader seeds its rolls with them, so that two readings
  // do not roll alike.
  uint32_t TickCount() override;

  void AttachReader(ReaderEvents* reader) {
    attached_ = reader;
    Attach(reader);
  }

  // Reads one line without its line end; false at the end of the input or when the reader
  // is to stop (then the close is posted).
  bool ReadLine(std::string* line);
  bool pageRebuilt = false;  // a rebuild since the page was last shown

 private:
  // The next line of the input, waiting for it or for the stop; false at the end of the
  // input or at the stop.
  bool NextLine(std::string* line);

  ReaderEvents* attached_ = nullptr;
  std::string pending_;  // read from the input, not yet taken as lines
  bool inputEnded_ = false;
  bool droppingLine_ = false;  // the rest of an overlong line is being dropped
  bool stopped_ = false;
  std::FILE* in_;
  std::FILE* out_;
  std::FILE* err_;
  const TerminalOptions& options_;
};

class TerminalReader {
 public:
  TerminalReader(const Book& book, PictureNames pictures, std::FILE* in, std::FILE* out,
                 std::FILE* err, TerminalOptions options);
  TerminalReader(const TerminalReader&) = delete;
  TerminalReader& operator=(const TerminalReader&) = delete;

  // The whole run: start-up, the pages and commands, the progress saved. The exit code: 1
  // when the progress file could not be opened (another reader holds it) or saved.
  int Run();

 private:
  void ShowPage();
  void ShowKeys();
  void Prompt();
  void Handle(const std::string& line);
  bool RunKey(const std::string& word);
  void Choose(size_t number);
  void Answer(const std::string& utf8);
  void AfterEvent();
  bool Ended() const { return !running_; }

  TerminalOptions options_;
  PictureNames pictures_;
  std::FILE* out_;
  TerminalPlatform platform_;
  Reader reader_;
  PageView view_;
  bool running_ = false;
};

}  // namespace qm::terminal
