// platform/headless: a whole reader run without a screen, for end-to-end tests and tools
// (random playthroughs, a terminal reader).
//
// A Session owns a HeadlessPlatform and a Reader over a given book, starts the reader in a
// directory of its own (a fresh temporary one unless told otherwise) and plays the part of a
// front end's message loop:
//   - paints are synchronous (the reader's GoToParagraph paints before it returns);
//   - scroll requests the reader posts (scroll keys) are delivered after the event that
//     posted them, as a message loop would;
//   - a close the reader posts (menu Exit, a button that could not be created) ends the run
//     after the current event: OnDestroy, then ShutDown(0), whose result is the exit code;
//   - timer 1 fires when Wait() lets its period pass;
//   - Yes/No boxes are answered from AnswerYesNo() (No when none is queued); during every
//     message box duringMessageBox runs, so a test can deliver events that arrive while the
//     box's modal loop is open.
// Events delivered after the run has ended are ignored.
//
// Typical use:
//   Session s(book);
//   s.Start();                 // presents page
//   s.Wait(2000); s.Wait(2000) // title page, then book details
//   s.Command(command::kNext); // paragraph 2
//   s.Click("Go north");
//   int code = s.Close();      // saves the progress file
//   auto bytes = s.ProgressFile();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "shell/reader.h"

namespace qm {

// A live control of the shown page, as the reader could click it.
struct SessionButton {
  std::string caption;  // the button's text; "" for a picture button
  int id = 0;           // the command id it sends
  ControlKind kind = ControlKind::PageButton;
  int16_t picture = -1;  // picture number of a picture button
  bool visible = false;  // placed inside the page area by the last paint
  bool checked = false;  // the check box's state
};

struct SessionEditBox {
  int id = 0;  // 4000 + n
  int maxChars = 0;
  std::string text;
  bool visible = false;
};

struct SessionMessage {
  std::string text;
  std::string caption;  // "" for the default caption
  bool yesNo = false;   // a Yes/No question
  bool answer = false;  // Yes, for a question
};

// The three toolbar buttons that change state (the other three are always enabled).
struct SessionToolbar {
  bool returnOn = false;
  bool prevOn = false;
  bool nextOn = false;
};

class Session {
 public:
  // directory: where the progress file lives; "" makes a fresh temporary directory that is
  // removed with the session. Two sessions given the same directory contend for one file.
  explicit Session(const Book& book, std::string directory = "");
  ~Session();  // a session still running is abandoned: the file is closed without saving
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // --- Before Start ---
  // Writes the progress file the reader will find (replacing any).
  void WriteProgressFile(const std::vector<uint8_t>& bytes);
  // The platform (screen height, OS version, ...) and the reader may be set up freely here.

  // --- Running ---
  // The reader's start-up and first paint. False when it ended at once (the progress file
  // could not be opened, or no temporary directory could be made): exitCode() is then 1.
  bool Start();
  bool running() const { return running_; }
  int exitCode() const { return exitCode_; }  // once the run has ended; -1 before

  // --- Events ---
  void Paint();  // a repaint without a rebuild request (the window uncovered)
  // Lets time pass: the tick count advances and timer 1 fires each time its period runs
  // out (a restart of the timer starts a new period).
  void Wait(int milliseconds);
  void Timer(int timerId = kOpeningTimerId);       // a timer message now, whatever runs
  void Command(int id, int notificationCode = 0);  // a menu item, toolbar or button click
  // Clicks the first live page control whose caption is this (a check box toggles first).
  // False, and nothing is sent, when there is none.
  bool Click(const std::string& caption);
  // Presses a toolbar button by position (toolbar::kHelp ...); a disabled one does nothing.
  bool PressToolbar(int position);
  void Key(int virtualKey, uint32_t modifiers = 0);  // a key pressed in the main window (kMod*)
  void Scroll(int request, int trackPosition = 0);
  // Types text into an edit box (the last one of the page by default, where the focus is),
  // cut to its limit as the control would, and presses Return in it. False without a box.
  bool Type(const std::string& text, int editIndex = -1);
  // The window's Close: ends the run (OnDestroy, ShutDown(0)). Returns the exit code.
  int Close();

  // --- Message boxes ---
  void AnswerYesNo(bool yes) { platform_.yesNoAnswers.push_back(yes); }
  std::function<void(Session&, const SessionMessage&)> duringMessageBox;

  // --- What it showed ---
  // The page's display list as text: texts as they are, a heading followed by a line break,
  // "\n" for a line break, "\n\n" for a paragraph break, "\t" for a tab, "[pic N]" for a
  // picture (N its bitmap resource id), "[caption]" for a button, "[pic N]" inside brackets
  // for a picture button ("[[pic N]]"), "[x] caption" / "[ ] caption" for a check box,
  // "[edit]" for an edit box. Alignment and bold are not shown.
  std::string PageText() const;
  std::vector<SessionButton> Buttons() const;
  std::vector<SessionEditBox> EditBoxes() const;
  SessionToolbar Toolbar() const;
  std::vector<SessionMessage> Messages() const;  // every message box so far, in order
  // Sounds so far, in order: the WAVE name of each one started, "-" for each stop.
  std::vector<std::string> Sounds() const;
  void ClearRecord() { platform_.ClearOps(); }  // forgets messages and sounds so far
  std::vector<uint8_t> ProgressFile() const;    // the file's bytes now; empty when absent
  bool ProgressFileExists() const;
  std::string ProgressFilePath() const;
  const std::string& directory() const { return directory_; }
  bool broughtForward() const { return broughtForward_; }  // a second reader handed over

  Reader& reader() { return *reader_; }
  const Reader& reader() const { return *reader_; }
  HeadlessPlatform& platform() { return platform_; }
  const HeadlessPlatform& platform() const { return platform_; }

 private:
  template <typename Event>
  void Deliver(Event event);
  void PumpPosted();
  void EndRun();
  void OnMessageBox(const HeadlessOp& op);
  std::string ButtonText(int n) const;

  HeadlessPlatform platform_;
  std::unique_ptr<Reader> reader_;
  std::string directory_;
  bool ownsDirectory_ = false;
  bool started_ = false;
  bool running_ = false;
  int exitCode_ = -1;
  bool broughtForward_ = false;
  int timerStartsSeen_ = 0;
  int timerDue_ = 0;  // milliseconds until timer 1 fires
  int depth_ = 0;     // events being handled (above 1 inside a message box's modal loop)
};

}  // namespace qm
