#include "platform/qt/font_advances.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include "platform/qt/cp1252.h"

namespace qm::qt {

namespace {

constexpr quint32 kMissingGlyph = 0;

int32_t ToSubpixels(qreal advance, int32_t subpixels) { return qRound(advance * subpixels); }

QString AllCharacters() {
  QString characters(kCp1252Characters, QChar());
  for (int byte = 0; byte < kCp1252Characters; ++byte) {
    characters[byte] = QChar(Cp1252Char(static_cast<unsigned char>(byte)));
  }
  return characters;
}

}  // namespace

void MeasureAdvances(const QFont& font, int32_t subpixels, Cp1252Advances* advances) {
  // Every character of the code page is Latin or common to all scripts: Qt measures them with
  // the one face it loads for those.
  const QRawFont face = QRawFont::fromFont(font, QFontDatabase::Latin);
  const QString characters = AllCharacters();
  const QList<quint32> glyphs = face.glyphIndexesForString(characters);
  const QList<QPointF> faceAdvances = face.advancesForGlyphIndexes(glyphs);
  if (glyphs.size() != kCp1252Characters || faceAdvances.size() != kCp1252Characters) {
    MeasureAdvancesOneByOne(font, subpixels, advances);
    return;
  }
  const QFontMetricsF metrics(font);
  for (int byte = 0; byte < kCp1252Characters; ++byte) {
    const QChar c = characters[byte];
    const bool fallback = glyphs[byte] == kMissingGlyph && c.category() != QChar::Other_Control;
    const qreal advance = fallback ? metrics.horizontalAdvance(c) : faceAdvances[byte].x();
    (*advances)[static_cast<size_t>(byte)] = ToSubpixels(advance, subpixels);
  }
}

void MeasureAdvancesOneByOne(const QFont& font, int32_t subpixels, Cp1252Advances* advances) {
  const QFontMetricsF metrics(font);
  for (int byte = 0; byte < kCp1252Characters; ++byte) {
    const QChar c(Cp1252Char(static_cast<unsigned char>(byte)));
    (*advances)[static_cast<size_t>(byte)] = ToSubpixels(metrics.horizontalAdvance(c), subpixels);
  }
}

}  // namespace qm::qt
