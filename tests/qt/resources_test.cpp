// The resources compiled into the Qt reader: every bitmap and sound the asset build makes,
// the icon, and the two embedded font faces (whose absence would silently change the font).
#include "platform/qt/resources.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

#include "shell/reader.h"

namespace qm::qt::test {

namespace {

const QSize kToolbarPictureSize(toolbar::kBitmapWidth, toolbar::kBitmapHeight);
constexpr int kWaveHeaderSize = 12;

QStringList ListFromDefinition(const char* list) {
  return QString::fromLatin1(list).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

}  // namespace

class ResourcesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(!PageFontFamily().isEmpty()); }
  void everyBitmapLoads();
  void toolbarPicturesHaveTheirSize();
  void everySoundIsAWave();
  void pageFontFacesAreEmbedded();
  void iconAndFontLicenceAreThere();
};

void ResourcesTest::everyBitmapLoads() {
  const QStringList ids = ListFromDefinition(QM_BITMAP_IDS);
  QVERIFY(!ids.isEmpty());
  BitmapCache cache;
  for (const QString& id : ids) {
    const QImage* image = cache.Find(static_cast<uint16_t>(id.toUInt()));
    QVERIFY2(image && !image->isNull(), qPrintable(id));
  }
  QVERIFY(!cache.Find(1));  // an id without a resource is reported, not invented
}

void ResourcesTest::toolbarPicturesHaveTheirSize() {
  BitmapCache cache;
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

}  // namespace qm::qt::test

QTEST_MAIN(qm::qt::test::ResourcesTest)
#include "resources_test.moc"
