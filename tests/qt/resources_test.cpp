// The resources compiled into the Qt reader: every bitmap and sound the asset build makes,
// the icon, and the two embedded font faces (whose absence would silently change the font);
// and the pictures read without the image-format plugins, which must be what Qt shows otherwise.
#include "platform/qt/resources.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStyleFactory>
#include <QTest>
#include <memory>

#include "platform/qt/reader_style.h"
#include "shell/reader.h"

namespace qm::qt::test {

namespace {

const QSize kToolbarPictureSize(toolbar::kBitmapWidth, toolbar::kBitmapHeight);
// A RIFF file opens with a 4-byte tag, a 4-byte length and a 4-byte form type, so 12 bytes reach
// the end of "WAVE".
constexpr int kWaveHeaderSize = 12;

// Empty parts are dropped, so "101,102," gives two entries and an empty definition gives an empty
// list, which callers must reject or their loops would pass without checking anything.
QStringList ListFromDefinition(const char* list) {
  return QString::fromLatin1(list).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. Each
// test builds its own objects, so none relies on what another has loaded.
class ResourcesTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this slot first and skips the tests if it fails, so none of them runs without a
  // page font family.
  void initTestCase() { QVERIFY(!PageFontFamily().isEmpty()); }
  void everyBitmapLoads();
  void toolbarPicturesHaveTheirSize();
  void everySoundIsAWave();
  void pageFontFacesAreEmbedded();
  void iconAndFontLicenceAreThere();
  void picturesAreWhatQtReadsFromTheFiles();
  void menuOverflowButtonShowsTheStylesIcon();
};

void ResourcesTest::everyBitmapLoads() {
  const QStringList ids = ListFromDefinition(QM_BITMAP_IDS);
  QVERIFY(!ids.isEmpty());
  BitmapCache cache;
  for (const QString& id : ids) {
    // toUInt() gives 0 for text that is not a number, so a malformed entry is looked up as id 0.
    const QImage* image = cache.Find(static_cast<uint16_t>(id.toUInt()));
    QVERIFY2(image && !image->isNull(), qPrintable(id));
  }
  QVERIFY(!cache.Find(1));  // an id without a resource is reported, not invented
}

void ResourcesTest::toolbarPicturesHaveTheirSize() {
  BitmapCache cache;
  // Both bounds are inclusive.
  for (int id = toolbar::kFirstBitmap; id <= toolbar::kLastBitmap; ++id) {
    const QImage* image = cache.Find(static_cast<uint16_t>(id));
    QVERIFY2(image, qPrintable(QString::number(id)));
    QCOMPARE(image->size(), kToolbarPictureSize);
  }
}

void ResourcesTest::everySoundIsAWave() {
  const QStringList names = ListFromDefinition(QM_SOUND_NAMES);
  QVERIFY(!names.isEmpty());
  for (const QString& name : names) {
    QFile file(QString::fromLatin1(kSoundPathFormat).arg(name));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
    const QByteArray header = file.read(kWaveHeaderSize);
    // Bytes 4 to 7 hold the length, which varies by file and is skipped. A file shorter than 12
    // bytes gives a shorter mid() result and fails the comparison.
    QVERIFY2(header.startsWith("RIFF") && header.mid(8, 4) == "WAVE", qPrintable(name));
  }
}

void ResourcesTest::pageFontFacesAreEmbedded() {
  // The faces come from the resources, not from the system: both styles must be registered
  // under the family, with the weights the page asks for.
  const QString family = PageFontFamily();
  QCOMPARE(family, QStringLiteral("Open Sans"));
  for (QFont::Weight weight : {QFont::Light, QFont::Bold}) {
    QFont font(family);
    font.setWeight(weight);
    font.setPixelSize(21);
    // QFont repeats what was requested, while QFontInfo tells what was matched, so a substituted
    // family or weight shows up only here.
    const QFontInfo info(font);
    QCOMPARE(info.family(), family);
    QCOMPARE(info.weight(), weight);
  }
  QVERIFY(QFile::exists(QString::fromLatin1(kLightFontPath)));
  QVERIFY(QFile::exists(QString::fromLatin1(kBoldFontPath)));
}

void ResourcesTest::iconAndFontLicenceAreThere() {
  QVERIFY(!ProgramIcon().isNull());
  QFile licence(QString::fromLatin1(kFontLicensePath));
  QVERIFY(licence.open(QIODevice::ReadOnly));
  QVERIFY(licence.readAll().contains("Apache License"));
}

void ResourcesTest::picturesAreWhatQtReadsFromTheFiles() {
  BitmapCache cache;
  for (const QString& id : ListFromDefinition(QM_BITMAP_IDS)) {
    const QImage* image = cache.Find(static_cast<uint16_t>(id.toUInt()));
    QVERIFY2(image, qPrintable(id));
    const QImage detected(QString::fromLatin1(kBitmapPathFormat).arg(id));
    // QImage equality also compares the pixel format, hence the conversion of Qt's own reading to
    // RGB32 first.
    QVERIFY2(*image == detected.convertToFormat(QImage::Format_RGB32), qPrintable(id));
  }
  const QIcon detected(QString::fromLatin1(kIconPath));
  const QIcon icon = ProgramIcon();
  // Equal size lists let the loop over one icon's sizes cover both.
  QCOMPARE(icon.availableSizes(), detected.availableSizes());
  for (const QSize& size : detected.availableSizes()) {
    QCOMPARE(icon.pixmap(size).toImage(), detected.pixmap(size).toImage());
  }
}

void ResourcesTest::menuOverflowButtonShowsTheStylesIcon() {
  const std::unique_ptr<QStyle> reader(CreateReaderStyle());
  const std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
  const QIcon shown = reader->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
  const QIcon expected = windows->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
  // Two null icons would have equal, empty size lists and the loop below would compare nothing, so
  // both are checked first.
  QVERIFY(!expected.isNull());
  QVERIFY(!shown.isNull());
  QCOMPARE(shown.availableSizes(), expected.availableSizes());
  for (const QSize& size : expected.availableSizes()) {
    QCOMPARE(shown.actualSize(size), expected.actualSize(size));
    QCOMPARE(shown.pixmap(size).toImage(), expected.pixmap(size).toImage());
    // The disabled picture may be derived from the normal one or supplied separately, so a match
    // in normal mode does not prove this one.
    QCOMPARE(shown.pixmap(size, QIcon::Disabled).toImage(),
             expected.pixmap(size, QIcon::Disabled).toImage());
  }
}

}  // namespace qm::qt::test

// The application object this creates must exist before fonts, pixmaps and styles are used.
QTEST_MAIN(qm::qt::test::ResourcesTest)
#include "resources_test.moc"
