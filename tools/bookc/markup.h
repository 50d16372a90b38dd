// The page markup as the reader's scanner sees it: visible text, commands and conditional
// blocks, each command's arguments read the way the reader reads them, and the grammar of
// conditions. Everything here works on one page text and knows nothing of the book's tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/bookc/diagnostic.h"

namespace bookc {

// Buffer limits of the reader's page build.
inline constexpr int kMaxTitleLength = 299;    // the word buffer while a title is gathered
inline constexpr int kMaxWordLength = 299;     // the word buffer outside a title
inline constexpr int kLongTextFlush = 150;     // a space after this many characters flushes
inline constexpr int kMaxCommandLength = 399;  // characters between '<' and '>'
inline constexpr int kMaxCaptionLength = 99;
inline constexpr int kUsualCaptionLength = 18;  // the longest caption the book was laid out for
inline constexpr int kMaxAnswerLength = 19;
inline constexpr int kConditionStackSize = 10;  // a push that brings a stack to this fails
inline constexpr int kMaxAlignment = 2;
inline constexpr int kLuckRange = 20;      // L rolls 1..20
inline constexpr int kPercentRange = 100;  // d rolls 1..100

struct MarkupProblem {
  size_t offset = 0;  // in the page text
  Severity severity = Severity::Warning;
  std::string message;
};

// One piece of the page in text order: a stretch of visible text or a command.
struct MarkupElement {
  enum class Kind { Text, Command };
  Kind kind = Kind::Text;
  size_t begin = 0;  // offset in the page text ('<' for a command)
  size_t end = 0;    // one past the last character ('>' included)
  // Text: the characters that reach the word buffer (spaces the scanner drops are gone).
  // Command: the command buffer's text, letter first, without '<' and '>'.
  std::string text;
  bool inBlock = false;  // inside the block of a conditional command
  int blockOwner = -1;   // inside a block: index in `elements` of its conditional command
  bool inTitle = false;  // between <H> and <J> (text order, blocks not considered)
};

struct PageMarkup {
  std::vector<MarkupElement> elements;
  std::vector<MarkupProblem> problems;
  bool endsWithCommand = false;  // the last non-blank character is the '>' of a command
};

// Scans a page text with the reader's scanner rules, taking every conditional block as
// shown. Reports what the scanner would drop or misread (stray brackets, nested blocks,
// commands left open).
PageMarkup ScanMarkup(std::string_view text);

// The button part of a hotword definition.
struct ButtonSpec {
  enum class Kind { None, Caption, Picture, Variable };
  Kind kind = Kind::None;
  std::string caption;
  int number = 0;  // picture or variable number
};

// One outcome of an L, d or S definition.
struct Outcome {
  int share = 0;       // L, d: the share written in parentheses
  std::string answer;  // S: the accepted answer
  int target = 0;      // ParagraphReference
};

// A command's arguments, read as the reader reads them. Numbers are what the reader would
// use (after its 16-bit truncation); problems note where the text departs from the forms
// the book writes, relative to the command's '<'.
struct ParsedCommand {
  enum class ValueForm { None, Number, Variable, MinusVariable, Random };

  char letter = 0;
  bool known = false;
  bool conditional = false;               // O, o, E, u
  bool hotword = false;                   // defines a hotword (and so a button or entry box)
  bool immediate = false;                 // N, Q, R, r acting at once
  int number = 0;                         // A, V, v, W, n, p
  int variable = -1;                      // N, Q, R, r, l
  int restart = -1;                       // s, u
  ValueForm valueForm = ValueForm::None;  // R, r
  int value = 0;                          // R, r: the number, or the variable of %w
  ButtonSpec button;                      // M, g, m, N, Q, R, r, u, L, d
  bool hasTarget = false;
  int target = 0;                 // M, g, m, N, Q, R, r: ParagraphReference
  std::vector<Outcome> outcomes;  // L, d, S
  int elseTarget = 0;             // L, d, S
  std::string condition;          // O, o: the condition text
  std::vector<MarkupProblem> problems;
};

ParsedCommand ParseCommand(std::string_view body);

// Checks a condition against the grammar the book writes: terms (%v = n), (%v x n),
// (%v y n), (%v = %w), (X %v), !term, (condition), joined by & and |. On success fills the
// variables it reads; otherwise *error says what is wrong. *stackDepth gets the largest
// number of entries either evaluator stack holds.
bool CheckCondition(std::string_view condition, std::vector<int>* variables, std::string* error,
                    int* stackDepth);

}  // namespace bookc
