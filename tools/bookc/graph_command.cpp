// bookc graph BOOKDIR [--report]: the story graph as Graphviz DOT, or a static reachability
// report: pages no reference leads to, references to pages without text, and variables that
// are never set or never tested.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tools/bookc/analysis.h"
#include "tools/bookc/command_support.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/cp1252.h"

namespace bookc {

namespace {

// The fixed pages the reader itself opens (menu, toolbar, start): reached without a reference.
constexpr int kReaderOpened[] = {qm::kFirstStoryParagraph,  qm::kRestartPointsParagraph,
                                 qm::kObjectiveParagraph,   qm::kCreditsParagraph,
                                 qm::kInformationParagraph, qm::kHintsParagraph};

std::string DotString(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The page's heading: the visible text between <H> and <J>, in UTF-8.
std::string Heading(const ParagraphAnalysis& analysis) {
  std::string heading;
  for (const MarkupElement& e : analysis.markup.elements) {
    if (e.kind == MarkupElement::Kind::Text && e.inTitle) heading += e.text;
  }
  while (!heading.empty() && heading.back() == ' ') heading.pop_back();
  return Windows1252ToUtf8(heading);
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
      return std::string(1, site.command.letter);
  }
}

void PrintDot(const BookSource& book, const std::vector<ParagraphAnalysis>& pages) {
  std::printf("digraph quenmoor {\n  node [shape=box, fontsize=10];\n");
  for (const ParagraphAnalysis& page : pages) {
    const ParagraphSource& source = *book.Paragraph(page.paragraph);
    // DOT's \n escape puts the heading on a line of its own.
    std::string label = DotString(std::to_string(page.paragraph) + "\n" + Heading(page));
    const size_t lineBreak = label.find('\n');
    label.replace(lineBreak, 1, "\\n");
    std::printf("  p%d [label=%s%s];\n", page.paragraph, label.c_str(),
                source.ending ? ", peripheries=2" : "");
  }
  for (const ParagraphAnalysis& page : pages) {
    for (const CommandSite& site : page.commands) {
      for (const Target& target : site.targets) {
        std::printf("  p%d -> p%d [label=%s%s];\n", page.paragraph, target.paragraph,
                    DotString(Caption(site)).c_str(), target.conditional ? ", style=dashed" : "");
      }
    }
  }
  std::printf("}\n");
}

// Returns the number of references to pages without text (the report's errors).
int PrintReport(const BookSource& book, const std::vector<ParagraphAnalysis>& pages) {
  std::set<int> referenced(std::begin(kReaderOpened), std::end(kReaderOpened));
  std::set<int> set;
  std::set<int> tested;
  int broken = 0;
  for (const ParagraphAnalysis& page : pages) {
    for (const Target& target : page.targets) {
      referenced.insert(target.paragraph);
      const ParagraphSource* to = book.Paragraph(target.paragraph);
      if (to == nullptr || !to->HasText()) {
        std::printf("%s:%d: paragraph %d leads to paragraph %d, which has no text\n",
                    book.Paragraph(page.paragraph)->at.file.c_str(), target.line, page.paragraph,
                    target.paragraph);
        ++broken;
      }
    }
    set.insert(page.setsVariables.begin(), page.setsVariables.end());
    tested.insert(page.testsVariables.begin(), page.testsVariables.end());
    tested.insert(page.readsVariables.begin(), page.readsVariables.end());
  }
  for (const VariableSource& v : book.variables) {
    referenced.insert(static_cast<int>(v.detailParagraph));  // opened from the information page
  }
  int unreachable = 0;
  for (const ParagraphAnalysis& page : pages) {
    if (referenced.count(page.paragraph) == 0) {
      std::printf("unreachable: paragraph %d (%s) has text but no reference leads to it\n",
                  page.paragraph, Heading(page).c_str());
      ++unreachable;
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
  std::printf("%zu pages with text, %d unreachable, %d references to pages without text, "
              "%d variables never set, %d never tested\n",
              pages.size(), unreachable, broken, neverSet, neverTested);
  return broken;
}

}  // namespace

int RunGraphCommand(int argc, char** argv) {
  constexpr const char* kUsage = "graph BOOKDIR [--report]";
  if (argc < 3 || argc > 4) return UsageError(kUsage);
  const bool report = argc == 4 && std::strcmp(argv[3], "--report") == 0;
  if (argc == 4 && !report) return UsageError(kUsage);

  std::vector<Diagnostic> diagnostics;
  BookSource book;
  if (!LoadBookSource(argv[2], &book, &diagnostics)) {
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

}  // namespace bookc
