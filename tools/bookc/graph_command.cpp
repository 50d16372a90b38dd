// bookc graph BOOKDIR [--report]: the story graph as Graphviz DOT, or a static reachability
// report: pages no reference leads to, references to pages without text, and variables that
// are never set or never tested.
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/bookc/analysis.h"
#include "tools/bookc/command_support.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/cp1252.h"
#include "tools/bookc/play.h"

namespace bookc {

namespace {

// The fixed pages the reader itself opens (menu, toolbar, start): reached without a reference.
constexpr int kReaderOpened[] = {qm::kFirstStoryParagraph,  qm::kRestartPointsParagraph,
                                 qm::kObjectiveParagraph,   qm::kCreditsParagraph,
                                 qm::kInformationParagraph, qm::kHintsParagraph};

// A DOT string literal; a line break becomes DOT's \n escape (a centred line).
std::string DotString(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Heading(const BookSource& book, const ParagraphAnalysis& analysis) {
  return ParagraphHeading(*book.Paragraph(analysis.paragraph));
}

std::string Caption(const CommandSite& site) {
  const ButtonSpec& button = site.command.button;
  switch (button.kind) {
    case ButtonSpec::Kind::Caption:
      return Windows1252ToUtf8(button.caption);
    case ButtonSpec::Kind::Picture:
      return "picture " + std::to_string(button.number);
    case ButtonSpec::Kind::Variable:
      return "%" + std::to_string(button.number);
    default:
      break;
  }
  switch (site.command.letter) {
    case 'n':
      return "Next";
    case 'p':
      return "Prev";
    case 'S':
      return "answer";
    default:
      return std::string(1, site.command.letter);
  }
}

// The label of the edge to target `index` of the command: an S answer's edge is labelled
// with the answer, the edge taken when a roll or every answer fails says so.
std::string EdgeLabel(const CommandSite& site, size_t index) {
  const ParsedCommand& c = site.command;
  const bool outcomes = c.letter == 'L' || c.letter == 'd' || c.letter == 'S';
  if (!outcomes) return Caption(site);
  if (index < c.outcomes.size()) {
    if (c.letter == 'S') return "answer '" + Windows1252ToUtf8(c.outcomes[index].answer) + "'";
    if (c.letter == 'd') {
      return Caption(site) + " " + std::to_string(c.outcomes[index].share) + "%";
    }
    return Caption(site);
  }
  return c.letter == 'S' ? "any other answer" : Caption(site) + " (fails)";
}

void PrintDot(const BookSource& book, const std::vector<ParagraphAnalysis>& pages) {
  std::printf("digraph quenmoor {\n  node [shape=box, fontsize=10];\n");
  std::set<int> withText;
  for (const ParagraphAnalysis& page : pages) {
    const ParagraphSource& source = *book.Paragraph(page.paragraph);
    withText.insert(page.paragraph);
    const std::string label =
        DotString(std::to_string(page.paragraph) + "\n" + Heading(book, page));
    std::printf("  p%d [label=%s%s];\n", page.paragraph, label.c_str(),
                source.ending ? ", peripheries=2" : "");
  }
  // Targets without text still get a node of their own, drawn as missing.
  std::set<int> missing;
  for (const ParagraphAnalysis& page : pages) {
    for (const Target& target : page.targets) {
      if (withText.count(target.paragraph) == 0) missing.insert(target.paragraph);
    }
  }
  for (int n : missing) {
    std::printf("  p%d [label=%s, style=dashed, color=red];\n", n,
                DotString(std::to_string(n) + "\n(no text)").c_str());
  }
  for (const ParagraphAnalysis& page : pages) {
    for (const CommandSite& site : page.commands) {
      for (size_t i = 0; i < site.targets.size(); ++i) {
        const Target& target = site.targets[i];
        std::printf("  p%d -> p%d [label=%s%s];\n", page.paragraph, target.paragraph,
                    DotString(EdgeLabel(site, i)).c_str(),
                    target.conditional ? ", style=dashed" : "");
      }
    }
  }
  std::printf("}\n");
}

// The pages the reader opens without a reference: the fixed pages, and the variables'
// detail pages when the information page is the reader's own (paragraph 6 without text).
std::set<int> Roots(const BookSource& book) {
  std::set<int> roots(std::begin(kReaderOpened), std::end(kReaderOpened));
  const ParagraphSource* information = book.Paragraph(qm::kInformationParagraph);
  if (information == nullptr || !information->HasText()) {
    for (const VariableSource& v : book.variables)
      roots.insert(static_cast<int>(v.detailParagraph));
  }
  return roots;
}

// Every page with text that the roots lead to, following every reference.
std::set<int> Reachable(const std::vector<ParagraphAnalysis>& pages, const std::set<int>& roots) {
  std::map<int, const ParagraphAnalysis*> byNumber;
  for (const ParagraphAnalysis& page : pages) byNumber[page.paragraph] = &page;
  std::set<int> reached;
  std::vector<int> queue(roots.begin(), roots.end());
  while (!queue.empty()) {
    const int n = queue.back();
    queue.pop_back();
    const auto page = byNumber.find(n);
    if (page == byNumber.end() || !reached.insert(n).second) continue;
    for (const Target& target : page->second->targets) queue.push_back(target.paragraph);
  }
  return reached;
}

// Returns the number of references to pages without text (the report's errors).
int PrintReport(const BookSource& book, const std::vector<ParagraphAnalysis>& pages) {
  const std::set<int> roots = Roots(book);
  // A page's references to itself do not count: they cannot bring a reader there.
  std::set<int> referenced = roots;
  std::set<int> set;
  std::set<int> tested;
  int broken = 0;
  int restartsUnwritten = 0;
  for (const ParagraphAnalysis& page : pages) {
    for (const Target& target : page.targets) {
      if (target.paragraph != page.paragraph) referenced.insert(target.paragraph);
      const ParagraphSource* to = book.Paragraph(target.paragraph);
      if (to != nullptr && to->HasText()) continue;
      // A restart button shows only once its point has been recorded, on the page it leads
      // to: while that page is not written, the button cannot appear (the checker warns).
      const bool restart = target.letter == 'u';
      std::printf("%s:%d: %sparagraph %d leads to paragraph %d, which has no text\n",
                  book.Paragraph(page.paragraph)->at.file.c_str(), target.line,
                  restart ? "warning: restart button of " : "", page.paragraph, target.paragraph);
      if (restart) {
        ++restartsUnwritten;
      } else {
        ++broken;
      }
    }
    set.insert(page.setsVariables.begin(), page.setsVariables.end());
    tested.insert(page.testsVariables.begin(), page.testsVariables.end());
    tested.insert(page.readsVariables.begin(), page.readsVariables.end());
  }
  const std::set<int> reached = Reachable(pages, roots);
  int unreferenced = 0;
  int cutOff = 0;
  for (const ParagraphAnalysis& page : pages) {
    if (referenced.count(page.paragraph) == 0) {
      std::printf("unreachable: paragraph %d (%s) has text but no reference leads to it\n",
                  page.paragraph, Heading(book, page).c_str());
      ++unreferenced;
    } else if (reached.count(page.paragraph) == 0) {
      std::printf("unreachable: paragraph %d (%s) is led to only from unreachable pages\n",
                  page.paragraph, Heading(book, page).c_str());
      ++cutOff;
    }
  }
  int neverSet = 0;
  int neverTested = 0;
  for (const VariableSource& v : book.variables) {
    const bool isSet = set.count(v.number) != 0;
    const bool isTested = tested.count(v.number) != 0;
    if (!isSet) ++neverSet;
    if (!isTested) ++neverTested;
    if (!isSet || !isTested) {
      std::printf("variable %d (%s): %s\n", v.number, Windows1252ToUtf8(v.name).c_str(),
                  !isSet && !isTested ? "never set and never tested"
                  : !isSet            ? "never set"
                                      : "never tested");
    }
  }
  std::printf(
      "%zu pages with text, %d unreachable (%d without a reference, %d only from "
      "unreachable pages), %d references to pages without text (and %d restart buttons), "
      "%d variables never set, %d never tested\n",
      pages.size(), unreferenced + cutOff, unreferenced, cutOff, broken, restartsUnwritten,
      neverSet, neverTested);
  return broken;
}

int Graph(const std::string& directory, bool report) {
  std::vector<Diagnostic> diagnostics;
  BookSource book;
  if (!LoadBookSource(directory, &book, &diagnostics)) {
    const Severity errors = Severity::Error;
    PrintDiagnostics(stderr, diagnostics, &errors);
    return kExitFailure;
  }
  std::vector<ParagraphAnalysis> pages;
  for (const ParagraphSource& p : book.paragraphs) {
    if (p.HasText()) pages.push_back(AnalyzeParagraph(book, p));
  }
  if (!report) {
    PrintDot(book, pages);
    return kExitOk;
  }
  return PrintReport(book, pages) == 0 ? kExitOk : kExitFailure;
}

}  // namespace

void AddGraphCommand(CLI::App* program, CommandRun* run) {
  CLI::App* command =
      program->add_subcommand("graph", "the story graph as DOT, or the static reachability report");
  const auto directory = std::make_shared<std::string>();
  const auto report = std::make_shared<bool>(false);
  AddBookDirectory(command, directory.get());
  command->add_flag("--report", *report,
                    "the report instead of the graph: unreachable pages, references to pages "
                    "without text, variables never set or never tested");
  command->callback([=] { *run = [=] { return Graph(*directory, *report); }; });
}

}  // namespace bookc
