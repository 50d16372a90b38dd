/*
 * Turns a page's items into wrapped UTF-8 terminal text plus the list of choices the reader can
 * pick by number. ViewPage hands a TerminalReading to ReadPage, which calls it back for the items;
 * text goes to a Wrapper, while buttons and edit boxes are also recorded in the PageView. The
 * Wrapper gathers pieces into a word, words into a line and lines into the output, so what was
 * added last reaches the output only through Finish. Page text is Windows-1252 and is converted on
 * the way in; widths are measured on the UTF-8 result.
 */
#include "platform/terminal/page_view.h"

#include <algorithm>
#include <string_view>

#include "display/page_reading.h"
#include "platform/cp1252.h"

namespace qm::terminal {

namespace {

constexpr const char* kBoldOn = "\x1b[1m";
constexpr const char* kBoldOff = "\x1b[0m";
constexpr int kTabWidth = 4;
constexpr int kMinimumWidth = 20;

struct Segment {
  std::string text;  // UTF-8
  bool bold = false;
};

// Fills lines word by word. A word is a run of pieces with no space between them; pieces
// keep their own boldness.
class Wrapper {
 public:
  // A width below kMinimumWidth is raised to it, so the wrapping arithmetic never meets a zero or
  // negative width.
  explicit Wrapper(const ViewStyle& style)
      : width_(std::max(style.width, kMinimumWidth)), ansi_(style.bold) {}

  void Piece(std::string utf8, bool bold) {
    wordWidth_ += DisplayWidth(utf8);
    word_.push_back(Segment{std::move(utf8), bold});
  }
  // Text from the page: spaces separate words, and runs of them count as one.
  void Text(std::string_view cp1252, bool bold) {
    // The loop runs one step past the end to flush the last word, but calls Space only for a real
    // space. "a  b" therefore leaves "b" open, and a following call that starts with a letter
    // continues the same word, even in other boldness.
    size_t start = 0;
    for (size_t i = 0; i <= cp1252.size(); ++i) {
      if (i < cp1252.size() && cp1252[i] != ' ') continue;
      if (i > start) Piece(cp1252::ToUtf8(cp1252.substr(start, i - start)), bold);
      if (i < cp1252.size()) Space();
      start = i + 1;
    }
  }
  void Space() {
    EndWord();
    pendingSpace_ = true;
  }
  // A picture, button or box: kept on one line when it fits one, and a word of its own
  // whatever touches it.
  void Token(std::string utf8, bool bold) {
    Space();
    // As a single piece the label keeps its inner spaces and cannot be broken at them. At width 20
    // an answer box of 10 letters takes 9 + 10 + 1 = 20 columns and stays whole; with 11 letters
    // it is split after "[answer:".
    if (DisplayWidth(utf8) <= width_) {
      Piece(std::move(utf8), bold);
    } else {
      size_t start = 0;
      for (size_t end; (end = utf8.find(' ', start)) != std::string::npos; start = end + 1) {
        if (end > start) Piece(utf8.substr(start, end - start), bold);
        Space();
      }
      Piece(utf8.substr(start), bold);
    }
    Space();
  }
  void LineBreak() {
    EndWord();
    EndLine(true);
  }
  void OwnLine(std::string utf8) {
    EndWord();
    EndLine(false);
    Token(std::move(utf8), false);
    EndWord();
    EndLine(false);
  }
  void ParagraphBreak() {
    EndWord();
    EndLine(false);
    BlankLine();
  }
  // The four spaces form a word of their own: a fixed advance, not a move to the next tab stop.
  void Tab() {
    EndWord();
    Piece(std::string(kTabWidth, ' '), false);
    EndWord();
  }
  // A line of its own, set apart by blank lines.
  void Heading(std::string_view cp1252) {
    EndWord();
    EndLine(false);
    BlankLine();
    Text(cp1252, true);
    EndWord();
    EndLine(false);
    BlankLine();
  }
  // The indent is worked out when a line ends, so the line gathered so far must be written before
  // the alignment changes.
  void Align(Alignment alignment) {
    EndWord();
    EndLine(false);
    alignment_ = alignment;
  }
  // Trailing blank lines are dropped, leaving one newline at the end. The output is moved out, so
  // this is the last call on a Wrapper.
  std::string Finish() {
    EndWord();
    EndLine(false);
    while (out_.size() >= 2 && out_.compare(out_.size() - 2, 2, "\n\n") == 0) out_.pop_back();
    return std::move(out_);
  }

 private:
  void EndWord() {
    if (word_.empty()) return;
    // The space counts towards the fit: at width 20 with 15 columns used, a 4-column word fits (15
    // + 1 + 4) and a 5-column word starts a new line. EndLine clears the pending space, so the new
    // line does not begin with one. A word wider than the line is not cut; it overflows on a line
    // of its own.
    const int space = lineWidth_ > 0 && pendingSpace_ ? 1 : 0;
    if (lineWidth_ > 0 && lineWidth_ + space + wordWidth_ > width_) EndLine(false);
    if (lineWidth_ > 0 && pendingSpace_) {
      // A space between two bold words is bold too, so that the run is one.
      line_.push_back(Segment{" ", line_.back().bold && word_.front().bold});
      ++lineWidth_;
    }
    for (Segment& s : word_) line_.push_back(std::move(s));
    lineWidth_ += wordWidth_;
    word_.clear();
    wordWidth_ = 0;
    pendingSpace_ = false;
  }
  // Ends the current line; an empty one is written only when forced (a line break), and
  // never more than one blank line in a row.
  void EndLine(bool force) {
    pendingSpace_ = false;
    if (line_.empty()) {
      if (force) BlankLine();
      return;
    }
    // With width 40 and a 10-column line there are 30 columns of room: centred text is indented by
    // 15, right-aligned text by 30. An overflowing line gets no indent.
    const int room = std::max(width_ - lineWidth_, 0);
    const int indent = alignment_ == Alignment::Centre  ? room / 2
                       : alignment_ == Alignment::Right ? room
                                                        : 0;
    while (!line_.empty() && line_.back().text == " ") line_.pop_back();
    std::string text(static_cast<size_t>(indent), ' ');
    bool bold = false;
    // Escapes are written only where boldness changes, and a line that ends bold is closed, so
    // every line stands alone and a bold run going on below is opened again there.
    for (const Segment& s : line_) {
      if (ansi_ && s.bold != bold) text += s.bold ? kBoldOn : kBoldOff;
      bold = s.bold;
      text += s.text;
    }
    if (ansi_ && bold) text += kBoldOff;
    out_ += text + "\n";
    line_.clear();
    lineWidth_ = 0;
  }
  void BlankLine() {
    // Nothing is added at the very top or after an existing blank line. The min keeps the offset
    // in range when the output is a single character.
    if (out_.empty() || out_.compare(out_.size() - std::min<size_t>(out_.size(), 2),
                                     std::string::npos, "\n\n") == 0) {
      return;
    }
    out_ += "\n";
  }

  int width_;
  bool ansi_;
  Alignment alignment_ = Alignment::Left;
  std::vector<Segment> line_;
  int lineWidth_ = 0;
  std::vector<Segment> word_;
  int wordWidth_ = 0;
  // Set by Space and used up by the next word that ends; it becomes a real space only if the line
  // already has content.
  bool pendingSpace_ = false;
  std::string out_;
};

// A toolbar key takes precedence over a description. The result is always enclosed in one pair of
// brackets, which AddButton relies on.
std::string PictureLabel(uint16_t bitmap, const PictureNames& pictures) {
  for (const auto& key : kToolbarKeys) {
    if (key.bitmap == bitmap) return std::string("[") + key.key + "]";
  }
  const auto it = pictures.find(bitmap);
  return it == pictures.end() || it->second.empty() ? "[picture]" : "[picture: " + it->second + "]";
}

// Gives null both for a handle without a control and for a control no longer alive, so callers
// need one test.
const HeadlessControl* LiveControl(const HeadlessPlatform& platform, ControlHandle handle) {
  const HeadlessControl* control = platform.Control(handle);
  return control != nullptr && control->alive ? control : nullptr;
}

// Adds button n of the page as the next numbered choice.
void AddButton(const ReaderEvents& reader, const HeadlessPlatform& platform,
               const PictureNames& pictures, int n, Wrapper* wrapper, PageView* view) {
  // A button that is skipped here or below takes no number, so the numbers shown stay consecutive.
  if (n < 0 || n >= reader.ControlCount() || n >= kMaxButtons) return;
  const PageControl record = reader.Control(n);
  const HeadlessControl* control = LiveControl(platform, record.handle);
  if (control == nullptr) return;
  Choice choice;
  choice.commandId = control->commandId;
  choice.handle = record.handle;
  choice.checkBox = control->kind == ControlKind::CheckBox;
  if (choice.checkBox) {
    choice.label = (control->checked ? "[x] " : "[ ] ") + cp1252::ToUtf8(control->text);
  } else if (record.picture >= 0) {
    const std::string picture = PictureLabel(record.bitmap, pictures);
    // Strips the outer brackets, so "[picture: a door]" is shown as "[3] picture: a door".
    choice.label = picture.substr(1, picture.size() - 2);
  } else {
    choice.label = cp1252::ToUtf8(std::string_view(record.caption));
  }
  // Must come before the label is built: the number shown is the new size, so choice N is
  // choices[N - 1].
  view->choices.push_back(choice);
  wrapper->Token("[" + std::to_string(view->choices.size()) + "] " + choice.label, record.bold);
}

void AddEditBox(const ReaderEvents& reader, int n, Wrapper* wrapper, PageView* view) {
  if (n < 0 || n >= reader.EditBoxCount() || n >= kMaxEditBoxes) return;
  // At least one underscore is drawn, even for a limit of zero.
  const int letters = std::max<int>(reader.EditBox(n).maxChars, 1);
  ++view->editBoxes;
  wrapper->Token("[answer: " + std::string(static_cast<size_t>(letters), '_') + "]", false);
}

}  // namespace

// The text is already UTF-8, so it goes through Piece; Text would convert it a second time. Only
// spaces separate words here.
std::string WrapPlain(const std::string& utf8, int width) {
  ViewStyle style;
  style.width = width;
  Wrapper wrapper(style);
  size_t start = 0;
  for (size_t end; (end = utf8.find(' ', start)) != std::string::npos; start = end + 1) {
    if (end > start) wrapper.Piece(utf8.substr(start, end - start), false);
    wrapper.Space();
  }
  wrapper.Piece(utf8.substr(start), false);
  return wrapper.Finish();
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é" is two bytes but one
// column.
int DisplayWidth(const std::string& utf8) {
  int width = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

namespace {

// The page as the terminal shows it: wrapped text, pictures by name, numbered choices.
class TerminalReading : public PageReading {
 public:
  TerminalReading(const ReaderEvents& reader, const HeadlessPlatform& platform,
                  const PictureNames& pictures, const ViewStyle& style, PageView* view)
      : reader_(reader), platform_(platform), pictures_(pictures), wrapper_(style), view_(view) {}

  void Text(std::string_view text, bool bold) override { wrapper_.Text(text, bold); }
  void Heading(std::string_view text) override { wrapper_.Heading(text); }
  void Align(Alignment alignment) override { wrapper_.Align(alignment); }
  void ParagraphBreak() override { wrapper_.ParagraphBreak(); }
  void LineBreak() override { wrapper_.LineBreak(); }
  void Tab() override { wrapper_.Tab(); }
  void Picture(uint16_t resourceId, bool inLine) override {
    const std::string label = PictureLabel(resourceId, pictures_);
    if (inLine) {
      wrapper_.Token(label, false);
    } else {
      wrapper_.OwnLine(label);  // a picture that is not in line ends its line
    }
  }
  void EditBox(int index) override { AddEditBox(reader_, index, &wrapper_, view_); }
  void Button(int index) override {
    AddButton(reader_, platform_, pictures_, index, &wrapper_, view_);
  }
  std::string Finish() { return wrapper_.Finish(); }

 private:
  // References and a bare pointer: the reader, platform, names and view must outlive this object.
  const ReaderEvents& reader_;
  const HeadlessPlatform& platform_;
  const PictureNames& pictures_;
  Wrapper wrapper_;
  PageView* view_;
};

}  // namespace

PageView ViewPage(const ReaderEvents& reader, const HeadlessPlatform& platform,
                  const PictureNames& pictures, const ViewStyle& style) {
  PageView view;
  TerminalReading reading(reader, platform, pictures, style, &view);
  ReadPage(reader.PageItems(), reading);
  // Only after ReadPage, since the last word and line are still held in the wrapper until Finish.
  view.text = reading.Finish();
  return view;
}

}  // namespace qm::terminal
