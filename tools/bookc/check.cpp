/*
 * Checks a loaded book against the sizes and ranges the reader can hold and reports what it finds
 * as diagnostics, leaving the book unchanged. CheckBook runs one Checker, which goes through the
 * book information and the tables first, then each paragraph. A paragraph with text is analysed
 * once, and that result feeds three passes: the shape of the page, its commands one by one, and an
 * estimate of the display space it needs. The command pass also notes which paragraphs record
 * which restart point, so the restart table has to be checked last.
 */
#include "tools/bookc/check.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "tools/bookc/analysis.h"
#include "tools/bookc/cp1252.h"
#include "tools/bookc/markup.h"

namespace bookc {
namespace {

// Ranges of the table and record fields the values are stored in.
constexpr long kInt16Max = std::numeric_limits<int16_t>::max();
constexpr long kInt16Min = std::numeric_limits<int16_t>::min();
// Unsigned, unlike the two limits above: picture resource ids may use the whole range 0..65535.
constexpr long kUint16Max = std::numeric_limits<uint16_t>::max();
constexpr long kByteMax = std::numeric_limits<uint8_t>::max();
// Limit for the running sum of chances, which has to fit a signed byte: 127 passes, 128 is an
// error.
constexpr long kInt8Max = std::numeric_limits<int8_t>::max();
constexpr size_t kQuotedCommandLength = 40;            // how much of a command a message quotes
constexpr std::string_view kItemLetters = "BDPTUVvW";  // one display item each

// Takes a long so that int and long values share one helper; sizes are cast before they are passed
// in.
std::string Str(long value) { return std::to_string(value); }

// Page text is Windows-1252; messages are printed as UTF-8.
std::string Shown(const std::string& text) { return Windows1252ToUtf8(text); }

// The cut is made on the Windows-1252 bytes, before conversion, so it can't split a multi-byte
// UTF-8 character. A command of 40 characters is quoted whole; one of 41 shows its first 40 and
// then "...".
std::string Quote(const std::string& command) {
  if (command.size() <= kQuotedCommandLength) return "<" + Shown(command) + ">";
  return "<" + Shown(command.substr(0, kQuotedCommandLength)) + "...>";
}

// The page build's use of the display list and word buffer, counted as an upper bound:
// every block is taken as shown.
struct PageBudget {
  // Display list entries: text runs, a finished title, pictures, buttons and other commands that
  // take an entry.
  int items = 0;
  // Bytes of display text. Each text item costs its length plus one.
  int pool = 0;
  // Characters gathered since the last point where the reader hands its word buffer over. Title
  // text is not counted here.
  int wordBuffer = 0;
  // Limits the word buffer error to one per page; without it each further character would repeat
  // the message.
  bool wordBufferReported = false;
  bool titleOpen = false;
  // Length of the title so far, including text added by commands; it moves into the pool when <J>
  // closes the title.
  int titleLength = 0;
  // Line of the latest <H>, kept so that a title still open at the end of the page can be reported
  // where it began.
  int titleLine = 0;
};

// Meant for a single Run: recordedOn_ is filled during the paragraph pass and not cleared, and a
// second Run would report everything again. The book is held by reference and must outlive the
// checker.
class Checker {
 public:
  Checker(const BookSource& book, std::vector<Diagnostic>* diagnostics)
      : book_(book), sink_(diagnostics) {}

  void Run();

 private:
  void CheckInfo();
  void CheckVariables();
  void CheckRestarts();
  void CheckTables();
  void CheckParagraph(const ParagraphSource& p);
  void CheckPageShape(const ParagraphSource& p, const ParagraphAnalysis& a);
  void CheckCommand(const ParagraphSource& p, const CommandSite& site);
  void CheckButton(const ParagraphSource& p, const CommandSite& site);
  void CheckChances(const ParagraphSource& p, const CommandSite& site);
  void CheckAnswers(const ParagraphSource& p, const CommandSite& site);
  void CheckAssignment(const ParagraphSource& p, const CommandSite& site);
  void CheckCondition(const ParagraphSource& p, const CommandSite& site);
  void CheckRestartCommand(const ParagraphSource& p, const CommandSite& site);
  void CountBudget(const ParagraphSource& p, const ParagraphAnalysis& a);
  void CountCommand(const ParagraphSource& p, const CommandSite& site, PageBudget* budget);
  void CountText(const ParagraphSource& p, const MarkupElement& text, PageBudget* budget);

  // These lookups report a bad number themselves. The ones returning bool give true when the
  // number is a valid index into its table, so callers test the result before they index.
  bool Variable(long v, const std::string& file, int line, const std::string& what);
  bool Picture(long n, const std::string& file, int line, const std::string& what);
  bool Restart(long k, const std::string& file, int line);
  void Target(long reference, const std::string& file, int line, const std::string& what);
  void Paragraph(long number, const std::string& file, int line, const std::string& what,
                 bool textRequired);
  int DisplayLength(int variable) const;

  const BookSource& book_;
  DiagnosticSink sink_;
  // Filled by CheckRestartCommand and read by CheckRestarts. A page that records the same point
  // twice is listed twice, which doesn't matter to the search.
  std::map<int, std::vector<int>> recordedOn_;  // restart point -> paragraphs with <s *k>
};

// Variable numbers are indexes into book_.variables, so with 20 variables 0..19 pass and 20 is
// reported. The value stays a long until it has been compared, so a huge number can't wrap into
// the valid range.
bool Checker::Variable(long v, const std::string& file, int line, const std::string& what) {
  if (v >= 0 && v < static_cast<long>(book_.variables.size())) return true;
  sink_.Error(file, line,
              what + " %" + Str(v) + " is not a variable (0.." +
                  Str(static_cast<long>(book_.variables.size()) - 1) + ")");
  return false;
}

bool Checker::Picture(long n, const std::string& file, int line, const std::string& what) {
  if (n >= 0 && n < static_cast<long>(book_.pictures.size())) return true;
  sink_.Error(file, line,
              what + " " + Str(n) + " is not a picture (0.." +
                  Str(static_cast<long>(book_.pictures.size()) - 1) + ")");
  return false;
}

bool Checker::Restart(long k, const std::string& file, int line) {
  if (k >= 0 && k < static_cast<long>(book_.restarts.size())) return true;
  sink_.Error(file, line,
              "*" + Str(k) + " is not a restart point (0.." +
                  Str(static_cast<long>(book_.restarts.size()) - 1) + ")");
  return false;
}

// What is wrong with naming paragraph `number` as a page to show; empty when nothing is.
std::string ParagraphProblem(const BookSource& book, long number) {
  const ParagraphSource* p = book.Paragraph(number);
  if (p == nullptr) return "is outside 1.." + Str(book.ParagraphCount());
  if (p->HasText()) return "";
  return p->state == ParagraphSource::State::Absent ? "has no text (absent)" : "is empty";
}

// Takes a paragraph number, where Target takes a reference. A number outside the book is an error
// in any case; for a page that exists but has no text, textRequired chooses between error and
// warning. Both callers pass false, so a book can be built while such pages are still unwritten.
void Checker::Paragraph(long number, const std::string& file, int line, const std::string& what,
                        bool textRequired) {
  const std::string problem = ParagraphProblem(book_, number);
  if (problem.empty()) return;
  const std::string message = what + " paragraph " + Str(number) + " " + problem;
  const bool outside = book_.Paragraph(number) == nullptr;
  if (textRequired || outside) {
    sink_.Error(file, line, message);
  } else {
    sink_.Warning(file, line, message);
  }
}

// Commands store a paragraph as its number minus one, so reference 41 is looked up as paragraph
// 42, and the message names both. A target without text is an error, because the command would
// lead to a page with nothing to show.
void Checker::Target(long reference, const std::string& file, int line, const std::string& what) {
  const std::string problem = ParagraphProblem(book_, reference + 1);
  if (problem.empty()) return;
  sink_.Error(file, line,
              what + " " + Str(reference) + " leads to paragraph " + Str(reference + 1) +
                  ", which " + problem);
}

// Upper bound for the text a variable shows: a fixed length for a counter, otherwise the longest
// state name. States "on" and "off" give 3, and a variable without names gives 0. The number must
// already be a valid index.
int Checker::DisplayLength(int variable) const {
  const VariableSource& v = book_.variables[variable];
  if (v.kind == qm::Counter) return kCounterDisplayLength;
  size_t longest = 0;
  for (const std::string& name : v.stateNames) longest = std::max(longest, name.size());
  return static_cast<int>(longest);
}

void Checker::CheckInfo() {
  const BookInfoSource& info = book_.info;
  // The reader opens these pages by number: the story starts on 2, the menu shows 3 to 5.
  for (int number = qm::kFirstStoryParagraph; number <= qm::kCreditsParagraph; ++number) {
    const ParagraphSource* p = book_.Paragraph(number);
    // Pages beyond the end of the book are skipped here; only pages that exist without text are
    // reported.
    if (p == nullptr || p->HasText()) continue;
    const std::string message =
        "paragraph " + Str(number) + ", which the reader opens by " + "number, has no text";
    // The story can't start without its first page, so that one is an error; the menu pages give a
    // warning.
    if (number == qm::kFirstStoryParagraph) {
      sink_.Error(book_.infoFile, info.paragraphs.line, message);
    } else {
      sink_.Warning(book_.infoFile, info.paragraphs.line, message);
    }
  }
  // A number left at its default of 0 is checked as picture 0, so even a book that names neither
  // picture needs an entry in the picture table.
  Picture(info.logoPicture.value, book_.infoFile, info.logoPicture.line, "logoPicture");
  Picture(info.titlePicture.value, book_.infoFile, info.titlePicture.line, "titlePicture");
  if (info.title.value.empty()) sink_.Warning(book_.infoFile, info.title.line, "no title");
}

void Checker::CheckVariables() {
  for (const VariableSource& v : book_.variables) {
    const std::string& f = v.at.file;
    const int line = v.at.line;
    // Every kind but a counter has a list of values, one for each state, and the checks on listed
    // variables rest on that.
    const bool listed = v.kind != qm::Counter;
    // The 16-bit range is tested first, so a count far too large gives one error and not a second
    // one for the state index.
    if (v.count < 0 || v.count > kInt16Max) {
      sink_.Error(f, line, "count " + Str(v.count) + " is outside 0.." + Str(kInt16Max));
    } else if (listed && v.count > kMaxStateBytes) {
      sink_.Error(f, line,
                  "count " + Str(v.count) + " is above " + Str(kMaxStateBytes) +
                      ": a state index is one byte");
    }
    if (v.minimum < kInt16Min || v.minimum > kInt16Max) {
      sink_.Error(f, line, "minimum " + Str(v.minimum) + " does not fit 16 bits");
    }
    // The count is written separately from the values, so the two must agree: three names with
    // count 4 is an error.
    if (listed && static_cast<long>(v.ValueCount()) != v.count) {
      sink_.Error(
          f, line,
          Str(static_cast<long>(v.ValueCount())) + " values given for count " + Str(v.count));
    }
    if (!listed && !v.stateNames.empty()) {
      sink_.Warning(f, line, "a counter has no values: they are ignored");
    }
    for (long picture : v.statePictures) Picture(picture, f, line, "state picture");
    if (v.flag < 0 || v.flag > kByteMax || v.state < 0 || v.state > kByteMax) {
      sink_.Error(f, line, "initial flag and state must be bytes (0..255)");
    } else if (listed && v.count > 0 && v.state >= v.count) {
      // The state indexes the values whenever the variable is shown.
      sink_.Error(f, line, "initial state " + Str(v.state) + " is not below count " + Str(v.count));
    }
    // The detail page is held as a paragraph number, not as a reference, so it goes through
    // Paragraph and not through Target.
    Paragraph(v.detailParagraph, f, line, "detail page", false);
  }
  // Reported once, at the last entry of the table, and not for each variable over the limit. The
  // other tables do the same.
  if (book_.variables.size() > static_cast<size_t>(qm::kMaxVariables)) {
    sink_.Error(book_.variables.back().at.file, book_.variables.back().at.line,
                "more than " + Str(qm::kMaxVariables) + " variables");
  }
}

// Compares the restart table with the <s *k> commands found on the pages. CheckRestartCommand
// covers the opposite direction. If the table puts point 2 on paragraph 60 but <s *2> stands on
// 50, the command on 50 is reported there, and the table entry is reported here when page 60 has
// text.
void Checker::CheckRestarts() {
  for (const RestartSource& r : book_.restarts) {
    const std::string& f = r.at.file;
    // A restart point on a page not written yet is harmless (its button appears only once the
    // page has recorded it): a warning, so the book builds while it is being written.
    Paragraph(r.paragraph, f, r.at.line, "restart", false);
    // The extra one matches CountCommand, which also adds one character to the name when it counts
    // a restart button.
    if (static_cast<int>(r.name.size()) + 1 > kMaxWordLength) {
      sink_.Error(f, r.at.line, "name longer than the word buffer it is shown through");
    }
    // Indexing the map creates an empty list for a point that no page records, so the search below
    // finds nothing and the entry is reported.
    const std::vector<int>& on = recordedOn_[r.number];
    // A page that is missing or has no text was already reported by the call to Paragraph above,
    // so a second message for the same cause is held back.
    if (std::find(on.begin(), on.end(), r.paragraph) == on.end() &&
        book_.Paragraph(r.paragraph) != nullptr && book_.Paragraph(r.paragraph)->HasText()) {
      sink_.Error(f, r.at.line,
                  "restart point " + Str(r.number) + ": paragraph " + Str(r.paragraph) +
                      " has no <s *" + Str(r.number) + "> that records it");
    }
  }
  if (book_.restarts.size() > static_cast<size_t>(qm::kMaxRestartPoints)) {
    sink_.Error(book_.restarts.back().at.file, book_.restarts.back().at.line,
                "more than " + Str(qm::kMaxRestartPoints) + " restart points");
  }
}

void Checker::CheckTables() {
  for (const PictureSource& p : book_.pictures) {
    if (p.resourceId < 0 || p.resourceId > kUint16Max) {
      sink_.Error(p.at.file, p.at.line, "resource id " + Str(p.resourceId) + " is not 16-bit");
    }
    if (p.width < kInt16Min || p.width > kInt16Max || p.height < kInt16Min ||
        p.height > kInt16Max) {
      sink_.Error(p.at.file, p.at.line, "width and height must fit 16 bits");
    }
  }
  if (book_.pictures.size() > static_cast<size_t>(qm::kMaxPictures)) {
    sink_.Error(book_.pictures.back().at.file, book_.pictures.back().at.line,
                "more than " + Str(qm::kMaxPictures) + " pictures");
  }
  for (const SoundSource& s : book_.sounds) {
    if (s.name.empty()) sink_.Error(s.at.file, s.at.line, "sound without a resource name");
  }
  if (book_.sounds.size() > static_cast<size_t>(qm::kMaxSounds)) {
    sink_.Error(book_.sounds.back().at.file, book_.sounds.back().at.line,
                "more than " + Str(qm::kMaxSounds) + " sounds");
  }
}

void Checker::CheckButton(const ParagraphSource& p, const CommandSite& site) {
  const ButtonSpec& b = site.command.button;
  const std::string& f = p.at.file;
  switch (b.kind) {
    case ButtonSpec::Kind::Caption:
      // Captions are Windows-1252, so the byte count is the character count. The hard limit is
      // tested before the layout limit, so an overlong caption gives the error without the
      // warning.
      if (static_cast<int>(b.caption.size()) > kMaxCaptionLength) {
        sink_.Error(f, site.line,
                    "caption has " + Str(static_cast<long>(b.caption.size())) +
                        " characters; the reader holds " + Str(kMaxCaptionLength));
      } else if (static_cast<int>(b.caption.size()) > kUsualCaptionLength) {
        sink_.Warning(f, site.line,
                      "caption has " + Str(static_cast<long>(b.caption.size())) +
                          " characters, more than the " + Str(kUsualCaptionLength) +
                          " the buttons are laid out for");
      }
      break;
    case ButtonSpec::Kind::Picture:
      Picture(b.number, f, site.line, "button picture");
      break;
    case ButtonSpec::Kind::Variable:
      // Variable must come first: the && keeps a bad number from being used as an index in the two
      // tests after it.
      if (Variable(b.number, f, site.line, "button") &&
          book_.variables[b.number].kind == qm::NamedStates &&
          book_.variables[b.number].stateNames.empty()) {
        sink_.Error(f, site.line, "button shows %" + Str(b.number) + ", which has no state names");
      }
      break;
    case ButtonSpec::Kind::None:
      break;
  }
}

void Checker::CheckChances(const ParagraphSource& p, const CommandSite& site) {
  const ParsedCommand& c = site.command;
  const std::string& f = p.at.file;
  // CheckCommand sends only L and d here; each has its own range that the roll is made from.
  const int range = c.letter == 'L' ? kLuckRange : kPercentRange;
  long sum = 0;
  for (const Outcome& o : c.outcomes) {
    Target(o.target, f, site.line, "target");
    if (o.share <= 0) {
      sink_.Warning(f, site.line, "chance (" + Str(o.share) + ") is never taken");
    }
    // The sum is tested after each outcome. Shares of 70, 40 and 20 give 70, 110 and 130, so the
    // third one passes 127 and brings the error. The byte limit is tested before the range, so one
    // outcome gives at most one message about the sum.
    sum += o.share;
    if (sum > kInt8Max || o.share < -kInt8Max) {
      sink_.Error(f, site.line, "chances add up to " + Str(sum) + ": the reader keeps one byte");
    } else if (sum > range) {
      sink_.Warning(f, site.line,
                    "chances add up to " + Str(sum) + ", above " + Str(range) +
                        ": the failure target is never taken");
    }
    if (c.letter == 'L') break;  // later parts are not used by an L roll
  }
  // Checked even when the chances use up the whole range, since the target is still written in the
  // command.
  Target(c.elseTarget, f, site.line, "failure target");
}

void Checker::CheckAnswers(const ParagraphSource& p, const CommandSite& site) {
  const ParsedCommand& c = site.command;
  const std::string& f = p.at.file;
  for (const Outcome& o : c.outcomes) {
    Target(o.target, f, site.line, "target");
    if (static_cast<int>(o.answer.size()) > kMaxAnswerLength) {
      sink_.Error(f, site.line,
                  "answer '" + Shown(o.answer) + "' has " +
                      Str(static_cast<long>(o.answer.size())) + " characters; the reader keeps " +
                      Str(kMaxAnswerLength));
    } else if (o.answer.find_first_not_of(' ') == std::string::npos) {
      // Also reached by an answer with no characters at all, because the search for a non-blank
      // then finds nothing.
      sink_.Warning(f, site.line, "an empty answer never matches");
    }
  }
  Target(c.elseTarget, f, site.line, "target for other answers");
}

void Checker::CheckAssignment(const ParagraphSource& p, const CommandSite& site) {
  const ParsedCommand& c = site.command;
  const std::string& f = p.at.file;
  // Leaving on a bad number protects the table lookup further down.
  if (!Variable(c.variable, f, site.line,
                c.letter == 'N' || c.letter == 'Q' ? "marker" : "assigned")) {
    return;
  }
  using Form = ParsedCommand::ValueForm;
  if (c.valueForm == Form::Variable || c.valueForm == Form::MinusVariable) {
    // In these two forms the value is itself a variable number. The result can be ignored, as
    // nothing is indexed with it afterwards.
    Variable(c.value, f, site.line, "value");
  }
  const VariableSource& v = book_.variables[c.variable];
  if (c.letter == 'R' && c.valueForm == Form::Number) {
    // Count 5 with minimum 0 allows 0..4. With count 0 and minimum 3, count - 1 would be -1, below
    // the minimum, so the upper end is raised to 3 and the value 3 passes.
    const long highest = std::max(v.count - 1, v.minimum);
    if (c.value > highest || c.value < v.minimum) {
      sink_.Warning(f, site.line,
                    "value " + Str(c.value) + " is outside %" + Str(c.variable) + "'s range " +
                        Str(v.minimum) + ".." + Str(v.count - 1) + ": the reader clamps it");
    }
  }
}

void Checker::CheckCondition(const ParagraphSource& p, const CommandSite& site) {
  const std::string& f = p.at.file;
  std::vector<int> variables;
  std::string error;
  int depth = 0;
  // The bookc:: prefix is needed: inside this class the plain name finds the member function and
  // hides the free one that parses the condition.
  if (!bookc::CheckCondition(site.command.condition, &variables, &error, &depth)) {
    sink_.Error(f, site.line, "condition '" + Shown(site.command.condition) + "': " + error);
  }
  // One entry of the stack can't be used, so a depth equal to its size is already an error.
  if (depth >= kConditionStackSize) {
    sink_.Error(f, site.line,
                "condition needs " + Str(depth) + " stack entries; the reader holds " +
                    Str(kConditionStackSize - 1));
  }
  // Runs even after a syntax error, so variables collected before the parse failed are still
  // checked.
  for (int v : variables) Variable(v, f, site.line, "condition reads");
}

void Checker::CheckRestartCommand(const ParagraphSource& p, const CommandSite& site) {
  const ParsedCommand& c = site.command;
  // A number outside the table stops here, before it is used as a key or an index.
  if (!Restart(c.restart, p.at.file, site.line)) return;
  // A <u *k> button may stand on any page and records nothing, so it is neither noted nor compared
  // with the table.
  if (c.letter == 'u') return;
  recordedOn_[c.restart].push_back(p.number);
  const RestartSource& r = book_.restarts[c.restart];
  if (r.paragraph != p.number) {
    sink_.Error(p.at.file, site.line,
                "<s *" + Str(c.restart) + "> on paragraph " + Str(p.number) + ", but " + r.at.file +
                    ":" + Str(r.at.line) + " gives restart point " + Str(c.restart) +
                    " paragraph " + Str(r.paragraph));
  }
}

void Checker::CheckCommand(const ParagraphSource& p, const CommandSite& site) {
  const ParsedCommand& c = site.command;
  const std::string& f = p.at.file;
  for (const MarkupProblem& problem : c.problems) {
    const std::string message = Quote(site.text) + ": " + problem.message;
    // Problem offsets count from the start of the command. Adding the site's offset gives the
    // position in the page text, so a command spread over several source lines is reported on the
    // line where the problem is.
    const int line = p.LineAt(site.offset + problem.offset);
    if (problem.severity == Severity::Error) {
      sink_.Error(f, line, message);
    } else {
      sink_.Warning(f, line, message);
    }
  }
  // Tested before unknown commands are left, so an overlong command is reported whether its letter
  // is known or not.
  if (static_cast<int>(site.text.size()) > kMaxCommandLength) {
    sink_.Error(f, site.line,
                "command has " + Str(static_cast<long>(site.text.size())) +
                    " characters; the reader holds " + Str(kMaxCommandLength));
  }
  if (!c.known) {
    sink_.Warning(f, site.line, "unknown command " + Quote(site.text) + " does nothing");
    // The checks below rely on the parsed fields, which say nothing useful for an unknown letter.
    return;
  }
  if ((c.letter == 'H' || c.letter == 'J') && site.inBlock) {
    sink_.Warning(f, site.line, "title command inside a conditional block");
  }
  switch (c.letter) {
    case 'A':
      if (c.number < 0 || c.number >= static_cast<int>(book_.sounds.size())) {
        sink_.Error(f, site.line,
                    "sound " + Str(c.number) + " is not in the sound table (0.." +
                        Str(static_cast<long>(book_.sounds.size()) - 1) + ")");
      }
      break;
    case 'V':
    case 'v':
      Picture(c.number, f, site.line, "picture");
      break;
    case 'W':
      if (c.number < 0 || c.number > kMaxAlignment) {
        sink_.Error(f, site.line, "alignment " + Str(c.number) + " is not 0, 1 or 2");
      }
      break;
    case 'n':
    case 'p':
      Target(c.number, f, site.line, c.letter == 'n' ? "Next target" : "Prev target");
      break;
    case 's':
    case 'u':
      CheckRestartCommand(p, site);
      break;
    case 'l':
      // As for buttons, the range test guards the lookup. A counter or picture variable needs no
      // state names, so it passes.
      if (Variable(c.variable, f, site.line, "shown") &&
          book_.variables[c.variable].kind == qm::NamedStates &&
          book_.variables[c.variable].stateNames.empty()) {
        sink_.Error(f, site.line, "<l %" + Str(c.variable) + "> shows a variable without names");
      }
      break;
    case 'N':
    case 'Q':
    case 'R':
    case 'r':
      CheckAssignment(p, site);
      break;
    case 'L':
    case 'd':
      CheckChances(p, site);
      break;
    case 'S':
      CheckAnswers(p, site);
      break;
    case 'O':
    case 'o':
      CheckCondition(p, site);
      break;
    default:
      break;
  }
  if (c.hotword && c.letter != 'S') CheckButton(p, site);
  // Covers the single target field. Targets that come from a number, from outcomes or from the
  // failure branch were checked in the switch above.
  if (c.hasTarget) Target(c.target, f, site.line, "target");
}

// Title text just lengthens the title, which CountCommand turns into one item at <J>. Other text
// is an item of its own and is also run through the word buffer character by character, carrying
// on from the count that earlier text left.
void Checker::CountText(const ParagraphSource& p, const MarkupElement& text, PageBudget* budget) {
  const int length = static_cast<int>(text.text.size());
  if (text.inTitle) {
    budget->titleLength += length;
    return;
  }
  ++budget->items;
  budget->pool += length + 1;
  for (size_t i = 0; i < text.text.size(); ++i) {
    ++budget->wordBuffer;
    if (budget->wordBuffer > kMaxWordLength && !budget->wordBufferReported) {
      // begin + i is the character's place in the whole page text, so the error names the source
      // line where the buffer overflows, not the one where the text starts.
      sink_.Error(p.at.file, p.LineAt(text.begin + i),
                  "more than " + Str(kMaxWordLength) +
                      " characters without a space the reader could break at");
      budget->wordBufferReported = true;
    }
    // A space empties the buffer only once more than kLongTextFlush characters are waiting.
    // Earlier spaces leave the count running, so ordinary words add up until that point.
    if (text.text[i] == ' ' && budget->wordBuffer > kLongTextFlush) budget->wordBuffer = 0;
  }
}

// Adds the most that one command can put on the page. The branches exclude each other, so a
// command that matches an earlier one isn't counted again as a hotword.
void Checker::CountCommand(const ParagraphSource& p, const CommandSite& site, PageBudget* budget) {
  const ParsedCommand& c = site.command;
  const std::string& f = p.at.file;
  const bool title = site.inTitle;
  if (!title) budget->wordBuffer = 0;  // a '<' hands the pending text over
  // Text a command adds: into the title, or as a text item of its own.
  const auto add_text = [&](int length) {
    if (title) {
      budget->titleLength += length;
    } else {
      ++budget->items;
      budget->pool += length + 1;
    }
  };
  if (c.letter == 'H') {
    if (budget->titleOpen) sink_.Error(f, site.line, "<H> while the title is still open");
    budget->titleOpen = true;
    // Starts the length afresh, so a second <H> doesn't carry over text from a title that was
    // never closed.
    budget->titleLength = 0;
    budget->titleLine = site.line;
  } else if (c.letter == 'J') {
    if (!budget->titleOpen) sink_.Warning(f, site.line, "<J> without <H>");
    if (budget->titleLength > kMaxTitleLength) {
      sink_.Error(f, site.line,
                  "title has up to " + Str(budget->titleLength) + " characters; the reader holds " +
                      Str(kMaxTitleLength));
    }
    ++budget->items;
    // The whole title becomes one text item: 20 characters cost one item and 21 bytes of pool.
    budget->pool += budget->titleLength + 1;
    budget->titleOpen = false;
    budget->titleLength = 0;
  } else if (kItemLetters.find(c.letter) != std::string_view::npos) {
    ++budget->items;
  } else if (c.letter == 'a') {
    add_text(1);
  } else if (c.letter == 'l' && c.variable >= 0 &&
             c.variable < static_cast<int>(book_.variables.size())) {
    if (book_.variables[c.variable].kind == qm::PictureStates) {
      if (title) {
        sink_.Error(f, site.line,
                    "picture variable shown in a title (Images not allowed in title)");
      }
      ++budget->items;
    } else {
      add_text(DisplayLength(c.variable));
    }
  } else if (c.letter == 'u' && c.restart >= 0 &&
             c.restart < static_cast<int>(book_.restarts.size())) {
    // Outside a title this takes two items, one for the button and one for its text. A name of 4
    // characters is added as 5, which costs 6 bytes of pool.
    ++budget->items;
    add_text(static_cast<int>(book_.restarts[c.restart].name.size()) + 1);
  } else if (c.hotword) {
    ++budget->items;
  }
}

// Walks the page in order with a fresh budget. Commands inside conditional blocks are all counted,
// so a page can be reported although no single showing of it would need that much.
void Checker::CountBudget(const ParagraphSource& p, const ParagraphAnalysis& a) {
  PageBudget budget;
  size_t next = 0;
  for (const MarkupElement& element : a.markup.elements) {
    if (element.kind == MarkupElement::Kind::Text) {
      CountText(p, element, &budget);
    } else {
      // Elements and commands are read in step, so this needs a.commands to hold one entry for
      // each command element, in the same order.
      CountCommand(p, a.commands[next++], &budget);
    }
  }
  const std::string& f = p.at.file;
  if (budget.titleOpen) {
    sink_.Error(f, budget.titleLine, "title <H> is not closed by <J> on this page");
  }
  if (budget.items > kMaxDisplayItems) {
    sink_.Error(f, p.at.line,
                "page may need " + Str(budget.items) + " display items; the reader holds " +
                    Str(kMaxDisplayItems));
  }
  if (budget.pool > kDisplayTextPool) {
    sink_.Error(f, p.at.line,
                "page may need " + Str(budget.pool) + " bytes of display text; the reader holds " +
                    Str(kDisplayTextPool));
  }
}

void Checker::CheckPageShape(const ParagraphSource& p, const ParagraphAnalysis& a) {
  const std::string& f = p.at.file;
  // One character is added to the text, so a page of exactly qm::kPageTextLimit characters is
  // already too long.
  const long assembled = static_cast<long>(p.text.size()) + 1;
  if (assembled > qm::kPageTextLimit) {
    sink_.Error(f, p.at.line,
                "page text assembles to " + Str(assembled) + " characters; the reader holds " +
                    Str(qm::kPageTextLimit));
  }
  if (!a.markup.endsWithCommand) {
    // The subtraction needs text that isn't empty; CheckParagraph makes sure of that before it
    // calls this.
    sink_.Error(f, p.LineAt(p.text.size() - 1),
                "page does not end with a command: text after the last '>' is not shown");
  }
  // The first command must be <H> and must also be the first element, so text in front of the
  // title counts as untitled. The test for an empty command list comes first, as front() needs an
  // entry.
  const bool titled = !a.commands.empty() && a.commands.front().command.letter == 'H' &&
                      a.markup.elements.front().kind == MarkupElement::Kind::Command;
  if (!titled) sink_.Warning(f, p.LineAt(0), "page does not start with its title <H>...<J>");
  if (a.hotwordCount >= kMaxHotwordDefinitions) {
    sink_.Error(f, p.at.line,
                "page may define " + Str(a.hotwordCount) +
                    " hotwords in one build; keep it below " + Str(kMaxHotwordDefinitions));
  }
  if (p.ending && a.hasChoices) {
    sink_.Warning(f, p.at.line, "page is marked as an ending but offers choices");
  }
  // Pages before the first story paragraph, such as detail pages, are not expected to lead on.
  if (!p.ending && !a.hasWayForward && p.number >= FirstStoryParagraph(book_)) {
    sink_.Warning(f, p.at.line,
                  "story page has no way forward and is not marked as an ending "
                  "('@ " +
                      Str(p.number) + " ending ...')");
  }
}

void Checker::CheckParagraph(const ParagraphSource& p) {
  // Pages without text stop here, which is what lets the code below subtract one from the text
  // size.
  if (!p.HasText()) {
    if (p.ending) sink_.Warning(p.at.file, p.at.line, "ending mark on a page without text");
    return;
  }
  const ParagraphAnalysis a = AnalyzeParagraph(book_, p);
  for (const MarkupProblem& problem : a.markup.problems) {
    // A problem may be placed at the very end of the text, so its offset is held to the last
    // character before the line is looked up.
    const int line = p.LineAt(std::min(problem.offset, p.text.size() - 1));
    if (problem.severity == Severity::Error) {
      sink_.Error(p.at.file, line, problem.message);
    } else {
      sink_.Warning(p.at.file, line, problem.message);
    }
  }
  CheckPageShape(p, a);
  for (const CommandSite& site : a.commands) CheckCommand(p, site);
  CountBudget(p, a);
}

void Checker::Run() {
  CheckInfo();
  CheckVariables();
  CheckTables();
  for (const ParagraphSource& p : book_.paragraphs) CheckParagraph(p);
  CheckRestarts();  // after the paragraphs, which note where each <s *k> stands
}

}  // namespace

// By default variable n has its detail page on paragraph n + 11. With 20 variables those pages
// fill 11..30, and the story pages after them begin at 31.
int FirstStoryParagraph(const BookSource& book) {
  return kDetailParagraphOffset + static_cast<int>(book.variables.size());
}

bool CheckBook(const BookSource& book, std::vector<Diagnostic>* diagnostics) {
  // The list may already hold diagnostics from loading. Remembering its size lets the result
  // depend on this check alone: true means it added no errors, though it may have added warnings.
  const size_t before = diagnostics->size();
  Checker(book, diagnostics).Run();
  return CountSeverity(std::vector<Diagnostic>(diagnostics->begin() + static_cast<long>(before),
                                               diagnostics->end()),
                       Severity::Error) == 0;
}

}  // namespace bookc
