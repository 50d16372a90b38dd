// The cost of a page: its build (assembly and script) and its paint, for every written page
// of the book and for dense pages of 750, 1,500 and 3,000 characters, against a floor that only
// copies each page's words into the page buffer.
//
// After the runs it prints the ratios the costs are judged by, from the medians of the CPU
// times of all repetitions (repetitions are interleaved at random, so a change in the
// machine's load falls on every benchmark alike):
//   build / floor                        every written page
//   build + paint / build                headless metrics, and measuring as the Qt reader does
//   cost per character, 1,500 / 750 and 3,000 / 1,500 characters   (1.0 is linear)
// Without options it runs 15 interleaved repetitions; Google Benchmark options override that.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "book/word_copy.h"
#include "platform/advance_table.h"
#include "platform/headless/headless_platform.h"
#include "shell/reader.h"
#include "shell/reader_internals.h"

using qm::internal::Inside;

namespace {

constexpr int kClientWidth = 512;
constexpr int kClientHeight = 640;
constexpr int kDenseLengths[] = {750, 1500, 3000};

// Measures as the headless platform does (a fixed width per character) but draws and records
// nothing and gives every control the same handle, so the core is measured, not a recorder.
class QuietPlatform : public qm::HeadlessPlatform {
 public:
  QuietPlatform() {
    recording = false;
    clientWidth = kClientWidth;
    clientHeight = kClientHeight;
  }
  qm::ControlHandle CreateControl(qm::ControlKind, int, const char*, const qm::Rect&,
                                  int) override {
    return 1;
  }
  void DestroyControl(qm::ControlHandle) override {}
  void MoveControl(qm::ControlHandle, const qm::Rect&) override {}
  void ShowControl(qm::ControlHandle, bool) override {}
  void FocusControl(qm::ControlHandle) override {}
  void DrawPageText(qm::PageFont, const char*, int, const qm::Rect&, uint32_t) override {}
  void InvertRect(const qm::Rect&) override {}
  void DrawBitmap(uint16_t, int, int) override {}
  void SetScrollBar(const qm::ScrollBarState&) override {}
};

// Measures the page fonts from tables of proportional advances in 1/64 pixels, as the Qt
// reader does: about 7 pixels a character on average, narrow for spaces and punctuation.
class AdvancePlatform : public QuietPlatform {
 public:
  AdvancePlatform() {
    for (int font = 0; font < 2; ++font) {
      qm::AdvanceTable& table = tables_[font];
      table.height = lineHeight;
      for (int c = 0; c < 256; ++c) {
        const int32_t base = c == ' ' || c == '.' || c == ',' ? 4 : 5 + (c * 7 + font) % 5;
        table.advances[static_cast<size_t>(c)] =
            base * qm::AdvanceTable::kSubpixels + (c * 23) % 64;
      }
    }
  }
  qm::Size MeasureText(qm::PageFont font, const char* text, int length) override {
    const qm::AdvanceTable& table = Table(font);
    return qm::Size{table.Width(text, length), table.height};
  }
  qm::LineFit FitLine(qm::PageFont font, const char* text, int length, bool complete,
                      int32_t maxExtent) override {
    return Table(font).Fit(text, length, complete, maxExtent);
  }

 private:
  const qm::AdvanceTable& Table(qm::PageFont font) const {
    return tables_[font == qm::PageFont::Bold ? 1 : 0];
  }
  qm::AdvanceTable tables_[2];
};

template <typename PlatformType>
struct Fixture {
  PlatformType platform;
  qm::Reader reader{qm::QuenmoorBook(), platform};
  std::vector<int16_t> pages;  // every paragraph with text
  size_t pageChars = 0;        // their assembled length together

  Fixture() {
    for (const qm::PictureEntry& picture : qm::QuenmoorBook().pictures) {
      platform.bitmaps[picture.resourceId] = qm::Size{picture.width, picture.height};
    }
    platform.Attach(&reader);  // the extra repaint the first paint asks for runs at once
    Inside(reader).window.InitialClientRect = qm::Rect{0, 0, kClientWidth, kClientHeight};
    Inside(reader).window.PageRect =
        qm::Rect{0, 0, kClientWidth, kClientHeight - qm::kToolbarHeight};
    Inside(reader).nav.SpecialPage = qm::special::kNone;
    Inside(reader).page.SetPageHeight(kClientHeight);
    Inside(reader).page.MeasureFontMetrics();
    Inside(reader).pageScript.SeedRandom(1);
    const int count = static_cast<int>(qm::QuenmoorBook().paragraphs.size());
    for (int n = 1; n <= count; ++n) {
      if (!Inside(reader).story.HasText(n)) continue;
      pages.push_back(static_cast<int16_t>(n));
      Inside(reader).story.GetParagraphText(static_cast<int16_t>(n), Inside(reader).shell.PageText);
      pageChars += std::strlen(Inside(reader).shell.PageText);
    }
  }

  // What a rebuild does to the page before its text is run through the page script.
  void Clear() {
    Inside(reader).page.DestroyPageControls();
    Inside(reader).page.ResetScrollPosition();
    Inside(reader).page.ClearDisplayList();
    Inside(reader).layout.pendingCount = 0;
  }

  void BuildParagraph(int16_t n) {
    Clear();
    Inside(reader).nav.CurrentParagraph = n;
    Inside(reader).story.GetParagraphText(n, Inside(reader).shell.PageText);
    Inside(reader).pageScript.RunPageScript(Inside(reader).shell.PageText);
  }

  void BuildText(const std::string& text) {
    Clear();
    const size_t length = std::min(text.size(), static_cast<size_t>(qm::kPageTextLimit));
    std::memcpy(Inside(reader).shell.PageText, text.data(), length);
    Inside(reader).shell.PageText[length] = '\0';
    Inside(reader).pageScript.RunPageScript(Inside(reader).shell.PageText);
  }

  void Paint() {
    Inside(reader).scroll.scrollOrigin = 0;
    Inside(reader).PaintPage();
  }

  // The floor: the page's words copied into the page buffer, each followed by its space, as
  // the assembly copies them, and nothing else.
  void CopyWords(int16_t n) {
    const qm::Book& book = qm::QuenmoorBook();
    const qm::ParagraphEntry& entry = book.paragraphs[static_cast<size_t>(n - 1)];
    const qm::WordChunk& chunk = book.chunks[static_cast<size_t>(entry.chunk)];
    const char* const poolEnd = chunk.pool + chunk.poolSize;
    char* out = Inside(reader).shell.PageText;
    char* const limit = out + qm::kPageTextLimit;
    for (int32_t i = entry.firstWord; i < entry.endWord; ++i) {
      out = qm::CopyWord(chunk.pool + chunk.offsets[i], poolEnd, out, limit);
      if (out >= limit) break;
      *out++ = ' ';
    }
    *out = '\0';
  }
};

// A page as dense as pages get: short words, bold switches in mid-line, tabs, inline
// pictures, and choice buttons at its end, `length` characters in all.
std::string DensePage(size_t length) {
  std::string text = "<H>The longest page of all<J><F><W 1><V 1><W 0>";
  const std::string piece =
      "Rain on the moor and <B>wind<D> over the hill,<T>then a <v 3> stone wall, a stile "
      "and a lane that runs down to the mill by the water.<U>";
  const std::string ending = "<P><M \"Go on\" 2> <M \"Turn back\" 3> <m \"Wait\" 4><G>";
  while (text.size() + piece.size() + ending.size() < length) text += piece;
  text.resize(length - ending.size(), 'x');
  return text + ending;
}

void SetCharacters(benchmark::State& state, size_t chars) {
  state.counters["chars"] = static_cast<double>(chars);
  state.counters["per char"] =
      benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void FloorEveryPage(benchmark::State& state) {
  Fixture<QuietPlatform> f;
  for (auto _ : state) {
    for (const int16_t n : f.pages) {
      f.CopyWords(n);
      benchmark::DoNotOptimize(Inside(f.reader).shell.PageText);
      benchmark::ClobberMemory();
    }
  }
  SetCharacters(state, f.pageChars);
  state.counters["pages"] = static_cast<double>(f.pages.size());
}

void BuildEveryPage(benchmark::State& state) {
  Fixture<QuietPlatform> f;
  for (auto _ : state) {
    for (const int16_t n : f.pages) f.BuildParagraph(n);
    benchmark::DoNotOptimize(Inside(f.reader).display.itemCount);
  }
  SetCharacters(state, f.pageChars);
}

template <typename PlatformType>
void BuildAndPaintEveryPage(benchmark::State& state) {
  Fixture<PlatformType> f;
  for (auto _ : state) {
    for (const int16_t n : f.pages) {
      f.BuildParagraph(n);
      f.Paint();
    }
    benchmark::DoNotOptimize(Inside(f.reader).scroll.lastPageHeight);
  }
  SetCharacters(state, f.pageChars);
}

// A repaint without a rebuild (a scroll, an uncovered window) of the longest page.
void PaintLongestPage(benchmark::State& state) {
  Fixture<AdvancePlatform> f;
  int16_t longest = f.pages.front();
  size_t longestLength = 0;
  for (const int16_t n : f.pages) {
    Inside(f.reader).story.GetParagraphText(n, Inside(f.reader).shell.PageText);
    const size_t length = std::strlen(Inside(f.reader).shell.PageText);
    if (length > longestLength) {
      longestLength = length;
      longest = n;
    }
  }
  f.BuildParagraph(longest);
  f.Paint();
  for (auto _ : state) {
    f.Paint();
    benchmark::DoNotOptimize(Inside(f.reader).scroll.lastPageHeight);
  }
  state.counters["paragraph"] = longest;
  SetCharacters(state, longestLength);
}

void BuildDensePage(benchmark::State& state) {
  Fixture<QuietPlatform> f;
  const std::string text = DensePage(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    f.BuildText(text);
    benchmark::DoNotOptimize(Inside(f.reader).display.itemCount);
  }
  SetCharacters(state, text.size());
}

void BuildAndPaintDensePage(benchmark::State& state) {
  Fixture<AdvancePlatform> f;
  const std::string text = DensePage(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    f.BuildText(text);
    f.Paint();
    benchmark::DoNotOptimize(Inside(f.reader).scroll.lastPageHeight);
  }
  SetCharacters(state, text.size());
  state.counters["items"] = Inside(f.reader).display.itemCount;
}

constexpr const char* kFloor = "floor: copy every page's words";
constexpr const char* kBuild = "build every page";
constexpr const char* kPaintHeadless = "build+paint every page, headless metrics";
constexpr const char* kPaintAdvances = "build+paint every page, advance tables";
constexpr const char* kPaintLongest = "paint the longest page, advance tables";
constexpr const char* kDenseBuild = "build a dense page";
constexpr const char* kDensePaint = "build+paint a dense page, advance tables";

// QM_BENCHMARK_ITERATIONS=N runs every benchmark exactly N times, for instruction counts
// under callgrind (--toggle-collect on the benchmark's function).
void Configure(benchmark::internal::Benchmark* benchmark) {
  benchmark->Unit(benchmark::kMicrosecond);
  if (const char* iterations = std::getenv("QM_BENCHMARK_ITERATIONS")) {
    benchmark->Iterations(std::max(1, std::atoi(iterations)))->Repetitions(1);
  }
}

void Register() {
  Configure(benchmark::RegisterBenchmark(kFloor, FloorEveryPage));
  Configure(benchmark::RegisterBenchmark(kBuild, BuildEveryPage));
  Configure(benchmark::RegisterBenchmark(kPaintHeadless, BuildAndPaintEveryPage<QuietPlatform>));
  Configure(benchmark::RegisterBenchmark(kPaintAdvances, BuildAndPaintEveryPage<AdvancePlatform>));
  Configure(benchmark::RegisterBenchmark(kPaintLongest, PaintLongestPage));
  for (const int length : kDenseLengths) {
    Configure(benchmark::RegisterBenchmark(kDenseBuild, BuildDensePage)->Arg(length));
    Configure(benchmark::RegisterBenchmark(kDensePaint, BuildAndPaintDensePage)->Arg(length));
  }
}

// Prints the aggregates of the repetitions as the console reporter does, and keeps every
// repetition's CPU time per character for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) shown.push_back(run);
    }
    // One line per benchmark (its aggregates) unless it ran only once.
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto chars = run.counters.find("chars");
      if (chars == run.counters.end() || chars->second.value <= 0) continue;
      const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      perChar_[run.run_name.str()].push_back(seconds * 1e9 / chars->second.value);
    }
  }

  void PrintRatios() const {
    std::printf("\nCPU time per character, medians of the repetitions (ns):\n");
    for (const auto& [name, values] : perChar_) {
      std::printf("  %-50s %7.3f  (%zu runs)\n", name.c_str(), Median(name), values.size());
    }
    std::printf("\nRatios:\n");
    PrintRatio("build / floor (every page)", kBuild, kFloor);
    PrintRatio("build+paint / build, headless metrics", kPaintHeadless, kBuild);
    PrintRatio("build+paint / build, advance tables", kPaintAdvances, kBuild);
    for (size_t i = 1; i < std::size(kDenseLengths); ++i) {
      for (const char* name : {kDenseBuild, kDensePaint}) {
        const std::string longer = std::string(name) + "/" + std::to_string(kDenseLengths[i]);
        const std::string shorter = std::string(name) + "/" + std::to_string(kDenseLengths[i - 1]);
        const std::string label = std::string(name) + ", per character " +
                                  std::to_string(kDenseLengths[i]) + " / " +
                                  std::to_string(kDenseLengths[i - 1]);
        PrintRatio(label.c_str(), longer, shorter);
      }
    }
  }

 private:
  double Median(const std::string& name) const {
    auto found = perChar_.find(name);
    if (found == perChar_.end() || found->second.empty()) return 0;
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  }

  void PrintRatio(const char* label, const std::string& over, const std::string& under) const {
    const double top = Median(over);
    const double bottom = Median(under);
    if (top <= 0 || bottom <= 0) return;  // filtered out of this run
    std::printf("  %-65s %5.2f\n", label, top / bottom);
  }

  std::map<std::string, std::vector<double>> perChar_;
};

}  // namespace

int main(int argc, char** argv) {
  // Defaults first: options given on the command line come later and win.
  std::vector<char*> args{argv[0]};
  std::string repetitions = "--benchmark_repetitions=15";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(repetitions.data());
  args.push_back(interleave.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  Register();
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
