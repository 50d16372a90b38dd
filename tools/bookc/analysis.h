// Static analysis of one paragraph: its commands with the paragraphs each can lead to and
// the variables it sets, tests and reads. Meant for the checker and for story-graph and
// playthrough tools.
#pragma once

#include <string>
#include <vector>

#include "tools/bookc/book_source.h"
#include "tools/bookc/markup.h"

namespace bookc {

// A paragraph a command can lead to.
struct Target {
  int paragraph = 0;  // paragraph number (reference + 1)
  char letter = 0;    // the command that leads there
  // Taken only in some builds or by chance: the command stands inside a conditional block,
  // or it is an L/d roll, an S answer or a u restart button.
  bool conditional = false;
  int line = 0;  // source line of the command
};

struct CommandSite {
  ParsedCommand command;
  size_t offset = 0;  // of '<' in the page text
  int line = 0;
  bool inBlock = false;
  bool inTitle = false;
  std::string text;  // the command text between '<' and '>'
  std::vector<Target> targets;
};

struct ParagraphAnalysis {
  int paragraph = 0;
  PageMarkup markup;
  std::vector<CommandSite> commands;  // text order
  std::vector<Target> targets;        // every target of every command, text order
  std::vector<int> setsVariables;     // N, Q, R, r (immediate or hotword); sorted, unique
  std::vector<int> testsVariables;    // read by O and o conditions; sorted, unique
  std::vector<int> readsVariables;    // shown by l and %w buttons, copied by R/r %w
  std::vector<int> recordsRestarts;   // s
  // Hotword definitions one build can make at most: the blocks of one O/o/E chain exclude
  // each other, so a chain counts with its richest block.
  int hotwordCount = 0;
  bool hasChoices = false;     // a hotword that leads to a paragraph (u not counted)
  bool hasWayForward = false;  // a choice, a u restart button or an n Next target
};

// Analyses paragraph `paragraph` of the book (empty analysis for one without text). A u
// button leads to its restart point's paragraph as the restart table gives it.
ParagraphAnalysis AnalyzeParagraph(const BookSource& book, const ParagraphSource& paragraph);

}  // namespace bookc
