// End-to-end tests of the Qt reader over the fixture book in book/: the real QtPlatform and
// core, driven as a user drives them, under QT_QPA_PLATFORM=offscreen.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cstring>

#include "platform/qt/cp1252.h"
#include "platform/qt/sound_player.h"
#include "progress_record.h"
#include "reader_harness.h"

namespace qm {
const Book& FixtureBook();
}

namespace qm::qt::test {

namespace {

// Fixture book paragraphs (tests/qt/book/text/pages.txt).
constexpr int16_t kHarbour = 2;       // heading, picture, sound, buttons 5000 and 5001, Next
constexpr int16_t kDoor = 8;          // the edit box 4000
constexpr int16_t kLantern = 9;       // reached by "Take the lantern", which flags variable 1
constexpr int16_t kInside = 10;       // long enough to scroll; the right answer
constexpr int16_t kCafe = 11;         // the second accepted answer
constexpr int16_t kSilence = 12;      // every other answer
constexpr int16_t kLedger = 13;       // long, without controls
constexpr int16_t kRiddle = 14;       // long, with an edit box at its end
constexpr int16_t kLanternInfo = 20;  // the detail page of variable 1
constexpr int kFirstButton = kPageButtonIdBase;
constexpr int kSecondButton = kPageButtonIdBase + 1;
constexpr int kFirstEditBox = kEditBoxIdBase;
constexpr int kLanternVariable = 1;
constexpr int kOpeningTimeoutMs = 5000;  // the real 2000 ms timer, on a busy machine
constexpr int kSecondReaderTimeoutMs = 10000;
constexpr const char* kHarbourSound = "PHONE_RINGING_OUT";

// A reader of the fixture book, with the fixture's pictures.
struct FixtureHarness : ReaderHarness {
  explicit FixtureHarness(const QString& directory = {}) : ReaderHarness(FixtureBook(), directory) {
    AddFixtureBitmaps(platform());
  }
};

// A reader resumed at a paragraph, past the opening pages (which a start at the story's first
// paragraph shows: they are passed, and Next leads to it).
std::unique_ptr<FixtureHarness> StartAt(int16_t paragraph,
                                        std::initializer_list<int> flagged = {}) {
  auto harness = std::make_unique<FixtureHarness>();
  WriteProgressFile(harness->progressPath(), ProgressRecordAt(paragraph, flagged));
  if (!harness->Start()) return nullptr;
  ReaderHarness::Settle();
  if (paragraph == kFirstStoryParagraph) {
    harness->platform().FireTimer();
    harness->platform().FireTimer();
    harness->ClickToolbar(toolbar::kNext);
  }
  return harness;
}

constexpr int kWheelNotch = 120;
constexpr int kLinesPerNotch = 3;

void Wheel(QWidget* widget, int angle) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

bool ToolbarEnabled(ReaderHarness& h, int position) {
  return h.platform().toolbarButton(position)->isEnabled();
}

}  // namespace

class ReaderTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void windowFollowsTheScreen();
  void openingPagesAdvanceOnTheTimer();
  void prevOnTheDetailsPageShowsTheTitleAgain();
  void storyPageWithPictureHeadingAndSound();
  void pageButtonChoiceRebuildsFromItsOwnClick();
  void aStaleControlReachesNothing();
  void typedAnswer_data();
  void typedAnswer();
  void informationPageAndReturn();
  void soundOption_data();
  void soundOption();
  void scrollingByKeysAndBar();
  void scrolledPixelsStayAsDrawn();
  void editBoxArrowsScrollThePage();
  void startAtTheBeginning_data();
  void startAtTheBeginning();
  void errorBoxHasTheDefaultCaption();
  void quitSavesTheStoryParagraph();
  void exitMenuClosesTheReader();
  void secondReaderBringsTheFirstForward();
};

void ReaderTest::initTestCase() {
  // The menu bar uses the application font; the embedded one keeps screenshots alike everywhere.
  QFont font(PageFontFamily());
  font.setPixelSize(11);
  QApplication::setFont(font);
  QApplication::setStyle(QStringLiteral("Windows"));
}

void ReaderTest::windowFollowsTheScreen() {
  // Window and font sizes by screen height; the test runs once per screen configuration.
  struct Case {
    int screenHeight;
    QSize window;
    int fontPixels;
  };
  const Case cases[] = {{768, {529, 706}, 21}, {480, {330, 441}, 13}};
  FixtureHarness h;
  QVERIFY(h.Start());
  const int screenHeight = h.platform().ScreenHeight();
  const Case* found = std::find_if(std::begin(cases), std::end(cases),
                                   [&](const Case& c) { return c.screenHeight == screenHeight; });
  if (found == std::end(cases)) QSKIP("no expectation for this screen height");
  QCOMPARE(h.window().size(), found->window);
  QCOMPARE(h.platform().pageFont(PageFont::Normal).pixelSize(), found->fontPixels);
  QCOMPARE(h.platform().pageFont(PageFont::Bold).weight(), QFont::Bold);
  QCOMPARE(h.platform().pageFont(PageFont::Normal).weight(), QFont::Light);
  QCOMPARE(QFontInfo(h.platform().pageFont(PageFont::Normal)).family(), PageFontFamily());
  QCOMPARE(h.window().windowTitle(), QStringLiteral("The Anchor Inn"));
  // The toolbar strip: six buttons 25 pixels high along the bottom of the client area.
  const QSize client = h.window().client()->size();
  for (int p = 0; p < toolbar::kButtonCount; ++p) {
    const QRect button = h.platform().toolbarButton(p)->geometry();
    QCOMPARE(button.height(), kToolbarHeight);
    QCOMPARE(button.bottom() + 1, client.height());
  }
  QCOMPARE(h.reader().scroll.pageHeight, client.height() - kScrollPageMargin);
}

void ReaderTest::openingPagesAdvanceOnTheTimer() {
  FixtureHarness h;
  QVERIFY(!QFile::exists(h.progressPath()));
  QVERIFY(h.Start());
  QVERIFY(QFile::exists(h.progressPath()));
  ReaderHarness::Settle();
  // The presents page, with the title page next and the timer running.
  QCOMPARE(h.reader().nav.SpecialPage, special::kTitle);
  QVERIFY(h.platform().timerActive());
  QCOMPARE(h.platform().timerInterval(), kOpeningTimerMs);
  QVERIFY(!ToolbarEnabled(h, toolbar::kReturn));
  QVERIFY(!ToolbarEnabled(h, toolbar::kNext));
  QCOMPARE(h.platform().toolbarBitmap(toolbar::kNext), toolbar::kNextOffBitmap);
  QString difference = CompareWithBaseline(h.Grab(), QStringLiteral("opening-1-presents"));
  QVERIFY2(difference.isEmpty(), qPrintable(difference));

  // Two seconds later the title page, on the real timer.
  QTRY_COMPARE_WITH_TIMEOUT(h.reader().nav.SpecialPage, special::kBookDetails, kOpeningTimeoutMs);
  ReaderHarness::Settle();
  difference = CompareWithBaseline(h.Grab(), QStringLiteral("opening-2-title"));
  QVERIFY2(difference.isEmpty(), qPrintable(difference));

  // Then the book details, which stay: Next and Prev on, Return off, the INSTRUCTIONS button.
  h.platform().FireTimer();
  ReaderHarness::Settle();
  QCOMPARE(h.reader().nav.SpecialPage, special::kNone);
  QVERIFY(ToolbarEnabled(h, toolbar::kNext));
  QVERIFY(ToolbarEnabled(h, toolbar::kPrev));
  QVERIFY(!ToolbarEnabled(h, toolbar::kReturn));
  QCOMPARE(h.platform().toolbarBitmap(toolbar::kNext), toolbar::kNextBitmap);
  QCOMPARE(h.platform().toolbarBitmap(toolbar::kReturn), toolbar::kReturnOffBitmap);
  auto* instructions = qobject_cast<QPushButton*>(h.Control(command::kHelp));
  QVERIFY(instructions && instructions->isVisible());
  QCOMPARE(instructions->text(), QStringLiteral("INSTRUCTIONS"));
  difference = CompareWithBaseline(h.Grab(), QStringLiteral("opening-3-details"));
  QVERIFY2(difference.isEmpty(), qPrintable(difference));

  // Next starts the story.
  h.ClickToolbar(toolbar::kNext);
  QCOMPARE(h.reader().nav.CurrentParagraph, kHarbour);
  QVERIFY(h.reader().nav.StoryMode);
  QVERIFY(!h.Control(command::kHelp));
}

void ReaderTest::prevOnTheDetailsPageShowsTheTitleAgain() {
  FixtureHarness h;
  QVERIFY(h.Start());
  h.platform().FireTimer();
  h.platform().FireTimer();
  ReaderHarness::Settle();
  QCOMPARE(h.reader().nav.SpecialPage, special::kNone);
  h.ClickToolbar(toolbar::kPrev);
  QCOMPARE(h.reader().nav.SpecialPage, special::kBookDetails);  // the title page is shown
  QVERIFY(h.platform().timerActive());
  h.platform().FireTimer();
  ReaderHarness::Settle();
  QVERIFY(h.Control(command::kHelp));
}

void ReaderTest::storyPageWithPictureHeadingAndSound() {
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  QCOMPARE(h->reader().nav.CurrentParagraph, kHarbour);
  QCOMPARE(h->platform().sound().lastPlayed(), QString::fromLatin1(kHarbourSound));
  QVERIFY(h->platform().sound().loaded());  // the sound module, loaded for this first sound
  for (int id : {kFirstButton, kSecondButton}) {
    QWidget* button = h->Control(id);
    QVERIFY(button && button->isVisible());
  }
  QVERIFY(ToolbarEnabled(*h, toolbar::kNext));
  QVERIFY(!ToolbarEnabled(*h, toolbar::kPrev));
  const QString difference = CompareWithBaseline(h->Grab(), QStringLiteral("story-harbour"));
  QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void ReaderTest::pageButtonChoiceRebuildsFromItsOwnClick() {
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  QPointer<QWidget> clicked = h->Control(kFirstButton);
  h->Click(kFirstButton);
  QCOMPARE(h->reader().nav.CurrentParagraph, kDoor);
  QVERIFY(!clicked);  // destroyed once the click was over
  auto* box = qobject_cast<QLineEdit*>(h->Control(kFirstEditBox));
  QVERIFY(box && box->isVisible());
  QCOMPARE(box->window()->focusWidget(), box);  // typing goes to the box
  QCOMPARE(box->maxLength(), 6);                // the longest accepted answer, "anchor"
  const QString difference = CompareWithBaseline(h->Grab(), QStringLiteral("door-edit-box"));
  QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void ReaderTest::aStaleControlReachesNothing() {
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  QPointer<QWidget> old = h->Control(kFirstButton);
  QVERIFY(old);
  QTest::mouseClick(old, Qt::LeftButton, {}, old->rect().center());
  // The page changed inside the click; the old button is hidden but not yet deleted.
  QCOMPARE(h->reader().nav.CurrentParagraph, kDoor);
  QVERIFY(old && !old->isVisible());
  qobject_cast<QAbstractButton*>(old.data())->click();
  QVERIFY(!h->reader().nav.ActionLatch);  // the click did not reach the reader
  QCOMPARE(h->reader().nav.CurrentParagraph, kDoor);
  ReaderHarness::Settle();
  QVERIFY(!old);
}

void ReaderTest::typedAnswer_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("paragraph");
  QTest::newRow("right answer, Return") << "anchor" << int(Qt::Key_Return) << int(kInside);
  QTest::newRow("letter case and Tab") << "ANCHOR" << int(Qt::Key_Tab) << int(kInside);
  QTest::newRow("keypad Enter") << "anchor" << int(Qt::Key_Enter) << int(kInside);
  QTest::newRow("second answer, Windows-1252")
      << QStringLiteral("caf\u00e9") << int(Qt::Key_Return) << int(kCafe);
  QTest::newRow("wrong answer") << "rope" << int(Qt::Key_Return) << int(kSilence);
  QTest::newRow("only spaces") << "   " << int(Qt::Key_Return) << int(kSilence);
  QTest::newRow("cut to the box's length") << "anchorage" << int(Qt::Key_Return) << int(kInside);
}

void ReaderTest::typedAnswer() {
  QFETCH(QString, typed);
  QFETCH(int, key);
  QFETCH(int, paragraph);
  auto h = StartAt(kDoor);
  QVERIFY(h);
  h->Type(kFirstEditBox, typed);
  h->Submit(kFirstEditBox, static_cast<Qt::Key>(key));
  QCOMPARE(h->reader().nav.CurrentParagraph, paragraph);
  QVERIFY(!h->Control(kFirstEditBox));
}

void ReaderTest::informationPageAndReturn() {
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  h->Click(kSecondButton);  // take the lantern
  QCOMPARE(h->reader().nav.CurrentParagraph, kLantern);
  h->ClickToolbar(toolbar::kInfo);
  QVERIFY(h->reader().nav.InfoPageActive);
  QVERIFY(ToolbarEnabled(*h, toolbar::kReturn));
  QCOMPARE(h->platform().toolbarBitmap(toolbar::kReturn), toolbar::kReturnBitmap);
  // "You are : " with the character's button, then the lantern among the items.
  QCOMPARE(QString::fromLatin1(h->reader().controls.buttons[0].text), QStringLiteral("Sailor"));
  QCOMPARE(QString::fromLatin1(h->reader().controls.buttons[1].text), QStringLiteral("Lantern"));
  h->Click(kSecondButton);
  QCOMPARE(h->reader().nav.CurrentParagraph, kLanternInfo);
  QVERIFY(!h->reader().nav.StoryMode);
  h->ClickToolbar(toolbar::kReturn);
  QCOMPARE(h->reader().nav.CurrentParagraph, kLantern);
  QVERIFY(h->reader().nav.StoryMode);
  QVERIFY(!ToolbarEnabled(*h, toolbar::kReturn));
}

void ReaderTest::soundOption_data() {
  QTest::addColumn<bool>("byReturn");
  QTest::newRow("Ok") << false;
  QTest::newRow("Return") << true;
}

void ReaderTest::soundOption() {
  QFETCH(bool, byReturn);
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  const int plays = h->platform().sound().playCount();
  QCOMPARE(plays, 1);
  h->Menu(command::kSounds);
  QVERIFY(h->reader().nav.SoundPageActive);
  auto* box = qobject_cast<QCheckBox*>(h->Control(command::kSoundCheckBox));
  QVERIFY(box && box->isVisible());
  QVERIFY(box->isChecked());
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
  QVERIFY(!box->isChecked());
  QCOMPARE(h->reader().bookState.ProgressRecord[progress::kSoundOn], uint8_t{1});  // not yet
  if (byReturn) {
    h->ClickToolbar(toolbar::kReturn);
  } else {
    h->Click(command::kSoundOk);
  }
  QCOMPARE(h->reader().nav.CurrentParagraph, kHarbour);
  QCOMPARE(h->reader().bookState.ProgressRecord[progress::kSoundOn], uint8_t{0});
  QCOMPARE(h->platform().sound().playCount(), plays);  // the harbour's sound stays silent
  QCOMPARE(h->Close(), 0);
  QCOMPARE(StoredSoundOn(h->ReadProgressFile()), uint8_t{0});
}

void ReaderTest::scrollingByKeysAndBar() {
  auto h = StartAt(kInside);
  QVERIFY(h);
  Reader& r = h->reader();
  QScrollBar* bar = h->window().scrollBar();
  const int page = r.scroll.pageHeight;
  const int last = r.scroll.bar.max - page + 1;
  QVERIFY2(last > page + kScrollLine, "the long page must scroll by more than a page");
  QVERIFY(bar->isEnabled());
  QCOMPARE(bar->maximum(), last);
  QCOMPARE(bar->pageStep(), page);

  struct Step {
    const char* what;
    std::function<void()> act;
    int position;
  };
  const Step steps[] = {
      {"Page Down", [&] { h->WindowKey(Qt::Key_PageDown); }, page},
      {"Down", [&] { h->WindowKey(Qt::Key_Down); }, page + kScrollLine},
      {"Up", [&] { h->WindowKey(Qt::Key_Up); }, page},
      {"Page Up", [&] { h->WindowKey(Qt::Key_PageUp); }, 0},
      {"Up at the top", [&] { h->WindowKey(Qt::Key_Up); }, 0},
      {"End", [&] { h->WindowKey(Qt::Key_End); }, last},
      {"Down at the end", [&] { h->WindowKey(Qt::Key_Down); }, last},
      {"Home", [&] { h->WindowKey(Qt::Key_Home); }, 0},
      {"bar arrow", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }, kScrollLine},
      {"bar page", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); },
       kScrollLine + page},
      {"bar to the end", [&] { bar->triggerAction(QAbstractSlider::SliderToMaximum); }, last},
      {"thumb dragged",
       [&] {
         bar->setSliderDown(true);
         bar->setSliderPosition(100);
       },
       100},
      {"thumb released", [&] { bar->setSliderDown(false); }, 100},
      {"bar to the top", [&] { bar->triggerAction(QAbstractSlider::SliderToMinimum); }, 0},
      {"wheel towards the user", [&] { Wheel(h->window().client(), -kWheelNotch); },
       kLinesPerNotch * kScrollLine},
      {"wheel away", [&] { Wheel(h->window().client(), kWheelNotch); }, 0},
  };
  for (const Step& step : steps) {
    step.act();
    ReaderHarness::Settle();
    QVERIFY2(r.scroll.bar.pos == step.position, qPrintable(QStringLiteral("%1: at %2, expected %3")
                                                               .arg(QLatin1String(step.what))
                                                               .arg(r.scroll.bar.pos)
                                                               .arg(step.position)));
    QVERIFY2(r.scroll.scrollOrigin == -step.position, step.what);
    QVERIFY2(bar->value() == step.position, step.what);
    // The page button went along with the page and sits where the layout put it.
    const QWidget* button = h->Control(kFirstButton);
    QVERIFY2(button->y() == r.controls.buttons[0].y, step.what);
  }
}

void ReaderTest::scrolledPixelsStayAsDrawn() {
  // A page without controls: after a scroll only the uncovered strip is painted, so what was
  // drawn moves up as it was, the inverted heading included (a whole repaint of a scrolled page
  // draws its heading without inversion).
  auto h = StartAt(kLedger);
  QVERIFY(h);
  QVERIFY(h->reader().controls.buttonCount == 0 && h->reader().controls.editCount == 0);
  const QImage before = h->window().client()->image().copy();
  const QColor band = before.pixelColor(2, 2);
  QCOMPARE(band, QColor(Qt::black));
  h->WindowKey(Qt::Key_Down);
  QCOMPARE(h->reader().scroll.bar.pos, kScrollLine);
  const QImage& after = h->window().client()->image();
  const int kept = h->reader().shell.PageRect.bottom - kScrollLine;
  const int rowBytes = h->reader().shell.PageRect.right * before.depth() / 8;
  for (int y = 0; y < kept; ++y) {
    QVERIFY2(std::memcmp(after.constScanLine(y), before.constScanLine(y + kScrollLine),
                         static_cast<size_t>(rowBytes)) == 0,
             qPrintable(QStringLiteral("row %1").arg(y)));
  }
  QCOMPARE(after.pixelColor(2, 2), band);
}

void ReaderTest::editBoxArrowsScrollThePage() {
  // The box has the focus, so the window's keys reach it: Up and Down scroll the page from
  // there, the other keys stay in the box.
  auto h = StartAt(kRiddle);
  QVERIFY(h);
  Reader& r = h->reader();
  QVERIFY(r.scroll.bar.max - r.scroll.pageHeight + 1 > 2 * kScrollLine);
  QWidget* box = h->Control(kFirstEditBox);
  QVERIFY(box);
  struct Step {
    Qt::Key key;
    int position;
  };
  const Step steps[] = {{Qt::Key_Down, kScrollLine}, {Qt::Key_Down, 2 * kScrollLine},
                        {Qt::Key_Up, kScrollLine},   {Qt::Key_PageDown, kScrollLine},
                        {Qt::Key_End, kScrollLine},  {Qt::Key_Up, 0}};
  for (const Step& step : steps) {
    QTest::keyClick(box, step.key);
    ReaderHarness::Settle();
    QCOMPARE(r.scroll.bar.pos, step.position);
  }
  QCOMPARE(r.nav.CurrentParagraph, kRiddle);
}

void ReaderTest::startAtTheBeginning_data() {
  QTest::addColumn<bool>("yes");
  QTest::newRow("No") << false;
  QTest::newRow("Yes") << true;
}

void ReaderTest::startAtTheBeginning() {
  QFETCH(bool, yes);
  auto h = StartAt(kLantern, {kLanternVariable});
  QVERIFY(h);
  h->ClickToolbar(toolbar::kInfo);  // a side page
  MessageBoxAnswer answer(yes ? QMessageBox::Yes : QMessageBox::No);
  h->Menu(command::kBeginning);
  QVERIFY(answer.answered());
  QCOMPARE(answer.caption(), QStringLiteral("Beginning of Book"));
  QCOMPARE(answer.text(), QStringLiteral("Do you really want to start again?"));
  QCOMPARE(answer.buttons(), QMessageBox::Yes | QMessageBox::No);
  Reader& r = h->reader();
  QCOMPARE(r.nav.CurrentParagraph, yes ? kHarbour : int16_t{6});
  QCOMPARE(r.nav.StoryMode, yes);
  QCOMPARE(r.bookState.variables[kLanternVariable].flag, static_cast<uint8_t>(yes ? 0 : 1));
}

void ReaderTest::errorBoxHasTheDefaultCaption() {
  // The fixture book is valid, so the reader's error path is taken directly.
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  MessageBoxAnswer answer(QMessageBox::Ok);
  h->reader().ErrorBox("10 is Too many letters in word");
  QVERIFY(answer.answered());
  QCOMPARE(answer.caption(), QStringLiteral("Error"));
  QCOMPARE(answer.text(), QStringLiteral("10 is Too many letters in word"));
  QCOMPARE(answer.buttons(), QMessageBox::StandardButtons(QMessageBox::Ok));
}

void ReaderTest::quitSavesTheStoryParagraph() {
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  h->Click(kSecondButton);
  h->Menu(command::kObjective);  // closing on a side page saves the story paragraph
  QCOMPARE(h->reader().nav.CurrentParagraph, int16_t{4});
  QCOMPARE(h->Close(), 0);
  const QByteArray record = h->ReadProgressFile();
  QCOMPARE(record.size(), kProgressRecordSize);
  QCOMPARE(StoredMagic(record), kProgressMagic);
  QCOMPARE(StoredParagraph(record), kLantern);
  QCOMPARE(StoredSoundOn(record), uint8_t{1});
  QCOMPARE(StoredFlag(record, kLanternVariable), uint8_t{1});

  // The next run resumes there, past the opening pages.
  FixtureHarness again(h->directory());
  QVERIFY(again.Start());
  QCOMPARE(again.reader().nav.CurrentParagraph, kLantern);
  QCOMPARE(again.reader().nav.SpecialPage, special::kNone);
  QCOMPARE(again.reader().bookState.variables[kLanternVariable].flag, uint8_t{1});
}

void ReaderTest::exitMenuClosesTheReader() {
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  h->Menu(command::kExit);
  ReaderHarness::Settle();
  QVERIFY(!h->window().isVisible());
  QCOMPARE(h->Close(), 0);
  QCOMPARE(StoredParagraph(h->ReadProgressFile()), kHarbour);
}

void ReaderTest::secondReaderBringsTheFirstForward() {
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  const QByteArray before = h->ReadProgressFile();
  QProcess second;
  second.setWorkingDirectory(h->directory());
  second.start(QStringLiteral(QM_FIXTURE_READER), {});
  QVERIFY(second.waitForStarted());
  // The event loop must run meanwhile: the first reader answers the second one.
  QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, kSecondReaderTimeoutMs);
  QCOMPARE(second.exitStatus(), QProcess::NormalExit);
  QCOMPARE(second.exitCode(), 1);
  QCOMPARE(h->platform().raiseRequests(), 1);
  QVERIFY(h->window().windowFlags() & Qt::WindowStaysOnTopHint);
  QVERIFY(h->window().isVisible());
  QCOMPARE(h->ReadProgressFile(), before);
  // A reader in another directory is not affected.
  QTemporaryDir elsewhere;
  QProcess other;
  other.setWorkingDirectory(elsewhere.path());
  other.start(QStringLiteral(QM_FIXTURE_READER), {});
  QVERIFY(other.waitForStarted());
  QTest::qWait(500);
  QCOMPARE(other.state(), QProcess::Running);
  other.kill();
  other.waitForFinished();
  QCOMPARE(h->platform().raiseRequests(), 1);
}

}  // namespace qm::qt::test

QTEST_MAIN(qm::qt::test::ReaderTest)
#include "reader_test.moc"
