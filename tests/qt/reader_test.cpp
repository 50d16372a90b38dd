// End-to-end tests of the Qt reader over the fixture book in book/: the real QtPlatform and
// core, driven as a user drives them, under QT_QPA_PLATFORM=offscreen.
#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <csignal>
#include <cstring>

#include "platform/qt/cp1252.h"
#include "platform/qt/reader_style.h"
#include "platform/qt/sound_player.h"
#include "platform/qt/stop_signals.h"
#include "progress_record.h"
#include "reader_harness.h"
#include "shell/reader_internals.h"

using qm::internal::Inside;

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
    // The descriptions of the fixture's pictures.txt.
    platform().SetPictureDescriber([](uint16_t id) {
      switch (id) {
        case 1100:
          return QStringLiteral("publisher logo");
        case 1828:
          return QStringLiteral("title picture");
        case 1702:
          return QStringLiteral("the harbour in the rain");
        default:
          return QString();
      }
    });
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
  void stopSignalEndsTheReadingWithASave_data();
  void stopSignalEndsTheReadingWithASave();
  void keyboardOnlyPlay();
  void stepBackAcrossPagesRestoresTheWholeState();
  void accessibleTreeOfAPage();
  void textSizeStepsAndIsRemembered();
};

namespace {

// The reader's settings go to a directory of the test's own, never the user's.
QTemporaryDir& SettingsDirectory() {
  static QTemporaryDir directory;
  return directory;
}

// What a step back must bring back: the story, the navigation, the generator, the scroll
// position and the page's text.
QByteArray WholeState(Reader& r) {
  QByteArray state(reinterpret_cast<const char*>(Inside(r).bookState.variables),
                   sizeof Inside(r).bookState.variables);
  state.append(reinterpret_cast<const char*>(Inside(r).bookState.snapshots),
               sizeof Inside(r).bookState.snapshots);
  for (const RestartPoint& k : Inside(r).bookState.restartPoints) {
    state += QByteArray::number(k.enabled) + ':' + QByteArray::number(k.paragraph) + ' ';
  }
  const NavigationState& n = Inside(r).nav;
  // A target's value means something only with a mode.
  const int next = n.NextTarget.mode != TargetKind::None ? n.NextTarget.value : 0;
  const int prev = n.PrevTarget.mode != TargetKind::None ? n.PrevTarget.value : 0;
  for (int value : {int{n.CurrentParagraph}, int{n.ReturnParagraph}, int{n.StoryMode},
                    static_cast<int>(n.NextTarget.mode), next, static_cast<int>(n.PrevTarget.mode),
                    prev, int(Inside(r).script.randomState), int{Inside(r).scroll.bar.pos}}) {
    state += QByteArray::number(value) + ' ';
  }
  for (int i = 0; i < Inside(r).display.itemCount; ++i) {
    if (Inside(r).display.items[i].text) state += Inside(r).display.items[i].text;
  }
  return state;
}

void KeyWithModifiers(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(widget, key, modifiers);
  ReaderHarness::Settle();
}

}  // namespace

void ReaderTest::initTestCase() {
  QVERIFY(SettingsDirectory().isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, SettingsDirectory().path());
  qputenv("XDG_CONFIG_HOME", SettingsDirectory().path().toUtf8());  // and the readers it starts
  // The menu bar uses the application font; the embedded one keeps screenshots alike everywhere.
  QFont font(PageFontFamily());
  font.setPixelSize(11);
  QApplication::setFont(font);
  QApplication::setStyle(CreateReaderStyle());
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
  QCOMPARE(Inside(h.reader()).scroll.pageHeight, client.height() - kScrollPageMargin);
}

void ReaderTest::openingPagesAdvanceOnTheTimer() {
  FixtureHarness h;
  QVERIFY(!QFile::exists(h.progressPath()));
  QVERIFY(h.Start());
  QVERIFY(QFile::exists(h.progressPath()));
  ReaderHarness::Settle();
  // The presents page, with the title page next and the timer running.
  QCOMPARE(Inside(h.reader()).nav.SpecialPage, special::kTitle);
  QVERIFY(h.platform().timerActive());
  QCOMPARE(h.platform().timerInterval(), kOpeningTimerMs);
  QVERIFY(!ToolbarEnabled(h, toolbar::kReturn));
  QVERIFY(!ToolbarEnabled(h, toolbar::kNext));
  QCOMPARE(h.platform().toolbarBitmap(toolbar::kNext), toolbar::kNextOffBitmap);
  QString difference = CompareWithBaseline(h.Grab(), QStringLiteral("opening-1-presents"));
  QVERIFY2(difference.isEmpty(), qPrintable(difference));

  // Two seconds later the title page, on the real timer.
  QTRY_COMPARE_WITH_TIMEOUT(Inside(h.reader()).nav.SpecialPage, special::kBookDetails,
                            kOpeningTimeoutMs);
  ReaderHarness::Settle();
  difference = CompareWithBaseline(h.Grab(), QStringLiteral("opening-2-title"));
  QVERIFY2(difference.isEmpty(), qPrintable(difference));

  // Then the book details, which stay: Next and Prev on, Return off, the INSTRUCTIONS button.
  h.platform().FireTimer();
  ReaderHarness::Settle();
  QCOMPARE(Inside(h.reader()).nav.SpecialPage, special::kNone);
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
  QCOMPARE(Inside(h.reader()).nav.CurrentParagraph, kHarbour);
  QVERIFY(Inside(h.reader()).nav.StoryMode);
  QVERIFY(!h.Control(command::kHelp));
}

void ReaderTest::prevOnTheDetailsPageShowsTheTitleAgain() {
  FixtureHarness h;
  QVERIFY(h.Start());
  h.platform().FireTimer();
  h.platform().FireTimer();
  ReaderHarness::Settle();
  QCOMPARE(Inside(h.reader()).nav.SpecialPage, special::kNone);
  h.ClickToolbar(toolbar::kPrev);
  QCOMPARE(Inside(h.reader()).nav.SpecialPage, special::kBookDetails);  // the title page is shown
  QVERIFY(h.platform().timerActive());
  h.platform().FireTimer();
  ReaderHarness::Settle();
  QVERIFY(h.Control(command::kHelp));
}

void ReaderTest::storyPageWithPictureHeadingAndSound() {
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kHarbour);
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
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kDoor);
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
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kDoor);
  QVERIFY(old && !old->isVisible());
  qobject_cast<QAbstractButton*>(old.data())->click();
  QVERIFY(!Inside(h->reader()).nav.ActionLatch);  // the click did not reach the reader
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kDoor);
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
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, paragraph);
  QVERIFY(!h->Control(kFirstEditBox));
}

void ReaderTest::informationPageAndReturn() {
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  h->Click(kSecondButton);  // take the lantern
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kLantern);
  h->ClickToolbar(toolbar::kInfo);
  QVERIFY(Inside(h->reader()).nav.InfoPageActive);
  QVERIFY(ToolbarEnabled(*h, toolbar::kReturn));
  QCOMPARE(h->platform().toolbarBitmap(toolbar::kReturn), toolbar::kReturnBitmap);
  // "You are : " with the character's button, then the lantern among the items.
  QCOMPARE(QString::fromLatin1(Inside(h->reader()).controls.buttons[0].text),
           QStringLiteral("Sailor"));
  QCOMPARE(QString::fromLatin1(Inside(h->reader()).controls.buttons[1].text),
           QStringLiteral("Lantern"));
  h->Click(kSecondButton);
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kLanternInfo);
  QVERIFY(!Inside(h->reader()).nav.StoryMode);
  h->ClickToolbar(toolbar::kReturn);
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kLantern);
  QVERIFY(Inside(h->reader()).nav.StoryMode);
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
  QVERIFY(Inside(h->reader()).nav.SoundPageActive);
  auto* box = qobject_cast<QCheckBox*>(h->Control(command::kSoundCheckBox));
  QVERIFY(box && box->isVisible());
  QVERIFY(box->isChecked());
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
  QVERIFY(!box->isChecked());
  QCOMPARE(Inside(h->reader()).bookState.ProgressRecord[progress::kSoundOn],
           uint8_t{1});  // not yet
  if (byReturn) {
    h->ClickToolbar(toolbar::kReturn);
  } else {
    h->Click(command::kSoundOk);
  }
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kHarbour);
  QCOMPARE(Inside(h->reader()).bookState.ProgressRecord[progress::kSoundOn], uint8_t{0});
  QCOMPARE(h->platform().sound().playCount(), plays);  // the harbour's sound stays silent
  QCOMPARE(h->Close(), 0);
  QCOMPARE(StoredSoundOn(h->ReadProgressFile()), uint8_t{0});
}

void ReaderTest::scrollingByKeysAndBar() {
  auto h = StartAt(kInside);
  QVERIFY(h);
  Reader& r = h->reader();
  QScrollBar* bar = h->window().scrollBar();
  const int page = Inside(r).scroll.pageHeight;
  const int last = Inside(r).scroll.bar.max - page + 1;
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
    QVERIFY2(Inside(r).scroll.bar.pos == step.position,
             qPrintable(QStringLiteral("%1: at %2, expected %3")
                            .arg(QLatin1String(step.what))
                            .arg(Inside(r).scroll.bar.pos)
                            .arg(step.position)));
    QVERIFY2(Inside(r).scroll.scrollOrigin == -step.position, step.what);
    QVERIFY2(bar->value() == step.position, step.what);
    // The page button went along with the page and sits where the layout put it.
    const QWidget* button = h->Control(kFirstButton);
    QVERIFY2(button->y() == Inside(r).controls.buttons[0].y, step.what);
  }
}

void ReaderTest::scrolledPixelsStayAsDrawn() {
  // A page without controls: after a scroll only the uncovered strip is painted, so what was
  // drawn moves up as it was, the inverted heading included (a whole repaint of a scrolled page
  // draws its heading without inversion).
  auto h = StartAt(kLedger);
  QVERIFY(h);
  QVERIFY(Inside(h->reader()).controls.buttonCount == 0 &&
          Inside(h->reader()).controls.editCount == 0);
  const QImage before = h->window().client()->image().copy();
  const QColor band = before.pixelColor(2, 2);
  QCOMPARE(band, QColor(Qt::black));
  h->WindowKey(Qt::Key_Down);
  QCOMPARE(Inside(h->reader()).scroll.bar.pos, kScrollLine);
  const QImage& after = h->window().client()->image();
  const int kept = Inside(h->reader()).window.PageRect.bottom - kScrollLine;
  const int rowBytes = Inside(h->reader()).window.PageRect.right * before.depth() / 8;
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
  QVERIFY(Inside(r).scroll.bar.max - Inside(r).scroll.pageHeight + 1 > 2 * kScrollLine);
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
    QCOMPARE(Inside(r).scroll.bar.pos, step.position);
  }
  QCOMPARE(Inside(r).nav.CurrentParagraph, kRiddle);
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
  QCOMPARE(Inside(r).nav.CurrentParagraph, yes ? kHarbour : int16_t{6});
  QCOMPARE(Inside(r).nav.StoryMode, yes);
  QCOMPARE(Inside(r).bookState.variables[kLanternVariable].flag, static_cast<uint8_t>(yes ? 0 : 1));
}

void ReaderTest::errorBoxHasTheDefaultCaption() {
  // The fixture book is valid, so the reader's error path is taken directly.
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  MessageBoxAnswer answer(QMessageBox::Ok);
  Inside(h->reader()).ErrorBox("10 is Too many letters in word");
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
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, int16_t{4});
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
  QCOMPARE(Inside(again.reader()).nav.CurrentParagraph, kLantern);
  QCOMPARE(Inside(again.reader()).nav.SpecialPage, special::kNone);
  QCOMPARE(Inside(again.reader()).bookState.variables[kLanternVariable].flag, uint8_t{1});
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
  QVERIFY(second.readAllStandardError().contains(
      "Quenmoor is already open in this folder; showing it\n"));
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

void ReaderTest::stopSignalEndsTheReadingWithASave_data() {
  QTest::addColumn<int>("signal");
  QTest::addColumn<bool>("question");
  for (const auto& [name, signal] :
       {std::pair{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}}) {
    QTest::newRow(QByteArray(name).append(" question").constData()) << signal << true;
    QTest::newRow(QByteArray(name).append(" message").constData()) << signal << false;
  }
}

void ReaderTest::stopSignalEndsTheReadingWithASave() {
  QFETCH(int, signal);
  QFETCH(bool, question);
  auto h = StartAt(kLantern, {kLanternVariable});
  QVERIFY(h);
  StopSignals stop([&h] { h->platform().Stop(); });
  QVERIFY(stop.watching());
  // The signal arrives while the box is open; should it not end the box, Yes is pressed
  // after a while, which the checks below catch.
  QTimer::singleShot(50, [signal] { raise(signal); });
  QTimer::singleShot(5000, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box->done(QMessageBox::Yes);
    }
  });
  if (question) {
    h->Menu(command::kBeginning);
  } else {
    Inside(h->reader()).ErrorBox("Variable 50 does not exist");
  }
  // The question was answered No: the story is where it was.
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kLantern);
  QCOMPARE(Inside(h->reader()).bookState.variables[kLanternVariable].flag, uint8_t{1});
  ReaderHarness::Settle();
  QVERIFY(!h->window().isVisible());
  // No other box opens while the reader ends.
  Inside(h->reader()).ErrorBox("a later error");
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QCOMPARE(h->Close(), 0);
  const QByteArray record = h->ReadProgressFile();
  QCOMPARE(record.size(), kProgressRecordSize);
  QCOMPARE(StoredParagraph(record), kLantern);
  QCOMPARE(StoredFlag(record, kLanternVariable), uint8_t{1});
}

void ReaderTest::keyboardOnlyPlay() {
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  QWidget* page = h->window().client();
  // The digit 2 takes the lantern; Backspace takes it back.
  h->WindowKey(Qt::Key_2);
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kLantern);
  QCOMPARE(Inside(h->reader()).bookState.variables[kLanternVariable].flag, uint8_t{1});
  h->WindowKey(Qt::Key_Backspace);
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kHarbour);
  QCOMPARE(Inside(h->reader()).bookState.variables[kLanternVariable].flag, uint8_t{0});
  // Tab reaches the first button (its focus mark drawn), Return chooses it.
  h->WindowKey(Qt::Key_Tab);
  QCOMPARE(h->window().focusWidget(), h->Control(kFirstButton));
  const QString difference = CompareWithBaseline(h->Grab(), QStringLiteral("harbour-focus-marks"));
  QVERIFY2(difference.isEmpty(), qPrintable(difference));
  QTest::keyClick(h->window().focusWidget(), Qt::Key_Return);
  ReaderHarness::Settle();
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kDoor);
  // The answer with Return, as ever.
  h->Type(kFirstEditBox, QStringLiteral("rope"));
  h->Submit(kFirstEditBox);
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kSilence);
  // The toolbar's keys: Ctrl+I information, Alt+Left Return, F1 help, Ctrl+Z a step back.
  KeyWithModifiers(page, Qt::Key_I, Qt::ControlModifier);
  QVERIFY(Inside(h->reader()).nav.InfoPageActive);
  KeyWithModifiers(page, Qt::Key_Left, Qt::AltModifier);
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kSilence);
  QVERIFY(Inside(h->reader()).nav.StoryMode);
  KeyWithModifiers(page, Qt::Key_F1, Qt::NoModifier);
  QVERIFY(!Inside(h->reader()).nav.StoryMode);
  KeyWithModifiers(page, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kDoor);
  // From the answer box the toolbar's keys act too; a digit is typed.
  auto* box = qobject_cast<QLineEdit*>(h->Control(kFirstEditBox));
  QVERIFY(box && box->hasFocus());
  QTest::keyClick(box, Qt::Key_1);
  QCOMPARE(box->text(), QStringLiteral("1"));
  KeyWithModifiers(box, Qt::Key_I, Qt::ControlModifier);
  QVERIFY(Inside(h->reader()).nav.InfoPageActive);
  // The keys are listed under Help, beside the reader's own menu (which is unchanged).
  QCOMPARE(h->window().menuBar()->actions().size(), 2);
  QMenu* help = h->window().menuBar()->actions().at(1)->menu();
  QVERIFY(help && help->actions().size() == 1);
  MessageBoxAnswer answer(QMessageBox::Ok);
  help->actions().at(0)->trigger();
  QVERIFY(answer.answered());
  QVERIFY(answer.text().contains(QStringLiteral("Backspace or Ctrl+Z: take the last choice back")));
}

void ReaderTest::stepBackAcrossPagesRestoresTheWholeState() {
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  QList<QByteArray> states;
  states << WholeState(h->reader());
  h->Click(kSecondButton);  // the lantern
  states << WholeState(h->reader());
  h->Click(kFirstButton);  // back to the harbour
  states << WholeState(h->reader());
  h->Click(kFirstButton);  // the door
  states << WholeState(h->reader());
  h->Type(kFirstEditBox, QStringLiteral("anchor"));
  h->Submit(kFirstEditBox);
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kInside);
  h->WindowKey(Qt::Key_PageDown);  // the place on a page is part of the step
  states << WholeState(h->reader());
  h->ClickToolbar(toolbar::kInfo);  // a side page is no step
  h->ClickToolbar(toolbar::kReturn);
  QCOMPARE(h->reader().stepsBack(), 4);
  states.removeLast();
  while (!states.isEmpty()) {
    h->WindowKey(Qt::Key_Backspace);
    const QByteArray now = WholeState(h->reader());
    const QByteArray expected = states.takeLast();
    qsizetype at = 0;
    while (at < now.size() && at < expected.size() && now[at] == expected[at]) ++at;
    QVERIFY2(now == expected,
             qPrintable(QStringLiteral("differs at %1: %2 / %3")
                            .arg(at)
                            .arg(QString::fromLatin1(now.mid(at, 60).toHex()))
                            .arg(QString::fromLatin1(expected.mid(at, 60).toHex()))));
  }
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kHarbour);
  QCOMPARE(h->reader().stepsBack(), 0);
  h->WindowKey(Qt::Key_Backspace);  // nothing more to take back
  QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kHarbour);
}

void ReaderTest::accessibleTreeOfAPage() {
  auto h = StartAt(kHarbour);
  QVERIFY(h);
  QAccessibleInterface* page = QAccessible::queryAccessibleInterface(h->window().client());
  QVERIFY(page);
  QCOMPARE(page->text(QAccessible::Name), QStringLiteral("The Anchor Inn: The Harbour"));
  const QString text = page->text(QAccessible::Description);
  // The picture's description is a line of its own; the buttons follow in page order.
  QVERIFY2(text.startsWith(QStringLiteral(
               "The Harbour\n[the harbour in the rain]\nRain beats on the harbour wall")),
           qPrintable(text));
  QVERIFY2(text.indexOf(QStringLiteral("[Knock at the door]")) <
               text.indexOf(QStringLiteral("[Take the lantern]")),
           qPrintable(text));
  QStringList names;
  for (int i = 0; i < page->childCount(); ++i) {
    QAccessibleInterface* child = page->child(i);
    if (child && !child->state().invisible) names << child->text(QAccessible::Name);
  }
  for (const char* name :
       {"Knock at the door", "Take the lantern", "?", "Rstrt", "Info", "Rtrn", "Prev", "Next"}) {
    QVERIFY2(names.contains(QString::fromLatin1(name)), qPrintable(names.join(QLatin1Char('|'))));
  }
  // An answer box is named by what the page asks.
  h->Click(kFirstButton);
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(h->Control(kFirstEditBox));
  QVERIFY(box);
  QCOMPARE(box->text(QAccessible::Name),
           QStringLiteral("A voice behind the door asks for the word. Type it and press Return."));
  QCOMPARE(page->text(QAccessible::Name), QStringLiteral("The Anchor Inn: The Door"));
}

void ReaderTest::textSizeStepsAndIsRemembered() {
  QSettings(QSettings::NativeFormat, QSettings::UserScope,
            QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication))
      .remove(QString::fromLatin1(kTextSizeSetting));
  const int normal = [] {
    auto h = StartAt(kHarbour);
    return h ? h->platform().pageFont(PageFont::Normal).pixelSize() : 0;
  }();
  QVERIFY(normal > 0);
  {
    auto h = StartAt(kHarbour);
    QVERIFY(h);
    QWidget* page = h->window().client();
    const int buttonWidth = h->Control(kFirstButton)->width();
    for (int i = 0; i < 10; ++i) KeyWithModifiers(page, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(h->reader().textSize(), 200);
    QCOMPARE(h->platform().pageFont(PageFont::Normal).pixelSize(), 2 * normal);
    QVERIFY(h->Control(kFirstButton)->width() > buttonWidth);  // laid out again
    QCOMPARE(Inside(h->reader()).nav.CurrentParagraph, kHarbour);
    QCOMPARE(h->platform().sound().playCount(), 1);  // the page's script did not run again
    const QString difference =
        CompareWithBaseline(h->Grab(), QStringLiteral("harbour-largest-text"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    KeyWithModifiers(page, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(h->reader().textSize(), 175);
    QCOMPARE(h->Close(), 0);
  }
  {
    // The next start has it, from the user's settings; Ctrl+0 is the normal size again.
    auto h = StartAt(kHarbour);
    QVERIFY(h);
    QCOMPARE(h->reader().textSize(), 175);
    QCOMPARE(h->platform().pageFont(PageFont::Normal).pixelSize(), (normal * 175 + 50) / 100);
    KeyWithModifiers(h->window().client(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(h->platform().pageFont(PageFont::Normal).pixelSize(), normal);
    // The toolbar with Return and Prev disabled: greyed on the same face.
    const QImage toolbar = h->Grab().copy(h->window().client()->geometry().adjusted(
        0, h->window().client()->height() - kToolbarHeight, 0, 0));
    const QString difference = CompareWithBaseline(toolbar, QStringLiteral("toolbar-disabled"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }
  QSettings(QSettings::NativeFormat, QSettings::UserScope,
            QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication))
      .remove(QString::fromLatin1(kTextSizeSetting));
}

}  // namespace qm::qt::test

QTEST_MAIN(qm::qt::test::ReaderTest)
#include "reader_test.moc"
