#include "tools/bookc/analysis.h"

#include <algorithm>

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
    site->targets.push_back({reference + 1, c.letter, chance, site->line});
  };
  if (c.letter == 'n' || c.letter == 'p') {
    add(c.number);
  } else if (c.letter == 'u') {
    if (c.restart >= 0 && c.restart < static_cast<int>(book.restarts.size())) {
      add(static_cast<int>(book.restarts[c.restart].paragraph) - 1);
    }
  } else if (c.hotword && c.hasTarget) {
    add(c.target);
  } else if (c.hotword && (IsChanceLetter(c.letter))) {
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
      if (c.letter == 'r' && c.variable >= 0) out->readsVariables.push_back(c.variable);
      break;
    case 'l':
      if (c.variable >= 0) out->readsVariables.push_back(c.variable);
      break;
    case 'O':
    case 'o': {
      std::string error;
      int depth = 0;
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

}  // namespace

ParagraphAnalysis AnalyzeParagraph(const BookSource& book, const ParagraphSource& paragraph) {
  ParagraphAnalysis out;
  out.paragraph = paragraph.number;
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
      ++out.hotwordCount;
      if (c.letter != 'u') out.hasChoices = true;
      out.hasWayForward = true;
    }
    if (c.letter == 'n') out.hasWayForward = true;
    out.targets.insert(out.targets.end(), site.targets.begin(), site.targets.end());
    out.commands.push_back(std::move(site));
  }
  SortUnique(&out.setsVariables);
  SortUnique(&out.testsVariables);
  SortUnique(&out.readsVariables);
  SortUnique(&out.recordsRestarts);
  return out;
}

}  // namespace bookc
