// The page fonts' advance tables, read in one pass, against Qt measuring each character alone:
// every byte must agree exactly, at every size the reader uses and in faces with other glyph
// sets, or pages would break their lines differently.
#include "platform/qt/font_advances.h"

#include <QFont>
#include <QFontDatabase>
#include <QTest>

#include "platform/qt/resources.h"

namespace qm::qt::test {

namespace {

constexpr int kSmallestPixels = 6;
constexpr int kLargestPixels = 48;
constexpr int32_t kSubpixels = AdvanceTable::kSubpixels;

void CompareWithOneByOne(const QFont& font) {
  Cp1252Advances fast{};
  Cp1252Advances reference{};
  MeasureAdvances(font, kSubpixels, &fast);
  MeasureAdvancesOneByOne(font, kSubpixels, &reference);
  for (int byte = 0; byte < kCp1252Characters; ++byte) {
    const auto i = static_cast<size_t>(byte);
    if (fast[i] == reference[i]) continue;
    QFAIL(qPrintable(QStringLiteral("%1 %2px weight %3, byte %4: %5 instead of %6")
                         .arg(font.family())
                         .arg(font.pixelSize())
                         .arg(font.weight())
                         .arg(byte)
                         .arg(fast[i])
                         .arg(reference[i])));
  }
}

// A page face as the reader sets it up, kerning off as the page measures.
QFont PageFace(QFont::Weight weight, int pixels) {
  QFont font(PageFontFamily());
  font.setPixelSize(pixels);
  font.setWeight(weight);
  font.setKerning(false);
  return font;
}

}  // namespace

class FontAdvancesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(!PageFontFamily().isEmpty()); }

  void pageFacesAtEverySize() {
    for (QFont::Weight weight : {QFont::Light, QFont::Bold}) {
      for (int pixels = kSmallestPixels; pixels <= kLargestPixels; ++pixels) {
        CompareWithOneByOne(PageFace(weight, pixels));
      }
    }
  }

  // The desktop's hinting decides whether Qt measures a face by its design or hints each glyph:
  // the table must follow it either way.
  void pageFacesWithEveryHinting() {
    for (QFont::HintingPreference hinting :
         {QFont::PreferNoHinting, QFont::PreferVerticalHinting, QFont::PreferFullHinting}) {
      for (QFont::Weight weight : {QFont::Light, QFont::Bold}) {
        for (int pixels = kSmallestPixels; pixels <= kLargestPixels; ++pixels) {
          QFont font = PageFace(weight, pixels);
          font.setHintingPreference(hinting);
          CompareWithOneByOne(font);
        }
      }
    }
  }

  // Faces whose glyph sets differ from the page's, the default one among them: a printable
  // character one lacks must still come from the font Qt would fall back on.
  void otherFaces() {
    QStringList families = QFontDatabase::families();
    families.prepend(QFont().family());
    constexpr int kFacesTried = 6;
    constexpr int kPixels = 17;
    for (int i = 0; i < families.size() && i < kFacesTried; ++i) {
      QFont font(families[i]);
      font.setPixelSize(kPixels);
      CompareWithOneByOne(font);
    }
  }

  void tableIsInSubpixels() {
    QFont font(PageFontFamily());
    font.setPixelSize(kLargestPixels);
    Cp1252Advances advances{};
    MeasureAdvances(font, kSubpixels, &advances);
    const qreal spaceWidth = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
    QCOMPARE(advances[' '], qRound(spaceWidth * kSubpixels));
    QVERIFY(advances['W'] > advances['i']);
  }
};

}  // namespace qm::qt::test

QTEST_MAIN(qm::qt::test::FontAdvancesTest)
#include "font_advances_test.moc"
