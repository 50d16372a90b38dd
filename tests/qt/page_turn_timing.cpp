// qt_page_turn_timing: the time from a click on a page button to the new page painted on the
// screen, for the longest page of the linked-in book, in the real Qt reader. Run it on a real
// display (or Xvfb) for screen numbers; it prints every sample's statistics in milliseconds.
//
//   qt_page_turn_timing [samples]
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#include "platform/qt/reader_style.h"
#include "reader_harness.h"
#include "shell/reader_internals.h"

using qm::internal::Inside;

namespace {

using qm::qt::test::ReaderHarness;

constexpr int kDefaultSamples = 50;
constexpr int kWarmUpSamples = 3;

int TextLength(qm::Reader& reader, int paragraph) {
  if (!Inside(reader).story.HasText(paragraph)) return -1;
  Inside(reader).story.GetParagraphText(static_cast<int16_t>(paragraph),
                                        Inside(reader).shell.PageText);
  return static_cast<int>(std::strlen(Inside(reader).shell.PageText));
}

bool PlainChoice(char kind) { return std::strchr("MgmNQR", kind) != nullptr; }

// A button on a page that leads to a page of its own.
struct Choice {
  int source = 0;
  int buttonId = 0;
  int target = 0;
  int length = -1;  // of the target's text
};

// The choice (no roll, no typed answer) that leads to the longest page.
Choice LongestChoice(ReaderHarness& h) {
  qm::Reader& reader = h.reader();
  Choice best;
  const int count = static_cast<int>(reader.book().paragraphs.size());
  for (int p = 1; p <= count; ++p) {
    if (!Inside(reader).story.HasText(p)) continue;
    Inside(reader).GoToParagraph(static_cast<int16_t>(p), qm::PageMove::Story);
    ReaderHarness::Settle();
    const int hotwords = Inside(reader).script.hotwordCount;
    for (int i = 0; i < hotwords; ++i) {
      const qm::Hotword hotword = Inside(reader).script.HotwordTable[i];
      if (!PlainChoice(hotword.kind) || hotword.controlId < qm::kPageButtonIdBase) continue;
      const int target = hotword.target + 1;
      const int length = target == p ? -1 : TextLength(reader, target);
      if (length > best.length) best = Choice{p, hotword.controlId, target, length};
    }
  }
  return best;
}

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Wall-clock and main-thread CPU times of the page turns: on a busy machine the first grows
// with the waiting for the processor, the second stays the work of the turn itself.
struct Samples {
  std::vector<double> wall;
  std::vector<double> cpu;
};

// Times `turn` (a click that shows paragraph `target`) after `prepare` each time.
Samples Measure(ReaderHarness& h, int samples, int target, const std::function<void()>& prepare,
                const std::function<void()>& turn) {
  Samples result;
  for (int i = 0; i < samples + kWarmUpSamples; ++i) {
    prepare();
    ReaderHarness::Settle();
    QElapsedTimer clock;
    const double cpuStart = ThreadCpuMs();
    clock.start();
    turn();
    h.window().client()->repaint();  // the new page on the screen, not just in the image
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const double cpu = ThreadCpuMs() - cpuStart;
    if (Inside(h.reader()).nav.CurrentParagraph != target) return {};
    if (i < kWarmUpSamples) continue;
    result.wall.push_back(ms);
    result.cpu.push_back(cpu);
  }
  return result;
}

void Report(const char* what, const Samples& samples) {
  if (samples.wall.empty()) {
    std::printf("%s: the page did not turn\n", what);
    return;
  }
  const std::vector<double>& wall = samples.wall;
  std::printf(
      "%s, %zu samples (ms): median %.3f, min %.3f, p90 %.3f, max %.3f; main thread "
      "CPU median %.3f\n",
      what, wall.size(), Percentile(wall, 0.5), Percentile(wall, 0.0), Percentile(wall, 0.9),
      Percentile(wall, 1.0), Percentile(samples.cpu, 0.5));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(qm::qt::CreateReaderStyle());
  const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultSamples;

  ReaderHarness h(qm::QuenmoorBook());
  if (!h.Start()) return 1;
  h.window().show();
  ReaderHarness::Settle();
  qm::Reader& reader = h.reader();
  std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));

  // The longest page of the book, whichever way it is reached; the fixed side pages are
  // reached from the menu.
  int longest = 0;
  int longestLength = -1;
  const int count = static_cast<int>(reader.book().paragraphs.size());
  for (int p = 1; p <= count; ++p) {
    const int length = TextLength(reader, p);
    if (length > longestLength) {
      longest = p;
      longestLength = length;
    }
  }
  const std::pair<int, int> menuPages[] = {{qm::kHintsParagraph, qm::command::kHints},
                                           {qm::kObjectiveParagraph, qm::command::kObjective},
                                           {qm::kCreditsParagraph, qm::command::kCredits},
                                           {qm::kRestartPointsParagraph, qm::command::kRestart}};
  for (const auto& [paragraph, commandId] : menuPages) {
    if (paragraph != longest) continue;
    std::printf("longest page: paragraph %d, %d characters, from the menu\n", longest,
                longestLength);
    Report("menu item to the longest page",
           Measure(
               h, samples, longest,
               [&] { Inside(reader).GoToParagraph(qm::kFirstStoryParagraph, qm::PageMove::Story); },
               [&, item = h.MenuAction(commandId)] { item->trigger(); }));
  }

  const Choice choice = LongestChoice(h);
  if (choice.source == 0) {
    std::fprintf(stderr, "no page has a plain choice\n");
    return 1;
  }
  std::printf("longest page reached by a button: paragraph %d, %d characters, from page %d\n",
              choice.target, choice.length, choice.source);
  Report("button to that page", Measure(
                                    h, samples, choice.target,
                                    [&] {
                                      Inside(reader).GoToParagraph(
                                          static_cast<int16_t>(choice.source), qm::PageMove::Story);
                                    },
                                    [&] {
                                      QWidget* button = h.Control(choice.buttonId);
                                      QTest::mouseClick(button, Qt::LeftButton, {},
                                                        button->rect().center());
                                    }));
  return 0;
}
