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
#include <vector>

#include "reader_harness.h"

namespace {

using qm::qt::test::ReaderHarness;

constexpr int kDefaultSamples = 50;
constexpr int kWarmUpSamples = 3;

// The paragraph with the longest assembled text.
int LongestParagraph(qm::Reader& reader, int* length) {
  int longest = 0;
  *length = -1;
  const int count = static_cast<int>(reader.book().paragraphs.size());
  for (int p = 1; p <= count; ++p) {
    if (!reader.HasText(p)) continue;
    reader.GetParagraphText(static_cast<int16_t>(p), reader.bookState.PageText);
    const int n = static_cast<int>(std::strlen(reader.bookState.PageText));
    if (n > *length) {
      *length = n;
      longest = p;
    }
  }
  return longest;
}

bool PlainChoice(char kind) { return std::strchr("MgmNQR", kind) != nullptr; }

// A story page with a plain choice (no roll, no answer) that leads to `target`; its button id.
int PageLeadingTo(ReaderHarness& h, int target, int* buttonId) {
  qm::Reader& reader = h.reader();
  const int count = static_cast<int>(reader.book().paragraphs.size());
  for (int p = 1; p <= count; ++p) {
    if (!reader.HasText(p) || p == target) continue;
    reader.GoToParagraph(static_cast<int16_t>(p), 1);
    ReaderHarness::Settle();
    for (int i = 0; i < reader.script.hotwordCount; ++i) {
      const qm::Hotword& hotword = reader.script.HotwordTable[i];
      if (PlainChoice(hotword.kind) && hotword.target + 1 == target &&
          hotword.controlId >= qm::kPageButtonIdBase) {
        *buttonId = hotword.controlId;
        return p;
      }
    }
  }
  return 0;
}

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultSamples;

  ReaderHarness h(qm::QuenmoorBook());
  if (!h.Start()) return 1;
  h.window().show();
  ReaderHarness::Settle();
  int length = 0;
  const int longest = LongestParagraph(h.reader(), &length);
  int buttonId = 0;
  const int source = PageLeadingTo(h, longest, &buttonId);
  if (source == 0) {
    std::fprintf(stderr, "no page has a plain choice leading to paragraph %d\n", longest);
    return 1;
  }

  std::vector<double> times;
  for (int i = 0; i < samples + kWarmUpSamples; ++i) {
    h.reader().GoToParagraph(static_cast<int16_t>(source), 1);
    ReaderHarness::Settle();
    QWidget* button = h.Control(buttonId);
    if (!button) return 1;
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    h.window().client()->repaint();  // the new page on the screen, not just in the image
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (h.reader().nav.CurrentParagraph != longest) return 1;
    if (i >= kWarmUpSamples) times.push_back(ms);
  }
  std::printf("platform %s; longest page %d (%d characters), clicked on page %d\n",
              qPrintable(QGuiApplication::platformName()), longest, length, source);
  std::printf("page turn ms over %d samples: median %.3f, min %.3f, p90 %.3f, max %.3f\n", samples,
              Percentile(times, 0.5), Percentile(times, 0.0), Percentile(times, 0.9),
              Percentile(times, 1.0));
  return 0;
}
