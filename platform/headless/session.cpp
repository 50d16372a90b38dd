/*
 * Plays the message loop around a Reader that draws on a HeadlessPlatform. Events pass through
 * Deliver, which runs the reader's handler and, once no event is left open, drains the scrolls and
 * the close that the platform has queued. Time moves only in Wait, which works out timer firings
 * from the platform's timer fields. The query methods change nothing: they join the reader's page
 * records with the platform's control slots or filter its recorded calls. Sessions also find each
 * other through a process-wide list, so a second one on a directory in use can hand over to the
 * first.
 */
#include "platform/headless/session.h"

#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "display/page_reading.h"

namespace qm {

namespace {

// The toolbar's bitmaps (the help page shows them too).
constexpr Size kToolbarBitmapSize{toolbar::kBitmapWidth, toolbar::kBitmapHeight};
constexpr const char* kStopEntry = "-";

// Sessions alive in this process: a second reader over the same directory finds the first
// as a front end finds the running reader's window.
std::vector<Session*>& LiveSessions() {
  static std::vector<Session*> sessions;
  return sessions;
}

// Compares what the paths lead to, not their spelling, so "saves" and "./saves" match. A path that
// cannot be resolved counts as different instead of throwing.
bool SameDirectory(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

std::string MakeTemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qm-session-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards. An empty result
  // means failure, which Start turns into exit code 1.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace

Session::Session(const Book& book, std::string directory) : directory_(std::move(directory)) {
  if (directory_.empty()) {
    directory_ = MakeTemporaryDirectory();
    // Set only for a directory made here, so the destructor does not delete one the caller passed
    // in.
    ownsDirectory_ = !directory_.empty();
  }
  platform_.directory = directory_;
  for (const PictureEntry& picture : book.pictures) {
    platform_.bitmaps[picture.resourceId] = Size{picture.width, picture.height};
  }
  for (uint16_t id = toolbar::kFirstBitmap; id <= toolbar::kLastBitmap; ++id) {
    platform_.bitmaps[id] = kToolbarBitmapSize;
  }
  // The callback and the live list both hold this address, so a Session must stay where it was
  // built.
  platform_.duringModal = [this](const HeadlessOp& op) { OnMessageBox(op); };
  reader_ = std::make_unique<Reader>(book, platform_);
  platform_.Attach(reader_.get());
  LiveSessions().push_back(this);
}

Session::~Session() {
  auto& live = LiveSessions();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // An abandoned run skips OnDestroy and ShutDown and only gives up the lock, before the directory
  // that holds the file may be removed.
  if (running_) reader_->ReleaseProgressLock();
  if (ownsDirectory_) {
    std::error_code error;
    std::filesystem::remove_all(directory_, error);
  }
}

void Session::WriteProgressFile(const std::vector<uint8_t>& bytes) {
  std::ofstream out(ProgressFilePath(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool Session::Start() {
  // A session runs once: a later call only reports whether that run is still going, even after a
  // failed start.
  if (started_) return running_;
  started_ = true;
  if (directory_.empty()) {
    // No directory could be made: never fall back on the current one.
    exitCode_ = 1;
    return false;
  }
  Session* first = nullptr;
  for (Session* other : LiveSessions()) {
    if (other != this && other->running_ && SameDirectory(other->directory_, directory_)) {
      first = other;
    }
  }
  platform_.runningReader = first != nullptr;
  // Set before StartUp because a message box shown during start-up may deliver events, which
  // Deliver would otherwise drop. The raised depth_ keeps requests posted meanwhile queued until
  // the PumpPosted below.
  running_ = true;
  ++depth_;
  const bool opened = reader_->StartUp();
  --depth_;
  if (!opened) {
    running_ = false;
    exitCode_ = 1;
    if (first && platform_.broughtForward) first->broughtForward_ = true;
    return false;
  }
  // A close posted during start-up ends the run here and Start still returns true, so running()
  // tells whether events will be taken.
  PumpPosted();
  return true;
}

template <typename Event>
void Session::Deliver(Event event) {
  if (!running_) return;
  ++depth_;
  event();
  --depth_;
  // Inside a message box's modal loop the outer event is not finished: posted requests wait.
  if (depth_ == 0) PumpPosted();
}

void Session::PumpPosted() {
  while (running_) {
    // Checked before each scroll, so a posted close discards the scrolls still waiting.
    if (platform_.closePosted) {
      EndRun();
      return;
    }
    if (platform_.postedScrolls.empty()) return;
    const int request = platform_.postedScrolls.front();
    platform_.postedScrolls.pop_front();
    // Counts as an open event: if this scroll opens a message box, events delivered inside it do
    // not start a second pump. Scrolls posted by the handler join the queue and are taken by this
    // same loop.
    ++depth_;
    reader_->OnVScroll(request, 0);
    --depth_;
  }
}

void Session::EndRun() {
  // Cleared first, so that events sent from a message box during the shutdown are ignored and a
  // nested Close() does not end the run twice.
  running_ = false;
  platform_.timerRunning = false;
  platform_.postedScrolls.clear();
  reader_->OnDestroy();
  exitCode_ = reader_->ShutDown(0);
}

void Session::OnMessageBox(const HeadlessOp& op) {
  if (!duringMessageBox) return;
  // Copies the strings, so the message stays valid while events delivered by the callback record
  // further calls.
  SessionMessage message{op.text, op.caption, op.type == HeadlessOp::YesNo, op.flag};
  duringMessageBox(*this, message);
}

void Session::Paint() {
  Deliver([this] { platform_.RepaintNow(); });
}

void Session::Wait(int milliseconds) {
  if (!running_ || milliseconds < 0) return;
  // The whole span is added at once, so every timer handler run by this call already sees the
  // final tick count.
  platform_.tickCount += static_cast<uint32_t>(milliseconds);
  int left = milliseconds;
  while (running_ && platform_.timerRunning) {
    // Counting starts, not comparing periods, also notices a restart with the same period. With a
    // period of 2000, Wait(5000) fires twice and leaves timerDue_ at 1000, so Wait(1000) then
    // fires again.
    if (platform_.timerStarts != timerStartsSeen_) {
      timerStartsSeen_ = platform_.timerStarts;
      // At least 1, since a period of 0 would never use up the time left and the loop would not
      // end.
      timerDue_ = std::max(platform_.timerMs, 1);
    }
    if (timerDue_ > left) {
      timerDue_ -= left;
      return;
    }
    left -= timerDue_;
    // A timer that is not stopped fires again one period later.
    timerDue_ = std::max(platform_.timerMs, 1);
    Deliver([this] { reader_->OnTimer(kOpeningTimerId); });
  }
}

void Session::Timer(int timerId) {
  Deliver([this, timerId] { reader_->OnTimer(timerId); });
}

void Session::Command(int id, int notificationCode) {
  Deliver([this, id, notificationCode] { reader_->OnCommand(id, notificationCode); });
}

bool Session::Click(const std::string& caption) {
  if (!running_) return false;
  // Visibility is not checked, so a button scrolled out of the page area can be clicked too.
  for (const SessionButton& button : Buttons()) {
    if (button.caption != caption) continue;
    if (button.kind == ControlKind::CheckBox) {
      // An automatic check box changes its state before it reports the click.
      HeadlessControl* box = platform_.Control(platform_.FindControl(button.id));
      if (box) box->checked = !box->checked;
    }
    Command(button.id);
    return true;
  }
  return false;
}

bool Session::PressToolbar(int position) {
  if (!running_ || position < 0 || position >= toolbar::kButtonCount) return false;
  if (!platform_.toolbarEnabled[position]) return false;
  Command(platform_.toolbarCommand[position]);
  return true;
}

void Session::Key(int virtualKey, uint32_t modifiers) {
  Deliver([this, virtualKey, modifiers] { reader_->OnKeyDown(virtualKey, modifiers); });
}

void Session::Scroll(int request, int trackPosition) {
  Deliver([this, request, trackPosition] { reader_->OnVScroll(request, trackPosition); });
}

bool Session::Type(const std::string& text, int editIndex) {
  if (!running_) return false;
  const int count = reader_->EditBoxCount();
  // With three boxes, -1 picks index 2; with none it stays -1 and is refused below.
  const int n = editIndex < 0 ? count - 1 : editIndex;
  if (n < 0 || n >= count || n >= kMaxEditBoxes) return false;
  HeadlessControl* box = platform_.Control(reader_->EditBox(n).handle);
  if (!box || !box->alive) return false;
  // The control itself refuses characters beyond its limit (a limit of 0 means none).
  const int limit = box->maxChars;
  // Replaces the earlier text, and does so before the Return key is delivered, so the handler
  // finds it in the control. With a limit of 3, "north" becomes "nor".
  box->text = limit > 0 && static_cast<int>(text.size()) > limit
                  ? text.substr(0, static_cast<size_t>(limit))
                  : text;
  const int id = kEditBoxIdBase + n;
  Deliver([this, id] { reader_->OnEditKey(id, kVkReturn); });
  return true;
}

int Session::Close() {
  // Ends the run at once, even inside a message box, without delivering posted scrolls. Before
  // Start it does nothing and returns -1.
  if (running_) EndRun();
  return exitCode_;
}

std::string Session::ButtonText(int n) const {
  if (n < 0 || n >= reader_->ControlCount() || n >= kMaxButtons) return "[?]";
  const PageControl record = reader_->Control(n);
  const HeadlessControl* control = platform_.Control(record.handle);
  // The tick comes from the platform's control, because Click toggles it there.
  if (control && control->kind == ControlKind::CheckBox) {
    return (control->checked ? "[x] " : "[ ] ") + control->text;
  }
  if (record.picture >= 0) return "[[pic " + std::to_string(record.bitmap) + "]]";
  return "[" + std::string(record.caption) + "]";
}

std::string Session::PageText() const {
  // Plain text: breaks as newlines, pictures and controls in brackets, no alignment or bold.
  class PlainReading : public PageReading {
   public:
    explicit PlainReading(const Session& session) : session_(session) {}
    void Text(std::string_view text, bool) override { out.append(text); }
    void Heading(std::string_view text) override { out.append(text).append("\n"); }
    void LineBreak() override { out += "\n"; }
    void ParagraphBreak() override { out += "\n\n"; }
    void Tab() override { out += "\t"; }
    void Picture(uint16_t resourceId, bool) override {
      out += "[pic " + std::to_string(resourceId) + "]";
    }
    void Button(int index) override { out += session_.ButtonText(index); }
    void EditBox(int) override { out += "[edit]"; }
    std::string out;

   private:
    const Session& session_;
  };
  PlainReading reading(*this);
  // ReadPage calls the overrides above, which build up the text in out. Typed text is not
  // included; EditBoxes() returns it.
  ReadPage(reader_->PageItems(), reading);
  return reading.out;
}

std::vector<SessionButton> Session::Buttons() const {
  std::vector<SessionButton> buttons;
  for (int n = 0; n < reader_->ControlCount() && n < kMaxButtons; ++n) {
    const PageControl record = reader_->Control(n);
    const HeadlessControl* live = platform_.Control(record.handle);
    // Skipped controls leave no gap, so a position in the result can differ from the reader's
    // index n.
    if (live == nullptr || !live->alive) continue;
    const HeadlessControl& control = *live;
    SessionButton button;
    button.caption = record.caption[0] != '\0' ? std::string(record.caption) : control.text;
    button.id = control.commandId;
    button.kind = control.kind;
    button.picture = record.picture;
    button.visible = control.visible;
    button.checked = control.checked;
    buttons.push_back(button);
  }
  return buttons;
}

std::vector<SessionEditBox> Session::EditBoxes() const {
  std::vector<SessionEditBox> boxes;
  for (int n = 0; n < reader_->EditBoxCount() && n < kMaxEditBoxes; ++n) {
    const PageEditBox box = reader_->EditBox(n);
    const HeadlessControl* live = platform_.Control(box.handle);
    if (live == nullptr || !live->alive) continue;
    const HeadlessControl& control = *live;
    // The id is built from the reader's index, not the position in the result, so id minus
    // kEditBoxIdBase is the editIndex that Type expects.
    boxes.push_back(
        SessionEditBox{kEditBoxIdBase + n, box.maxChars, control.text, control.visible});
  }
  return boxes;
}

SessionToolbar Session::Toolbar() const {
  return SessionToolbar{platform_.toolbarEnabled[toolbar::kReturn],
                        platform_.toolbarEnabled[toolbar::kPrev],
                        platform_.toolbarEnabled[toolbar::kNext]};
}

std::vector<SessionMessage> Session::Messages() const {
  std::vector<SessionMessage> messages;
  // Built from the recorded calls, so nothing from before ClearRecord() or from a time with
  // recording off appears.
  for (const HeadlessOp& op : platform_.ops) {
    if (op.type == HeadlessOp::Message || op.type == HeadlessOp::YesNo) {
      messages.push_back(
          SessionMessage{op.text, op.caption, op.type == HeadlessOp::YesNo, op.flag});
    }
  }
  return messages;
}

std::vector<std::string> Session::Sounds() const {
  std::vector<std::string> sounds;
  for (const HeadlessOp& op : platform_.ops) {
    if (op.type == HeadlessOp::PlaySound) sounds.push_back(op.text);
    if (op.type == HeadlessOp::StopSound) sounds.push_back(kStopEntry);
  }
  return sounds;
}

std::string Session::ProgressFilePath() const {
  return (std::filesystem::path(directory_) / kProgressFileName).string();
}

bool Session::ProgressFileExists() const {
  std::error_code error;
  return std::filesystem::exists(ProgressFilePath(), error);
}

// Reads the file on disk, so it does not see progress kept in memory under progressInMemory. An
// absent file and an empty one both give no bytes; ProgressFileExists() tells them apart.
std::vector<uint8_t> Session::ProgressFile() const {
  std::ifstream in(ProgressFilePath(), std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qm
