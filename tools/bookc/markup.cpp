/*
 * Splits a page into text and command elements, reads the arguments of a single command, and
 * checks the grammar of a condition. The page scan is a character-driven state machine that cuts a
 * new element at each command or block edge. Argument reading starts from a command element's text
 * and moves one shared cursor from left to right, so the order of the reading steps is the syntax.
 * Both note a problem and carry on with what the reader would use, while the condition check is a
 * recursive descent that stops at its first error. The entry points at the end each run a
 * short-lived object that is used once.
 */
#include "tools/bookc/markup.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string_view>

#include "tools/bookc/cp1252.h"

namespace bookc {
namespace {

constexpr std::string_view kConditionalLetters = "OoEu";
constexpr std::string_view kPlainLetters = "BCDFGHIJKPTUa";  // no arguments
constexpr std::string_view kNumberLetters = "AVvWnp";        // one number after the letter
constexpr long kInt16Max = std::numeric_limits<int16_t>::max();
constexpr long kInt16Min = std::numeric_limits<int16_t>::min();
constexpr long kNumberCap = 1000000;  // stops runaway digit strings from overflowing

// False for '\0', the letter of an empty command: a string_view made from a literal leaves out the
// terminator.
bool IsConditionalLetter(char c) { return kConditionalLetters.find(c) != std::string_view::npos; }

// ---------------------------------------------------------------------------------------
// Scanner
// ---------------------------------------------------------------------------------------

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  PageMarkup Run();

 private:
  // BetweenWords holds at the page start and after a command or brace, where leading spaces are
  // dropped. AwaitBlock lasts from a conditional command to its '{', or to whatever shows that no
  // block follows.
  enum class State { InWord, InCommand, BetweenWords, AwaitBlock };

  void Problem(size_t offset, Severity severity, std::string message) {
    page_.problems.push_back({offset, severity, std::move(message)});
  }
  void FlushText(size_t end);
  void BeginCommand(size_t at);
  void FinishCommand(size_t at);
  void OpenBlock(size_t at);
  void CloseBlock(size_t at);
  void OutsideCommand(size_t at, char c);
  void AppendVisible(size_t at, char c);
  void WarnMissingBlock();

  std::string_view text_;
  PageMarkup page_;
  State state_ = State::BetweenWords;
  bool inBlock_ = false;
  bool inTitle_ = false;
  MarkupElement pending_;  // the visible text gathered since the last flush
  bool hasPending_ = false;
  size_t commandStart_ = 0;
  std::string command_;
  size_t conditionalAt_ = 0;   // '<' of the conditional command awaiting its block
  // An index and not a pointer, because the elements vector moves its contents as it grows.
  int conditionalIndex_ = -1;  // and its index in the elements
  int blockOwner_ = -1;        // the conditional command of the open block
  bool skipCount_ = false;
  bool droppedWarned_ = false;
};

// Ends the current text run at end, which is exclusive; without a run it does nothing, so callers
// need not check. It has to run before a command element is added or the block state changes, or
// text from both sides would merge into one element.
void Scanner::FlushText(size_t end) {
  if (!hasPending_) return;
  pending_.end = end;
  page_.elements.push_back(std::move(pending_));
  // A moved-from element has no dependable text and keeps its old offsets and flags, so the next
  // run starts from a fresh one.
  pending_ = MarkupElement();
  hasPending_ = false;
}

// Block and title flags are taken at the first character and hold for the whole run.
void Scanner::AppendVisible(size_t at, char c) {
  if (!hasPending_) {
    pending_.kind = MarkupElement::Kind::Text;
    pending_.begin = at;
    pending_.inBlock = inBlock_;
    pending_.blockOwner = inBlock_ ? blockOwner_ : -1;
    pending_.inTitle = inTitle_;
    hasPending_ = true;
  }
  // Dropped characters leave a gap: "a>b" gives the text "ab" with begin 0 and end 3, so the text
  // can be shorter than its range.
  pending_.text.push_back(c);
}

void Scanner::WarnMissingBlock() {
  Problem(conditionalAt_, Severity::Warning,
          "conditional command is not followed by its block '{...}'");
}

void Scanner::BeginCommand(size_t at) {
  FlushText(at);
  // Still refers to the earlier conditional command: conditionalAt_ changes only when a later
  // conditional command is finished.
  if (state_ == State::AwaitBlock) WarnMissingBlock();
  commandStart_ = at;
  command_.clear();
  state_ = State::InCommand;
}

// at is the offset of the '>'. The text before the command was flushed when it began, so adding
// the element here keeps the page order.
void Scanner::FinishCommand(size_t at) {
  MarkupElement element;
  element.kind = MarkupElement::Kind::Command;
  element.begin = commandStart_;
  element.end = at + 1;
  element.text = command_;
  element.inBlock = inBlock_;
  element.blockOwner = inBlock_ ? blockOwner_ : -1;
  element.inTitle = inTitle_;
  const char letter = command_.empty() ? '\0' : command_[0];
  // Set after the element took its own flag, so the <H> element counts as outside the title and
  // the <J> element as inside it.
  if (letter == 'H') inTitle_ = true;
  if (letter == 'J') inTitle_ = false;
  page_.elements.push_back(std::move(element));
  if (IsConditionalLetter(letter)) {
    state_ = State::AwaitBlock;
    conditionalAt_ = commandStart_;
    conditionalIndex_ = static_cast<int>(page_.elements.size()) - 1;
    // Both flags describe the gap between this command and its block, so each conditional command
    // starts them anew.
    skipCount_ = false;
    droppedWarned_ = false;
  } else {
    state_ = State::BetweenWords;
  }
}

void Scanner::OpenBlock(size_t at) {
  // The brace vanishes without ending the text run: "a{b" stays one element with the text "ab".
  if (state_ != State::AwaitBlock) {
    Problem(at, Severity::Warning, "'{' without a conditional command before it is dropped");
    return;
  }
  if (inBlock_) {
    Problem(at, Severity::Warning,
            "a conditional block inside a block: blocks do not nest, the first '}' ends both");
  }
  if (skipCount_) {
    Problem(at, Severity::Warning,
            "digits before '{' are a skip count: a false block jumps over that many characters");
  }
  FlushText(at);
  inBlock_ = true;
  // A nested block replaces the owner and nothing restores it. In "<O>{a<E>{b}c}" a belongs to <O>
  // and b to <E>, c is outside any block, and the last '}' is reported as stray.
  blockOwner_ = conditionalIndex_;
  state_ = State::BetweenWords;
}

// Also called for a '}' inside a command. Even a stray brace ends the text run, so spaces right
// after it are dropped.
void Scanner::CloseBlock(size_t at) {
  if (!inBlock_) {
    Problem(at, Severity::Warning, "'}' without an open block");
  }
  FlushText(at);
  inBlock_ = false;
  state_ = State::BetweenWords;
}

void Scanner::OutsideCommand(size_t at, char c) {
  switch (c) {
    case '<':
      BeginCommand(at);
      return;
    case '>':
      Problem(at, Severity::Warning, "'>' outside a command is dropped");
      return;
    case '{':
      OpenBlock(at);
      return;
    case '}':
      // The warning must come first, since CloseBlock leaves the AwaitBlock state.
      if (state_ == State::AwaitBlock) WarnMissingBlock();
      CloseBlock(at);
      return;
    default:
      break;
  }
  if (state_ == State::AwaitBlock) {
    // Digits are only remembered here; they are reported if a '{' follows. Spaces pass silently,
    // and other text is reported once per conditional command.
    if (std::isdigit(static_cast<unsigned char>(c))) {
      skipCount_ = true;
    } else if (c != ' ' && !droppedWarned_) {
      Problem(at, Severity::Warning, "text between a conditional command and its block is dropped");
      droppedWarned_ = true;
    }
    return;
  }
  // Drops spaces only at the start of a run. A later space is appended and the state stays InWord,
  // so "a  b" keeps both spaces.
  if (c == ' ' && state_ == State::BetweenWords) return;
  AppendVisible(at, c);
  state_ = State::InWord;
}

PageMarkup Scanner::Run() {
  for (size_t i = 0; i < text_.size(); ++i) {
    const char c = text_[i];
    if (state_ != State::InCommand) {
      OutsideCommand(i, c);
      continue;
    }
    switch (c) {
      case '<':
        Problem(i, Severity::Warning, "'<' inside a command starts it again");
        // The characters since the earlier '<' are lost and get no element. The flush and the
        // missing-block check were done when the command first began.
        commandStart_ = i;
        command_.clear();
        break;
      case '>':
        FinishCommand(i);
        break;
      case '{':
        Problem(i, Severity::Warning, "'{' inside a command is dropped");
        break;
      case '}':
        Problem(i, Severity::Warning, "'}' inside a command abandons the command");
        // Leaves the InCommand state without FinishCommand, so the abandoned command gets no
        // element.
        CloseBlock(i);
        break;
      default:
        command_.push_back(c);
        break;
    }
  }
  // An unclosed command gets a problem but no element. The two states exclude each other, while an
  // open block can go with either and is checked on its own.
  if (state_ == State::InCommand) {
    Problem(commandStart_, Severity::Warning, "command not closed by '>' before the page ends");
  } else if (state_ == State::AwaitBlock) {
    WarnMissingBlock();
  }
  if (inBlock_) Problem(text_.size(), Severity::Warning, "block not closed by '}'");
  FlushText(text_.size());
  size_t last = text_.size();
  while (last > 0 && text_[last - 1] == ' ') --last;
  page_.endsWithCommand = false;
  for (auto it = page_.elements.rbegin(); it != page_.elements.rend(); ++it) {
    if (it->kind == MarkupElement::Kind::Command) {
      // Compares the last command's end with the end of the page less its trailing spaces. "a<B>
      // " gives 4 and 4, so true; "a<B>." gives 4 and 5, so false.
      page_.endsWithCommand = it->end == last;
      break;
    }
  }
  // A member is not moved by a plain return, so the move avoids copying both vectors. It leaves
  // page_ spent, so Run can be called only once.
  return std::move(page_);
}

// ---------------------------------------------------------------------------------------
// Command arguments
// ---------------------------------------------------------------------------------------

// A read position in the command text with the reader's primitives.
class Cursor {
 public:
  explicit Cursor(std::string_view body) : body_(body) {}

  size_t pos() const { return pos_; }
  // Gives '\0' past the end, so comparing with a real character fails there without a separate
  // AtEnd test.
  char Peek(size_t ahead = 0) const {
    return pos_ + ahead < body_.size() ? body_[pos_ + ahead] : '\0';
  }
  bool AtEnd() const { return pos_ >= body_.size(); }
  void Advance() {
    if (!AtEnd()) ++pos_;
  }
  // Skips a single space, not a run; a second one is left for the next reading step.
  void SkipSpace() {
    if (Peek() == ' ') ++pos_;
  }
  bool SkipChar(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // Passes over whatever stands before c without a report. When c is missing the cursor ends up at
  // the end, so later numbers read as 0.
  bool SkipToChar(char c) {
    const size_t found = body_.find(c, pos_);
    pos_ = found == std::string_view::npos ? body_.size() : found + 1;
    return found != std::string_view::npos;
  }
  // The text up to the next c; the cursor moves past c (or to the end when there is none).
  std::string UpTo(char c, bool* closed) {
    const size_t found = body_.find(c, pos_);
    const size_t end = found == std::string_view::npos ? body_.size() : found;
    // substr throws when its start lies beyond the size. That holds off only because Parse reads
    // nothing from an empty body, where pos_ starts at 1.
    std::string out(body_.substr(pos_, end - pos_));
    pos_ = found == std::string_view::npos ? body_.size() : found + 1;
    *closed = found != std::string_view::npos;
    return out;
  }
  std::string Rest() const { return std::string(body_.substr(std::min(pos_, body_.size()))); }

  struct Number {
    long value = 0;  // as the reader keeps it: the low 16 bits, signed
    bool digits = false;
    bool odd = false;  // a '+', or a '-' that is not in front
    long written = 0;  // the value before truncation
  };
  // Signs are taken anywhere among the digits and the number ends at the first other character, a
  // space included. "5-3" reads the digits as 53 and the sign as minus, giving -53 with odd set.
  Number ParseNumber() {
    Number n;
    bool negative = false;
    bool first = true;
    while (!AtEnd()) {
      const char c = body_[pos_];
      if (std::isdigit(static_cast<unsigned char>(c))) {
        // Capping at each digit keeps the product within a 32-bit long, and the cap is far enough
        // above 32767 that the number is still reported as too large.
        n.written = std::min(n.written * 10 + (c - '0'), kNumberCap);
        n.digits = true;
      } else if (c == '+') {
        n.odd = true;
      } else if (c == '-') {
        negative = true;
        if (!first) n.odd = true;
      } else {
        break;
      }
      first = false;
      ++pos_;
    }
    if (negative) n.written = -n.written;
    // For example 40000 becomes 40000 - 65536 = -25536, while written keeps 40000 for the message.
    n.value = static_cast<int16_t>(static_cast<uint16_t>(n.written));  // the low 16 bits
    return n;
  }

 private:
  std::string_view body_;
  size_t pos_ = 1;  // the character after the letter
};

class CommandParser {
 public:
  explicit CommandParser(std::string_view body) : body_(body), cursor_(body) {}
  ParsedCommand Parse();

 private:
  void Problem(Severity severity, const std::string& message) {
    // Offsets are relative to '<': the body starts one character later.
    cmd_.problems.push_back({cursor_.pos() + 1, severity, message});
  }
  int Number(const std::string& what, bool required = true);
  void ExpectEnd();
  void NumberAfterLetter();
  void Button(bool quoted);
  void ButtonAndTarget();
  std::string Caption();
  void VariableArgument();
  void RestartArgument();
  void MarkerCommand();
  void AssignmentCommand();
  void TestCommand();
  void AnswerCommand();
  void RestartButton();
  void Condition();

  std::string_view body_;
  Cursor cursor_;
  ParsedCommand cmd_;
};

// The checks are independent, so one number can raise several problems. They run after the number
// was read, so their offset points just behind it.
int CommandParser::Number(const std::string& what, bool required) {
  const Cursor::Number n = cursor_.ParseNumber();
  if (!n.digits && required) {
    Problem(Severity::Warning, "expected " + what + " (the reader reads 0)");
  }
  if (n.odd)
    Problem(Severity::Warning,
            "odd sign in " + what + " (the reader reads " + std::to_string(n.value) + ")");
  if (n.written > kInt16Max || n.written < kInt16Min) {
    Problem(Severity::Warning, what + " " + std::to_string(n.written) +
                                   " does not fit 16 bits (the reader reads " +
                                   std::to_string(n.value) + ")");
  }
  return static_cast<int>(n.value);
}

// Looks at the rest without moving the cursor. Trailing spaces are accepted.
void CommandParser::ExpectEnd() {
  const std::string rest = cursor_.Rest();
  if (rest.find_first_not_of(' ') != std::string::npos) {
    Problem(Severity::Warning,
            "unexpected '" + Windows1252ToUtf8(rest) + "' at the end of the command is ignored");
  }
}

void CommandParser::NumberAfterLetter() {
  cursor_.SkipSpace();
  cmd_.number = Number("a number");
  ExpectEnd();
}

// The opening quote must already be consumed. An unclosed caption takes the rest of the command,
// so a target read after it is reported as missing too.
std::string CommandParser::Caption() {
  bool closed = false;
  std::string caption = cursor_.UpTo('"', &closed);
  if (!closed) Problem(Severity::Warning, "caption has no closing '\"'");
  return caption;
}

// quoted means that the opening quote was already consumed. Without a recognised button the kind
// stays None, but the target is still read.
void CommandParser::Button(bool quoted) {
  ButtonSpec& b = cmd_.button;
  if (quoted) {
    b.kind = ButtonSpec::Kind::Caption;
    b.caption = Caption();
  } else if (cursor_.SkipChar('$')) {
    b.kind = ButtonSpec::Kind::Picture;
    b.number = Number("a picture number");
  } else if (cursor_.SkipChar('%')) {
    b.kind = ButtonSpec::Kind::Variable;
    b.number = Number("a variable number");
  } else {
    Problem(Severity::Warning,
            "expected \"caption\", $picture or %variable: the hotword gets no button");
  }
  cursor_.SkipSpace();
  cmd_.hasTarget = true;
  cmd_.target = Number("a target");
  ExpectEnd();
}

void CommandParser::ButtonAndTarget() {
  cmd_.hotword = true;
  Button(cursor_.SkipChar('"'));
}

void CommandParser::VariableArgument() {
  // Without a '%' the reader's number reading starts at the end: it uses variable 0.
  if (!cursor_.SkipToChar('%')) Problem(Severity::Warning, "expected %variable");
  // When the '%' is missing this adds a second warning and sets 0, not the -1 that marks a command
  // without a variable.
  cmd_.variable = Number("a variable number");
}

void CommandParser::RestartArgument() {
  if (!cursor_.SkipToChar('*')) Problem(Severity::Warning, "expected *restart point");
  cmd_.restart = Number("a restart point number");
}

void CommandParser::MarkerCommand() {
  VariableArgument();
  cursor_.SkipSpace();
  // What follows the variable decides the form: nothing makes the command act at once, anything
  // else is read as a button and its target.
  if (cursor_.AtEnd()) {
    cmd_.immediate = true;
    return;
  }
  ButtonAndTarget();
}

// "R%3 7" gives variable 3 and the number 7, acting at once. The space matters before a signed
// value: in "R%3-7" the sign and the 7 are still part of the variable number.
void CommandParser::AssignmentCommand() {
  VariableArgument();
  cursor_.SkipSpace();
  bool minus = false;
  // Looks two characters ahead because a '-' before digits must stay for ParseNumber, which reads
  // it as the sign of the value.
  if (cursor_.Peek() == '-' && cursor_.Peek(1) == '%') {
    cursor_.Advance();
    minus = true;
  }
  if (cursor_.SkipChar('%')) {
    cmd_.valueForm =
        minus ? ParsedCommand::ValueForm::MinusVariable : ParsedCommand::ValueForm::Variable;
    cmd_.value = Number("a variable number");
    // The form stays MinusVariable for R as well; only the warning tells that the sign has no
    // effect there.
    if (minus && cmd_.letter == 'R') {
      Problem(Severity::Warning, "R ignores the '-' before %variable (only r subtracts)");
    }
  } else if (cmd_.letter == 'R' && cursor_.SkipChar('z')) {
    cmd_.valueForm = ParsedCommand::ValueForm::Random;
  } else {
    // The 'z' is not consumed, so the number read next finds no digits and adds its own warning
    // with the value 0.
    if (cursor_.Peek() == 'z') Problem(Severity::Warning, "r takes no random value 'z'");
    cmd_.valueForm = ParsedCommand::ValueForm::Number;
    cmd_.value = Number("a value");
  }
  cursor_.SkipSpace();
  if (cursor_.AtEnd()) {
    cmd_.immediate = true;
    return;
  }
  ButtonAndTarget();
}

// The caption comes first, then one to three "(chance) target" parts, then the target for a failed
// roll. With d, "(30) 5 (50) 6 7" after the caption gives share 30 to target 5, share 50 to target
// 6, and 7 as elseTarget.
void CommandParser::TestCommand() {
  cmd_.hotword = true;
  if (!cursor_.SkipToChar('"')) Problem(Severity::Warning, "expected a \"caption\"");
  cmd_.button.kind = ButtonSpec::Kind::Caption;
  cmd_.button.caption = Caption();
  constexpr int kMaxOutcomes = 3;
  if (!cursor_.SkipToChar('(')) Problem(Severity::Warning, "expected (chance)");
  for (int part = 0;; ++part) {
    Outcome outcome;
    outcome.share = Number("a chance");
    if (!cursor_.SkipChar(')')) Problem(Severity::Warning, "expected ')' after the chance");
    cursor_.SkipSpace();
    outcome.target = Number("a target");
    cursor_.SkipSpace();
    cmd_.outcomes.push_back(outcome);
    // After the third part a further '(' is left where it is, so the number for elseTarget finds
    // no digits and reports it.
    if (part + 1 >= kMaxOutcomes || cursor_.Peek() != '(') break;
    cursor_.Advance();
  }
  // The extra parts remain in outcomes, so code that uses an L command has to take only the first.
  if (cmd_.letter == 'L' && cmd_.outcomes.size() > 1) {
    Problem(Severity::Warning, "L has one chance only: its further parts are never used");
  }
  cmd_.elseTarget = Number("the target when the roll fails");
  ExpectEnd();
}

void CommandParser::AnswerCommand() {
  cmd_.hotword = true;
  constexpr int kMaxAnswers = 3;
  if (!cursor_.SkipToChar('(')) Problem(Severity::Warning, "expected (answer)");
  for (int part = 0; part < kMaxAnswers; ++part) {
    Outcome outcome;
    bool closed = false;
    // The answer is kept as written, spaces and case included, up to the first ')'.
    outcome.answer = cursor_.UpTo(')', &closed);
    if (!closed) Problem(Severity::Warning, "answer has no closing ')'");
    cursor_.SkipSpace();
    outcome.target = Number("a target");
    cursor_.SkipSpace();
    cmd_.outcomes.push_back(outcome);
    // Consumes the '(' that opens the next part. After the last allowed part it is not tried, and
    // the loop ends by its own condition.
    if (part + 1 < kMaxAnswers && !cursor_.SkipChar('(')) break;
  }
  cmd_.elseTarget = Number("the target for any other answer");
  ExpectEnd();
}

void CommandParser::RestartButton() {
  RestartArgument();
  cmd_.hotword = true;
  if (!cursor_.SkipToChar('"')) Problem(Severity::Warning, "expected a \"caption\"");
  cmd_.button.kind = ButtonSpec::Kind::Caption;
  cmd_.button.caption = Caption();
  cursor_.SkipSpace();
  // Called directly and not through Number, so a missing or oversized target raises no warning;
  // hasTarget stays false.
  cursor_.ParseNumber();  // the reader reads a target here and never uses it
  ExpectEnd();
}

void CommandParser::Condition() {
  // Steps over the letter and at most one space: "O (%1=2)" gives "(%1=2)". The grammar is not
  // looked at here.
  const size_t start = cursor_.Peek() == ' ' ? 2 : 1;
  cmd_.condition = std::string(body_.substr(std::min(start, body_.size())));
}

// Fills only the fields that the letter's form uses; the others keep their defaults. An empty body
// or an unknown letter leaves known false and adds no problem, so the caller has to test it.
ParsedCommand CommandParser::Parse() {
  cmd_.letter = body_.empty() ? '\0' : body_[0];
  cmd_.known = true;
  cmd_.conditional = IsConditionalLetter(cmd_.letter) && cmd_.letter != '\0';
  const char letter = cmd_.letter;
  if (letter == '\0') {
    cmd_.known = false;
  } else if (kPlainLetters.find(letter) != std::string_view::npos || letter == 'E') {
    ExpectEnd();
  } else if (kNumberLetters.find(letter) != std::string_view::npos) {
    NumberAfterLetter();
  } else if (letter == 'M' || letter == 'g' || letter == 'm') {
    cursor_.SkipSpace();
    ButtonAndTarget();
  } else if (letter == 'N' || letter == 'Q') {
    MarkerCommand();
  } else if (letter == 'R' || letter == 'r') {
    AssignmentCommand();
  } else if (letter == 'L' || letter == 'd') {
    TestCommand();
  } else if (letter == 'S') {
    AnswerCommand();
  } else if (letter == 'u') {
    RestartButton();
  } else if (letter == 's') {
    RestartArgument();
    ExpectEnd();
  } else if (letter == 'l') {
    VariableArgument();
    ExpectEnd();
  } else if (letter == 'O' || letter == 'o') {
    Condition();
  } else {
    cmd_.known = false;
  }
  return std::move(cmd_);
}

// ---------------------------------------------------------------------------------------
// Conditions
// ---------------------------------------------------------------------------------------

class ConditionChecker {
 public:
  ConditionChecker(std::string_view text, std::vector<int>* variables)
      : text_(text), variables_(variables) {}

  // A valid condition followed by other text is an error too, so the end is checked after the
  // grammar has matched. error is written only on failure.
  bool Check(std::string* error) {
    if (!Condition()) {
      *error = error_;
      return false;
    }
    SkipBlanks();
    if (pos_ < text_.size()) {
      *error = Unexpected("'&', '|' or the end");
      return false;
    }
    return true;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  // Moves pos_ past blanks as a side effect. The plain ++pos_ after a Peek relies on this to step
  // over the very character that was seen.
  char Peek() {
    SkipBlanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  std::string Unexpected(const std::string& expected) {
    const std::string found =
        pos_ < text_.size() ? "'" + Windows1252ToUtf8(text_.substr(pos_, 1)) + "'" : "the end";
    // Columns count from 1 within the condition text, not within the page.
    return "expected " + expected + " at column " + std::to_string(pos_ + 1) + " but found " +
           found;
  }
  bool Fail(const std::string& expected) {
    if (error_.empty()) error_ = Unexpected(expected);
    return false;
  }
  bool Expect(char c) {
    if (Peek() != c) return Fail("'" + std::string(1, c) + "'");
    ++pos_;
    return true;
  }
  // Blanks may stand before the number but not inside it: in "1 2" the number is 1 and the 2 is
  // left over as an error.
  bool Number(int* value) {
    if (!std::isdigit(static_cast<unsigned char>(Peek()))) {
      return Fail(Peek() == '-' ? "a number (a minus sign is ignored by the reader)" : "a number");
    }
    long v = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      v = std::min(v * 10 + (text_[pos_] - '0'), kNumberCap);
      ++pos_;
    }
    // Reported from behind the digits: "(%1=40000)" names column 10 and the ')' found there. 32767
    // is the largest number that passes.
    if (v > kInt16Max) return Fail("a number that fits 16 bits");
    *value = static_cast<int>(v);
    return true;
  }
  bool Variable() {
    int v = 0;
    if (!Expect('%') || !Number(&v)) return false;
    // Added as soon as it is read, so after a failure the list holds the variables seen before the
    // error; duplicates are kept.
    variables_->push_back(v);
    return true;
  }
  bool Condition() {
    if (!Term()) return false;
    // '&' and '|' are treated alike, since only the form is checked here and precedence plays no
    // part.
    while (Peek() == '&' || Peek() == '|') {
      ++pos_;
      if (!Term()) return false;
    }
    return true;
  }
  bool Term() {
    const char c = Peek();
    if (c == '!') {
      ++pos_;
      return Term();
    }
    // Each term needs its own brackets, so a bare "%1=2" fails at its first character.
    if (c != '(') return Fail("'(' or '!'");
    ++pos_;
    if (!Inner()) return false;
    return Expect(')');
  }
  bool Inner() {
    const char c = Peek();
    if (c == '%') {
      if (!Variable()) return false;
      const char op = Peek();
      if (op != '=' && op != 'x' && op != 'y') return Fail("'=', 'x' or 'y'");
      ++pos_;
      if (Peek() == '%') return Variable();
      int value = 0;
      return Number(&value);
    }
    if (c == 'X') {
      ++pos_;
      return Variable();
    }
    // Neither a comparison nor an X test, so the brackets must hold a whole condition, as in
    // "((%1=2)&(X%3))". Empty brackets fail in the Term below.
    return Condition();
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::vector<int>* variables_;
  std::string error_;
};

// The largest stack the evaluator needs, evaluating every operand (no short cut).
int ConditionStackDepth(std::string_view text) {
  // An operator with the bracket depth at which it was met, which tells the closing bracket that
  // completes it.
  struct Op {
    char op;
    int depth;
  };
  std::vector<Op> ops;
  int operands = 0;
  int depth = 0;
  int most = 0;
  bool pending = false;
  // Runs after each character and keeps the larger of the two stacks. "(%1=2)&(%3=4)" peaks at 3:
  // one truth value and the two operands of the second comparison.
  const auto note = [&] { most = std::max({most, operands, static_cast<int>(ops.size())}); };
  for (char c : text) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // Must come before the depth is lowered, because a comparison or X belongs to the bracket
      // that is closing now.
      if (!ops.empty() && ops.back().depth == depth &&
          std::string_view("=xyX").find(ops.back().op) != std::string_view::npos) {
        operands -= ops.back().op == 'X' ? 0 : 1;  // two operands become one truth value
        ops.pop_back();
      }
      --depth;
      // The closed bracket is an operand of the operators waiting outside it, so they are applied
      // now. '&' and '|' join two values into one, while '!' keeps the count. This holds a flat
      // chain at a steady size, but nesting on the right lets values pile up.
      while (!ops.empty() && ops.back().depth == depth) {
        if (ops.back().op == '&' || ops.back().op == '|') --operands;
        ops.pop_back();
      }
    } else if (c == '!' || c == 'X' || c == '&' || c == '|') {
      ops.push_back({c, depth});
    } else if (c == '=' || c == 'x' || c == 'y') {
      ops.push_back({c, depth});
      // Counts the right operand already at the operator. pending stops a '%' on the right from
      // counting it again and is cleared by the first digit.
      ++operands;
      pending = true;
    } else if (c == '%') {
      if (!pending) ++operands;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      pending = false;
    }
    // The text has not been checked yet, so unbalanced input could bring the count below zero.
    operands = std::max(operands, 0);
    note();
  }
  return most;
}

}  // namespace

PageMarkup ScanMarkup(std::string_view text) { return Scanner(text).Run(); }

ParsedCommand ParseCommand(std::string_view body) { return CommandParser(body).Parse(); }

bool CheckCondition(std::string_view condition, std::vector<int>* variables, std::string* error,
                    int* stackDepth) {
  *stackDepth = ConditionStackDepth(condition);
  // Blank text gets its own message instead of a complaint about a missing bracket. The depth was
  // stored before this, so it is set on failure too.
  if (condition.find_first_not_of(' ') == std::string_view::npos) {
    *error = "empty condition";
    return false;
  }
  return ConditionChecker(condition, variables).Check(error);
}

}  // namespace bookc
