/*
 * Turns the markup of one paragraph into a list of its commands and sums up what they do. Each
 * command is parsed, its possible targets and the variables it touches are collected, and the
 * results are gathered for the paragraph as a whole. Only after all commands are in the list can
 * the hotwords be counted, because that count pairs the list with the markup elements by order.
 * Variable and restart lists are sorted and freed of duplicates at the end.
 */
#include "tools/bookc/analysis.h"

#include <algorithm>
#include <map>

namespace bookc {
namespace {

bool IsChanceLetter(char letter) { return letter == 'L' || letter == 'd' || letter == 'S'; }

void SortUnique(std::vector<int>* values) {
  std::sort(values->begin(), values->end());
  values->erase(std::unique(values->begin(), values->end()), values->end());
}

void CollectTargets(const BookSource& book, CommandSite* site) {
  const ParsedCommand& c = site->command;
  const bool chance = site->inBlock || IsChanceLetter(c.letter) || c.letter == 'u';
  const auto add = [&](int reference) {
    // References in commands count from 0 and paragraphs from 1, so reference 9 becomes paragraph
    // 10.
    site->targets.push_back({reference + 1, c.letter, chance, site->line});
  };
  if (c.letter == 'n' || c.letter == 'p') {
    add(c.number);
  } else if (c.letter == 'u') {
    // A restart number outside the table adds no target and is not reported here.
    if (c.restart >= 0 && c.restart < static_cast<int>(book.restarts.size())) {
      // The table holds a paragraph number, not a reference, so 1 is taken off for add to put
      // back.
      add(static_cast<int>(book.restarts[c.restart].paragraph) - 1);
    }
  } else if (c.hotword && c.hasTarget) {
    add(c.target);
  } else if (c.hotword && (IsChanceLetter(c.letter))) {
    // Every outcome is a possible target, and so is the branch taken when none applies. A
    // paragraph named by several outcomes is listed several times.
    for (const Outcome& o : c.outcomes) add(o.target);
    add(c.elseTarget);
  }
}

void CollectVariables(const CommandSite& site, ParagraphAnalysis* out) {
  const ParsedCommand& c = site.command;
  switch (c.letter) {
    case 'N':
    case 'Q':
    case 'R':
    case 'r':
      if (c.variable >= 0) out->setsVariables.push_back(c.variable);
      if (c.valueForm == ParsedCommand::ValueForm::Variable ||
          c.valueForm == ParsedCommand::ValueForm::MinusVariable) {
        out->readsVariables.push_back(c.value);
      }
      // The r command also counts as reading the variable it sets, so that variable lands in both
      // lists.
      if (c.letter == 'r' && c.variable >= 0) out->readsVariables.push_back(c.variable);
      break;
    case 'l':
      if (c.variable >= 0) out->readsVariables.push_back(c.variable);
      break;
    case 'O':
    case 'o': {
      std::string error;
      int depth = 0;
      // Called for the variables it gathers. The error text and the depth are required by its
      // signature and are not used here.
      CheckCondition(c.condition, &out->testsVariables, &error, &depth);
      break;
    }
    case 's':
      if (c.restart >= 0) out->recordsRestarts.push_back(c.restart);
      break;
    default:
      break;
  }
  if (c.hotword && c.button.kind == ButtonSpec::Kind::Variable) {
    out->readsVariables.push_back(c.button.number);
  }
}

// Numbers the if/else chains: O starts one, o and E continue the last (or start one when
// there is none), u stands alone. Returns the chain of each command element, -1 for others.
std::vector<int> ChainOfElements(const PageMarkup& markup) {
  // Indexed like the markup elements, so that a blockOwner can be looked up directly. The commands
  // O, o, E, O get the chains 0, 0, 0, 1.
  std::vector<int> chain(markup.elements.size(), -1);
  int chains = 0;
  int current = -1;
  for (size_t i = 0; i < markup.elements.size(); ++i) {
    const MarkupElement& e = markup.elements[i];
    if (e.kind != MarkupElement::Kind::Command || e.text.empty()) continue;
    const char letter = e.text[0];
    if (letter == 'O' || ((letter == 'o' || letter == 'E') && current < 0)) {
      current = chains++;
      chain[i] = current;
    } else if (letter == 'o' || letter == 'E') {
      chain[i] = current;
    } else if (letter == 'u') {
      // Takes a number of its own but leaves current alone, so an o or E after a u still continues
      // the earlier chain.
      chain[i] = chains++;
    }
  }
  return chain;
}

// The largest number of hotwords one build defines: outside blocks every definition counts,
// inside the blocks of one chain only the block with the most.
int MaxHotwords(const ParagraphAnalysis& a) {
  const std::vector<int> chain = ChainOfElements(a.markup);
  // Counts are kept for each block within a chain, since only one block of a chain appears in a
  // build.
  std::map<int, std::map<int, int>> perChain;  // chain -> owner element -> definitions
  int outside = 0;
  size_t next = 0;
  for (size_t i = 0; i < a.markup.elements.size(); ++i) {
    const MarkupElement& e = a.markup.elements[i];
    if (e.kind != MarkupElement::Kind::Command) continue;
    // a.commands has one entry for each command element in the same order, so next must advance
    // for every command, with or without a hotword.
    const CommandSite& site = a.commands[next++];
    if (!site.command.hotword) continue;
    // An element whose owner belongs to no chain is counted as if it stood outside of blocks.
    if (e.blockOwner < 0 || chain[e.blockOwner] < 0) {
      ++outside;
    } else {
      ++perChain[chain[e.blockOwner]][e.blockOwner];
    }
  }
  int total = outside;
  for (const auto& [id, blocks] : perChain) {
    int most = 0;
    for (const auto& [owner, count] : blocks) most = std::max(most, count);
    // With one hotword outside and a chain whose blocks define 2 and 3, the result is 1 + 3 = 4.
    total += most;
  }
  return total;
}

}  // namespace

ParagraphAnalysis AnalyzeParagraph(const BookSource& book, const ParagraphSource& paragraph) {
  ParagraphAnalysis out;
  out.paragraph = paragraph.number;
  // Without text only the paragraph number is filled in; the flags stay false and the lists empty.
  if (!paragraph.HasText()) return out;
  out.markup = ScanMarkup(paragraph.text);
  for (const MarkupElement& element : out.markup.elements) {
    if (element.kind != MarkupElement::Kind::Command) continue;
    CommandSite site;
    site.command = ParseCommand(element.text);
    site.offset = element.begin;
    site.line = paragraph.LineAt(element.begin);
    site.inBlock = element.inBlock;
    site.inTitle = element.inTitle;
    site.text = element.text;
    CollectTargets(book, &site);
    CollectVariables(site, &out);
    const ParsedCommand& c = site.command;
    if (c.hotword) {
      // A restart button gives the reader a way on but is not a choice of the story, so it sets
      // only hasWayForward.
      if (c.letter != 'u') out.hasChoices = true;
      out.hasWayForward = true;
    }
    if (c.letter == 'n') out.hasWayForward = true;
    // Must come before the move below, which empties site.
    out.targets.insert(out.targets.end(), site.targets.begin(), site.targets.end());
    out.commands.push_back(std::move(site));
  }
  out.hotwordCount = MaxHotwords(out);
  SortUnique(&out.setsVariables);
  SortUnique(&out.testsVariables);
  SortUnique(&out.readsVariables);
  SortUnique(&out.recordsRestarts);
  return out;
}

}  // namespace bookc
