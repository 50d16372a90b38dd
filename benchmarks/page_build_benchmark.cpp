// The page build (assembly and script) of every paragraph of the book, and of a worst case
// of 3,000 characters dense with commands.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "platform/headless/headless_platform.h"
#include "shell/reader.h"

namespace {

// Controls are counted only, so the benchmark measures the core rather than the recorder.
class QuietPlatform : public qm::HeadlessPlatform {
 public:
  QuietPlatform() { recording = false; }
  // Every control gets the same handle, 1, which suffices because DestroyControl ignores the
  // handle it is given.
  qm::ControlHandle CreateControl(qm::ControlKind, int, const char*, const qm::Rect&,
                                  int) override {
    return 1;
  }
  void DestroyControl(qm::ControlHandle) override {}
};

struct Fixture {
  QuietPlatform platform;
  qm::Reader reader{qm::QuenmoorBook(), platform};
  // Nothing is painted here, so the line height and average width are set by hand instead of being
  // measured. The fixed seed starts each benchmark from the same random state.
  Fixture() {
    reader.layout.fontLineHeight = 16;
    reader.layout.averageCharWidth = 7;
    reader.SeedRandom(1);
  }
  // The old controls and display list go first, so repeated builds do not pile up. The text must
  // fit the page buffer with its terminator, since the copy has no bound.
  void Build(const char* text) {
    reader.DestroyPageControls();
    reader.ClearDisplayList();
    // Copying the page buffer onto itself with strcpy would be undefined, so text already in place
    // is run as it stands.
    if (text != reader.bookState.PageText) std::strcpy(reader.bookState.PageText, text);
    reader.RunPageScript(reader.bookState.PageText);
  }
  void BuildParagraph(int16_t n) {
    reader.DestroyPageControls();
    reader.ClearDisplayList();
    reader.nav.CurrentParagraph = n;
    reader.GetParagraphText(n, reader.bookState.PageText);
    reader.RunPageScript(reader.bookState.PageText);
  }
};

// Pieces are added only while the sum stays below 2990, so the resize to 2995 pads with at least
// six x's and never cuts a command in half. With the closing <G> the text is 2998 characters,
// under kPageTextLimit (3005).
std::string WorstCase() {
  std::string text = "<H>The longest page of all<J><F>";
  const std::string piece =
      "Words and words <B>bold<D> <O (%5 = 1) & !(X %6) | (%7 x 2) >{shown}<E>{other} "
      "<l %37><r %8 1><N %9 \"Take it\" 200><L \"Luck\" (8) 200 201><U>";
  while (text.size() + piece.size() < 2990) text += piece;
  text.resize(2995, 'x');
  text += "<G>";
  return text;
}

void BM_EveryParagraph(benchmark::State& state) {
  Fixture f;
  const int count = static_cast<int>(qm::QuenmoorBook().paragraphs.size());
  for (auto _ : state) {
    for (int n = 1; n <= count; ++n) {
      // Paragraph numbers start at 1. Those without text are skipped, as GetParagraphText would
      // raise an error box for them.
      if (f.reader.HasText(n)) f.BuildParagraph(static_cast<int16_t>(n));
    }
    benchmark::DoNotOptimize(f.reader.display.itemCount);
  }
  state.counters["pages"] = count;
}
BENCHMARK(BM_EveryParagraph)->Unit(benchmark::kMicrosecond);

// The longest paragraph of the book, built again and again.
void BM_LongestParagraph(benchmark::State& state) {
  Fixture f;
  int16_t longest = 2;
  size_t longestLength = 0;
  const int count = static_cast<int>(qm::QuenmoorBook().paragraphs.size());
  for (int n = 1; n <= count; ++n) {
    if (!f.reader.HasText(n)) continue;
    // The page buffer serves as scratch space before timing starts; BuildParagraph overwrites it
    // later. On a tie the lowest number wins.
    f.reader.GetParagraphText(static_cast<int16_t>(n), f.reader.bookState.PageText);
    if (std::strlen(f.reader.bookState.PageText) > longestLength) {
      longestLength = std::strlen(f.reader.bookState.PageText);
      longest = static_cast<int16_t>(n);
    }
  }
  for (auto _ : state) {
    f.BuildParagraph(longest);
    benchmark::DoNotOptimize(f.reader.display.itemCount);
  }
  state.counters["paragraph"] = longest;
  state.counters["chars"] = static_cast<double>(longestLength);
}
BENCHMARK(BM_LongestParagraph);

void BM_WorstCase3000(benchmark::State& state) {
  Fixture f;
  const std::string text = WorstCase();
  for (auto _ : state) {
    // The text is composed once outside the loop, but its copy into the page buffer is timed.
    f.Build(text.c_str());
    benchmark::DoNotOptimize(f.reader.display.itemCount);
  }
  state.counters["chars"] = static_cast<double>(text.size());
}
BENCHMARK(BM_WorstCase3000);

}  // namespace

BENCHMARK_MAIN();
