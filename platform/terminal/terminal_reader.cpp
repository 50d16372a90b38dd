#include "platform/terminal/terminal_reader.h"

#include <poll.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/cp1252.h"
#include "shell/menu.h"

namespace qm::terminal {

namespace {

constexpr const char* kPrompt = "> ";
constexpr size_t kReadChunk = 4096;
constexpr size_t kMaxLine = 4096;          // bytes of one input line
constexpr const char* kPageRule = "----";  // opens every page
constexpr char kAnswerMark = '\'';
// The opening pages advance on the timer; the terminal shows each and goes on at once. A
// timer that kept running past them would otherwise loop.
constexpr int kMaxTimerTicks = 8;
// Toolbar bitmap size, for the help page's pictures.
constexpr Size kToolbarBitmapSize{toolbar::kBitmapWidth, toolbar::kBitmapHeight};

struct Key {
  const char* key;
  const char* word;
  int command;
  int toolbarPosition;  // kNotOnToolbar: always there
  const char* help;
};
constexpr int kNotOnToolbar = -1;

// The key of a menu item, from the menu's table. Evaluated at compile time, so a command that is
// not in the menu stops the build.
consteval Key MenuKey(int commandId) {
  for (const menu::Item& item : menu::kItems) {
    if (!menu::IsSeparator(item) && item.command == commandId) {
      return {item.key, item.word, item.command, kNotOnToolbar, item.help};
    }
  }
  throw "the command is not in the menu";
}

// In the order the list shows and the input tries them.
constexpr Key kKeys[] = {
    {"n", "next", command::kNext, toolbar::kNext, "next page"},
    {"p", "prev", command::kPrev, toolbar::kPrev, "previous page"},
    {"r", "return", command::kReturn, toolbar::kReturn, "return to the story"},
    MenuKey(command::kInformation),
    MenuKey(command::kRestart),
    MenuKey(command::kObjective),
    MenuKey(command::kHints),
    MenuKey(command::kCredits),
    MenuKey(command::kSounds),
    MenuKey(command::kBeginning),
    MenuKey(command::kAbout),
    {"?", "help", command::kHelp, kNotOnToolbar, "help on the toolbar keys"},
    MenuKey(command::kExit),
};

consteval bool HasEveryMenuItem() {
  for (const menu::Item& item : menu::kItems) {
    if (menu::IsSeparator(item)) continue;
    if (std::none_of(std::begin(kKeys), std::end(kKeys),
                     [&](const Key& key) { return key.command == item.command; })) {
      return false;
    }
  }
  return true;
}
static_assert(HasEveryMenuItem(), "a menu item has no key in the terminal reader");

constexpr const char* kLookKey = "l";
constexpr const char* kLookWord = "look";
constexpr const char* kMenuKey = "m";
constexpr const char* kMenuWord = "menu";
constexpr const char* kBackKey = "u";
constexpr const char* kBackWord = "undo";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A whole decimal number from 1 up; 0 when the text is anything else.
size_t ChoiceNumber(const std::string& text) {
  if (text.empty() || text.size() > 4) return 0;
  size_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TerminalPlatform
// ---------------------------------------------------------------------------------------

TerminalPlatform::TerminalPlatform(std::FILE* in, std::FILE* out, std::FILE* err,
                                   const TerminalOptions& options)
    : in_(in), out_(out), err_(err), options_(options) {
  recording = false;  // nothing reads the recorded calls
  directory = options.directory;
  // The about page's support codes name the system's version: the kernel release here.
  utsname system{};
  if (uname(&system) == 0) std::sscanf(system.release, "%d.%d", &osMajor, &osMinor);
}

void TerminalPlatform::ShowMessage(const char* text, const char* caption) {
  const std::string title = caption && caption[0] ? cp1252::ToUtf8(caption) + ": " : "";
  std::fprintf(out_, "\n! %s%s\n", title.c_str(), cp1252::ToUtf8(text ? text : "").c_str());
  std::fflush(out_);
}

bool TerminalPlatform::AskYesNo(const char* text, const char* caption) {
  const std::string title = caption && caption[0] ? cp1252::ToUtf8(caption) + ": " : "";
  while (true) {
    std::fprintf(out_, "\n? %s%s (y/n) ", title.c_str(), cp1252::ToUtf8(text ? text : "").c_str());
    std::fflush(out_);
    std::string line;
    if (!ReadLine(&line)) return false;
    const std::string answer = Lower(Trimmed(line));
    if (answer == "y" || answer == "yes") return true;
    if (answer == "n" || answer == "no") return false;
  }
}

void TerminalPlatform::RepaintNow() {
  // A rebuild pending means the page changes: it is shown again once the event is done.
  if (attached_ == nullptr || attached_->RebuildPending()) pageRebuilt = true;
  HeadlessPlatform::RepaintNow();
}

bool TerminalPlatform::BringRunningReaderForward(const char* /*className*/) {
  // There is no window to bring forward: the reader says who holds the lock. Any other
  // failure is the reader's own error box.
  if (!lockHeldElsewhere()) return false;
  std::fprintf(err_,
               "%s: another Quenmoor reader is open in this directory (it holds %s). Close "
               "it, or start this one in another directory.\n",
               options_.programName.c_str(), kProgressLockFileName);
  return true;
}

uint32_t TerminalPlatform::TickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  constexpr uint64_t kMsPerSecond = 1000;
  constexpr uint64_t kNsPerMs = 1000000;
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * kMsPerSecond +
                               static_cast<uint64_t>(now.tv_nsec) / kNsPerMs);
}

bool TerminalPlatform::NextLine(std::string* line) {
  // The input is read with read(2), not stdio, so that waiting for it can also wait for the
  // stop: a signal that arrives at any moment ends the wait.
  const int inFd = fileno(in_);
  while (true) {
    // The stop comes before any line still waiting in the buffer.
    pollfd stop = {options_.stopFd, POLLIN, 0};
    if (options_.stopFd >= 0 && poll(&stop, 1, 0) > 0) stopped_ = true;
    if (stopped_) return false;
    const size_t end = pending_.find('\n');
    if (end != std::string::npos || (inputEnded_ && !pending_.empty())) {
      const size_t taken = end == std::string::npos ? pending_.size() : end + 1;
      *line = pending_.substr(0, taken);
      pending_.erase(0, taken);
      return true;
    }
    // A line longer than any command or answer is cut there and the rest of it dropped, so
    // that no input can fill the memory.
    if (pending_.size() >= kMaxLine) {
      *line = pending_.substr(0, kMaxLine);
      pending_.clear();
      droppingLine_ = true;
      return true;
    }
    if (inputEnded_) return false;
    pollfd waits[2] = {{inFd, POLLIN, 0}, {options_.stopFd, POLLIN, 0}};
    const nfds_t count = options_.stopFd >= 0 ? 2 : 1;
    if (poll(waits, count, -1) < 0) {
      if (errno == EINTR) continue;
      inputEnded_ = true;
      continue;
    }
    if (count == 2 && waits[1].revents != 0) {
      stopped_ = true;
      return false;
    }
    char buffer[kReadChunk];
    const ssize_t n = read(inFd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      inputEnded_ = true;
      continue;
    }
    std::string_view got(buffer, static_cast<size_t>(n));
    if (droppingLine_) {
      const size_t end = got.find('\n');
      if (end == std::string_view::npos) continue;
      got.remove_prefix(end + 1);
      droppingLine_ = false;
    }
    pending_.append(got);
  }
}

bool TerminalPlatform::ReadLine(std::string* line) {
  line->clear();
  const bool any = NextLine(line);
  if (stopped_) PostClose();
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  if (any && options_.echo) std::fprintf(out_, "%s\n", line->c_str());
  return any;
}

// ---------------------------------------------------------------------------------------
// TerminalReader
// ---------------------------------------------------------------------------------------

TerminalReader::TerminalReader(const Book& book, PictureNames pictures, std::FILE* in,
                               std::FILE* out, std::FILE* err, TerminalOptions options)
    : options_(std::move(options)),
      pictures_(std::move(pictures)),
      out_(out),
      platform_(in, out, err, options_),
      reader_(book, platform_) {
  for (const PictureEntry& picture : book.pictures) {
    platform_.bitmaps[picture.resourceId] = Size{picture.width, picture.height};
  }
  for (uint16_t id = toolbar::kFirstBitmap; id <= toolbar::kLastBitmap; ++id) {
    platform_.bitmaps[id] = kToolbarBitmapSize;
  }
  platform_.AttachReader(&reader_);
}

int TerminalReader::Run() {
  running_ = true;
  if (!reader_.StartUp()) return 1;
  AfterEvent();
  std::string line;
  while (running_) {
    Prompt();
    if (!platform_.ReadLine(&line)) {
      reader_.OnCommand(command::kExit, 0);  // the end of the input quits, keeping the place
    } else {
      Handle(line);
    }
    AfterEvent();
  }
  reader_.OnDestroy();
  return reader_.ShutDown(0);
}

void TerminalReader::AfterEvent() {
  // The terminal shows the whole page at once: scroll requests have nothing to do.
  platform_.postedScrolls.clear();
  for (int tick = 0; running_; ++tick) {
    if (platform_.closePosted) {
      running_ = false;
      return;
    }
    if (platform_.pageRebuilt) ShowPage();
    if (!platform_.timerRunning || tick >= kMaxTimerTicks) return;
    reader_.OnTimer(kOpeningTimerId);
  }
}

void TerminalReader::ShowPage() {
  platform_.pageRebuilt = false;
  view_ = ViewPage(reader_, platform_, pictures_, options_.style);
  std::fprintf(out_, "\n%s\n%s", kPageRule, view_.text.c_str());
  std::fflush(out_);
}

void TerminalReader::Prompt() {
  std::string hint;
  if (!view_.choices.empty()) {
    hint = view_.choices.size() == 1 ? "1" : "1-" + std::to_string(view_.choices.size());
  }
  if (view_.editBoxes > 0) hint += std::string(hint.empty() ? "" : ", ") + "your answer";
  for (const Key& key : kKeys) {
    if (key.toolbarPosition < 0 || !platform_.toolbarEnabled[key.toolbarPosition]) continue;
    hint += std::string(hint.empty() ? "" : ", ") + key.key + " " + key.word;
  }
  hint += std::string(hint.empty() ? "" : ", ") + kMenuKey + " " + kMenuWord;
  std::fprintf(out_, "\n%s%s", WrapPlain("(" + hint + ")", options_.style.width).c_str(), kPrompt);
  std::fflush(out_);
}

void TerminalReader::ShowKeys() {
  std::fprintf(out_,
               "\nA number chooses; on a page with an answer box, type the answer "
               "(start it with %c if it could be taken for a key).\n",
               kAnswerMark);
  for (const Key& key : kKeys) {
    const bool off = key.toolbarPosition >= 0 && !platform_.toolbarEnabled[key.toolbarPosition];
    std::fprintf(out_, "  %-2s %-12s %s%s\n", key.key, key.word, key.help,
                 off ? " (not on this page)" : "");
  }
  std::fprintf(out_, "  %-2s %-12s %s\n  %-2s %-12s %s\n  %-2s %-12s %s\n", kBackKey, kBackWord,
               "take the last choice back", kLookKey, kLookWord, "show the page again", kMenuKey,
               kMenuWord, "this list");
}

void TerminalReader::Handle(const std::string& line) {
  const std::string input = Trimmed(line);
  if (input.empty()) return;
  if (view_.editBoxes > 0 && input[0] == kAnswerMark) return Answer(input.substr(1));
  const size_t number = ChoiceNumber(input);
  if (number >= 1 && number <= view_.choices.size()) return Choose(number);
  // The words of a choice choose it as its number does.
  for (size_t n = 0; n < view_.choices.size(); ++n) {
    if (Lower(view_.choices[n].label) == Lower(input)) return Choose(n + 1);
  }
  if (RunKey(Lower(input))) return;
  if (view_.editBoxes > 0) return Answer(input);
  if (view_.choices.empty()) {
    std::fprintf(out_, "No choice here: %s for the keys.\n", kMenuKey);
  } else {
    std::fprintf(out_, "Choose a number from 1 to %zu, or %s for the keys.\n", view_.choices.size(),
                 kMenuKey);
  }
}

bool TerminalReader::RunKey(const std::string& word) {
  if (word == kLookKey || word == kLookWord) {
    ShowPage();
    return true;
  }
  if (word == kMenuKey || word == kMenuWord) {
    ShowKeys();
    return true;
  }
  if (word == kBackKey || word == kBackWord) {
    if (!reader_.StepBack()) std::fprintf(out_, "There is no choice to take back.\n");
    return true;
  }
  for (const Key& key : kKeys) {
    if (word != key.key && word != key.word) continue;
    if (key.toolbarPosition >= 0 && !platform_.toolbarEnabled[key.toolbarPosition]) {
      std::fprintf(out_, "There is no %s on this page.\n", key.help);
      return true;
    }
    reader_.OnCommand(key.command, 0);
    return true;
  }
  return false;
}

void TerminalReader::Choose(size_t number) {
  const Choice& choice = view_.choices[number - 1];
  HeadlessControl* control = platform_.Control(choice.handle);
  if (control == nullptr || !control->alive) return;
  if (choice.checkBox) {
    // An automatic check box changes its state before it reports the click.
    control->checked = !control->checked;
    reader_.OnCommand(choice.commandId, 0);
    view_ = ViewPage(reader_, platform_, pictures_, options_.style);
    const Choice& now = view_.choices[number - 1];
    std::fprintf(out_, "[%zu] %s\n", number, now.label.c_str());
    return;
  }
  reader_.OnCommand(choice.commandId, 0);
  if (!platform_.pageRebuilt && !platform_.closePosted) std::fprintf(out_, "Nothing happens.\n");
}

void TerminalReader::Answer(const std::string& utf8) {
  const int n = reader_.EditBoxCount() - 1;  // the focus is in the page's last box
  if (n < 0 || n >= kMaxEditBoxes) return;
  HeadlessControl* box = platform_.Control(reader_.EditBox(n).handle);
  if (box == nullptr || !box->alive) return;
  std::string text = cp1252::FromUtf8(utf8);
  // The box takes no more characters than its limit, as the edit control would.
  if (box->maxChars > 0 && static_cast<int>(text.size()) > box->maxChars) {
    text.resize(static_cast<size_t>(box->maxChars));
  }
  box->text = text;
  reader_.OnEditKey(kEditBoxIdBase + n, kVkReturn);
  if (!platform_.pageRebuilt && !platform_.closePosted) std::fprintf(out_, "Nothing happens.\n");
}

}  // namespace qm::terminal
