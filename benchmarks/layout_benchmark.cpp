// Build and complete paint (with the extra repaint the first paint asks for) of every page of
// the book with the headless metrics, of its longest page, and of dense pages of 1,500 and
// 3,000 characters, whose times together show how the cost grows with a page's length.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/headless/headless_platform.h"
#include "shell/reader.h"

namespace {

constexpr int kClientWidth = 512;
constexpr int kClientHeight = 640;
constexpr int kWorstCaseLength = 3000;

// Measures as the headless platform does but draws and records nothing and gives every
// control the same handle, so the core is measured rather than the recorder.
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

struct Fixture {
  QuietPlatform platform;
  qm::Reader reader{qm::QuenmoorBook(), platform};

  Fixture() {
    for (const qm::PictureEntry& picture : qm::QuenmoorBook().pictures) {
      platform.bitmaps[picture.resourceId] = qm::Size{picture.width, picture.height};
    }
    platform.Attach(&reader);  // the extra repaint runs at once
    reader.shell.InitialClientRect = qm::Rect{0, 0, kClientWidth, kClientHeight};
    reader.shell.PageRect = qm::Rect{0, 0, kClientWidth, kClientHeight - qm::kToolbarHeight};
    reader.nav.SpecialPage = qm::special::kNone;
    reader.SetPageHeight(kClientHeight);
    reader.MeasureFontMetrics();
    reader.SeedRandom(1);
  }

  // What a rebuild does to the page before its text is run through the page script.
  void Clear() {
    reader.DestroyPageControls();
    reader.ResetScrollPosition();
    reader.ClearDisplayList();
    reader.layout.pendingCount = 0;
    reader.layout.lineTextUsed = 0;
  }

  void Build(const std::string& text) {
    Clear();
    const size_t length = std::min(text.size(), static_cast<size_t>(qm::kPageTextLimit));
    std::memcpy(reader.bookState.PageText, text.data(), length);
    reader.bookState.PageText[length] = '\0';
    reader.RunPageScript(reader.bookState.PageText);
  }

  void BuildParagraph(int16_t n) {
    Clear();
    reader.nav.CurrentParagraph = n;
    reader.GetParagraphText(n, reader.bookState.PageText);
    reader.RunPageScript(reader.bookState.PageText);
  }

  void Paint() {
    reader.scroll.scrollOrigin = 0;
    reader.PaintPage();
  }
};

// A page as dense as pages get: short words, bold switches in mid-line, tabs, inline
// pictures, and choice buttons at its end, about `length` characters in all.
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

int16_t LongestParagraph(Fixture& f, size_t* length) {
  int16_t longest = qm::kFirstStoryParagraph;
  *length = 0;
  const int count = static_cast<int>(qm::QuenmoorBook().paragraphs.size());
  for (int n = 1; n <= count; ++n) {
    if (!f.reader.HasText(n)) continue;
    f.reader.GetParagraphText(static_cast<int16_t>(n), f.reader.bookState.PageText);
    const size_t chars = std::strlen(f.reader.bookState.PageText);
    if (chars > *length) {
      *length = chars;
      longest = static_cast<int16_t>(n);
    }
  }
  return longest;
}

void BM_BuildAndPaintEveryPage(benchmark::State& state) {
  Fixture f;
  const int count = static_cast<int>(qm::QuenmoorBook().paragraphs.size());
  int pages = 0;
  for (int n = 1; n <= count; ++n) pages += f.reader.HasText(n) ? 1 : 0;
  for (auto _ : state) {
    for (int n = 1; n <= count; ++n) {
      if (!f.reader.HasText(n)) continue;
      f.BuildParagraph(static_cast<int16_t>(n));
      f.Paint();
    }
    benchmark::DoNotOptimize(f.reader.scroll.lastPageHeight);
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_BuildAndPaintEveryPage)->Unit(benchmark::kMicrosecond);

void BM_BuildAndPaintLongestPage(benchmark::State& state) {
  Fixture f;
  size_t length = 0;
  const int16_t longest = LongestParagraph(f, &length);
  for (auto _ : state) {
    f.BuildParagraph(longest);
    f.Paint();
    benchmark::DoNotOptimize(f.reader.scroll.lastPageHeight);
  }
  state.counters["paragraph"] = longest;
  state.counters["chars"] = static_cast<double>(length);
}
BENCHMARK(BM_BuildAndPaintLongestPage)->Unit(benchmark::kMicrosecond);

// A repaint without a rebuild (a scroll, an uncovered window): the layout alone.
void BM_PaintLongestPage(benchmark::State& state) {
  Fixture f;
  size_t length = 0;
  f.BuildParagraph(LongestParagraph(f, &length));
  f.Paint();
  for (auto _ : state) {
    f.Paint();
    benchmark::DoNotOptimize(f.reader.scroll.lastPageHeight);
  }
  state.counters["chars"] = static_cast<double>(length);
}
BENCHMARK(BM_PaintLongestPage)->Unit(benchmark::kMicrosecond);

void BM_BuildAndPaintDensePage(benchmark::State& state) {
  Fixture f;
  const std::string text = DensePage(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    f.Build(text);
    f.Paint();
    benchmark::DoNotOptimize(f.reader.scroll.lastPageHeight);
  }
  state.counters["chars"] = static_cast<double>(text.size());
  state.counters["items"] = f.reader.display.itemCount;
}
BENCHMARK(BM_BuildAndPaintDensePage)
    ->Arg(kWorstCaseLength / 2)
    ->Arg(kWorstCaseLength)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
