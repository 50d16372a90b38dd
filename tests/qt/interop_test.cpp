// The progress file between the readers: files saved by the Windows reader (under Wine) and by
// this one, in tests/fixtures/progress/, resume in the Qt reader over the real book, and are
// written back byte for byte when nothing changes.
//
// saved-by-qt.dat is made by this program: QM_MAKE_INTEROP_FIXTURE=1 qt_interop_tests makeSavedByQt
#include <QFile>
#include <QTest>
#include <vector>

#include "progress_record.h"
#include "reader_harness.h"
#include "shell/reader_internals.h"

using qm::internal::Inside;

namespace qm::qt::test {

namespace {

constexpr const char* kMakeVariable = "QM_MAKE_INTEROP_FIXTURE";
constexpr int kScriptedChoices = 2;  // choices of the scripted run after the opening pages

QString FixturePath(const QString& name) {
  return QStringLiteral(QM_PROGRESS_FIXTURES "/%1.dat").arg(name);
}

// Offsets of the bytes no reader interprets: the reserved bytes after the sound option, the
// spare bytes of every variable slot and the two bytes at the end.
std::vector<int> UninterpretedOffsets() {
  std::vector<int> offsets;
  for (int i = progress::kSoundOn + 1; i < progress::kMagic; ++i) offsets.push_back(i);
  for (int v = 0; v < kMaxVariables; ++v) {
    const int slot = progress::kVariableSlots + progress::kVariableSlotSize * v;
    for (int i = 0; i < progress::kVariableSlotSize; ++i) {
      if (i != progress::kSlotFlag && i != progress::kSlotState) offsets.push_back(slot + i);
    }
  }
  for (int i = progress::kEnabled + kMaxRestartPoints; i < kProgressRecordSize; ++i) {
    offsets.push_back(i);
  }
  return offsets;
}

}  // namespace

class InteropTest : public QObject {
  Q_OBJECT

 private slots:
  void makeSavedByQt();
  void resumesFromAFileSavedBy_data();
  void resumesFromAFileSavedBy();
};

void InteropTest::makeSavedByQt() {
  if (qEnvironmentVariableIntValue(kMakeVariable) != 1) QSKIP("set QM_MAKE_INTEROP_FIXTURE=1");
  // A fresh start, the opening pages, Next, the first button of each page, Sounds off, quit.
  ReaderHarness h(QuenmoorBook());
  QVERIFY(h.Start());
  h.platform().FireTimer();
  h.platform().FireTimer();
  ReaderHarness::Settle();
  h.ClickToolbar(toolbar::kNext);
  QCOMPARE(Inside(h.reader()).nav.CurrentParagraph, kFirstStoryParagraph);
  for (int i = 0; i < kScriptedChoices; ++i) {
    QVERIFY2(h.Control(kPageButtonIdBase), "the page has no button to choose");
    h.Click(kPageButtonIdBase);
  }
  h.Menu(command::kSounds);
  QTest::mouseClick(h.Control(command::kSoundCheckBox), Qt::LeftButton, {}, QPoint(4, 4));
  h.Click(command::kSoundOk);
  QCOMPARE(h.Close(), 0);
  const QByteArray saved = h.ReadProgressFile();
  QCOMPARE(saved.size(), kProgressRecordSize);
  QVERIFY(WriteProgressFile(FixturePath(QStringLiteral("saved-by-qt")), saved));
}

void InteropTest::resumesFromAFileSavedBy_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("Qt") << "saved-by-qt";
  QTest::newRow("Win32") << "saved-by-win32";
}

void InteropTest::resumesFromAFileSavedBy() {
  QFETCH(QString, name);
  QFile fixture(FixturePath(name));
  if (!fixture.open(QIODevice::ReadOnly)) QSKIP("the fixture file is not there yet");
  const QByteArray saved = fixture.readAll();
  QCOMPARE(saved.size(), kProgressRecordSize);
  QCOMPARE(StoredMagic(saved), kProgressMagic);

  ReaderHarness h(QuenmoorBook());
  QVERIFY(WriteProgressFile(h.progressPath(), saved));
  MessageBoxAnswer unexpected(QMessageBox::Ok);
  QVERIFY(h.Start());
  ReaderHarness::Settle();
  QVERIFY2(!unexpected.answered(), qPrintable(unexpected.text()));
  Reader& r = h.reader();
  QCOMPARE(Inside(r).nav.CurrentParagraph, StoredParagraph(saved));
  QCOMPARE(Inside(r).nav.SpecialPage, special::kNone);
  QCOMPARE(Inside(r).bookState.ProgressRecord[progress::kSoundOn], StoredSoundOn(saved));
  for (int v = 0; v < kMaxVariables; ++v) {
    const int slot = progress::kVariableSlots + progress::kVariableSlotSize * v;
    QCOMPARE(Inside(r).bookState.variables[v].flag,
             static_cast<uint8_t>(saved[slot + progress::kSlotFlag]));
    QCOMPARE(Inside(r).bookState.variables[v].state,
             static_cast<uint8_t>(saved[slot + progress::kSlotState]));
  }
  for (int k = 0; k < kMaxRestartPoints; ++k) {
    QCOMPARE(Inside(r).bookState.restartPoints[k].enabled,
             static_cast<uint8_t>(saved[progress::kEnabled + k]));
  }
  // Written back: the same story paragraph, and every byte the reader gives no meaning to
  // (reserved and spare bytes) exactly as the other reader left it. Variables and snapshots may
  // differ when the resumed page's own markup changes them again as it is rebuilt.
  QCOMPARE(h.Close(), 0);
  const QByteArray written = h.ReadProgressFile();
  QCOMPARE(written.size(), kProgressRecordSize);
  QCOMPARE(StoredParagraph(written), StoredParagraph(saved));
  QCOMPARE(StoredMagic(written), kProgressMagic);
  QCOMPARE(StoredSoundOn(written), StoredSoundOn(saved));
  for (int offset : UninterpretedOffsets()) {
    QVERIFY2(written[offset] == saved[offset], qPrintable(QString::number(offset)));
  }
}

}  // namespace qm::qt::test

QTEST_MAIN(qm::qt::test::InteropTest)
#include "interop_test.moc"
