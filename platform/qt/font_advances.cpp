#include "platform/qt/font_advances.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/qt/cp1252.h"

namespace qm::qt {

namespace {

constexpr quint32 kMissingGlyph = 0;

// Characters whose advances Qt measures itself, to learn whether it uses the design advances.
constexpr char16_t kProbeCharacters[] = u"aeoMW";

// Where the sfnt tables keep what scaling an advance needs.
constexpr qsizetype kHeadFlagsOffset = 16;
constexpr qsizetype kHeadUnitsPerEmOffset = 18;
constexpr qsizetype kHheaMetricCountOffset = 34;
constexpr qsizetype kHmtxRecordBytes = 4;  // advance width, left side bearing
constexpr quint32 kHeadIntegerPpemFlag = 1u << 3;
constexpr int kFixedShift = 16;             // FreeType's 16.16 fixed point
constexpr int kLinearToSubpixelShift = 10;  // 16.16 down to Qt's 26.6, as Qt truncates it
constexpr qint64 kQtSubpixels = 64;         // Qt keeps font metrics in 26.6 fixed point

int32_t ToSubpixels(qreal advance, int32_t subpixels) { return qRound(advance * subpixels); }

QString AllCharacters() {
  QString characters(kCp1252Characters, QChar());
  for (int byte = 0; byte < kCp1252Characters; ++byte) {
    characters[byte] = QChar(Cp1252Char(static_cast<unsigned char>(byte)));
  }
  return characters;
}

// A big-endian 16-bit value of an sfnt table, or nullopt past its end.
std::optional<quint32> ReadU16(const QByteArray& table, qsizetype offset) {
  if (offset < 0 || offset + 2 > table.size()) return std::nullopt;
  const auto byte = [&](qsizetype i) { return static_cast<quint32>(static_cast<uchar>(table[i])); };
  return (byte(offset) << 8) | byte(offset + 1);
}

qreal ToPixels(qint64 qtSubpixels) {
  return static_cast<qreal>(qtSubpixels) / static_cast<qreal>(kQtSubpixels);
}

// FreeType's fixed-point arithmetic, rounding as it does (for arguments that are not negative).
qint64 DivFix(qint64 a, qint64 b) { return ((a << kFixedShift) + (b >> 1)) / b; }
qint64 MulDiv(qint64 a, qint64 b, qint64 c) { return (a * b + (c >> 1)) / c; }

// The unhinted advances of a face at its pixel size, scaled from its horizontal metrics as
// FreeType scales them, in Qt's 26.6 fixed point.
class DesignAdvanceReader {
 public:
  explicit DesignAdvanceReader(const QRawFont& face)
      : head_(face.fontTable("head")),
        hhea_(face.fontTable("hhea")),
        hmtx_(face.fontTable("hmtx")) {
    const std::optional<quint32> flags = ReadU16(head_, kHeadFlagsOffset);
    const std::optional<quint32> unitsPerEm = ReadU16(head_, kHeadUnitsPerEmOffset);
    const std::optional<quint32> metrics = ReadU16(hhea_, kHheaMetricCountOffset);
    const qint64 size = qRound64(face.pixelSize() * kQtSubpixels);
    if (!flags || !unitsPerEm || !metrics || *unitsPerEm == 0 || *metrics == 0 || size <= 0) return;
    if (hmtx_.size() < static_cast<qsizetype>(*metrics) * kHmtxRecordBytes) return;
    metricCount_ = *metrics;
    // Fonts that ask for whole pixels per em are scaled from the rounded size.
    const qint64 ppem = (*flags & kHeadIntegerPpemFlag)
                            ? (size + kQtSubpixels / 2) / kQtSubpixels * kQtSubpixels
                            : size;
    scale_ = DivFix(ppem, *unitsPerEm);
  }

  bool valid() const { return scale_ > 0; }

  // Glyphs past the last metric share its advance.
  qint64 Advance(quint32 glyph) const {
    const quint32 record = glyph < metricCount_ ? glyph : metricCount_ - 1;
    const quint32 units = *ReadU16(hmtx_, static_cast<qsizetype>(record) * kHmtxRecordBytes);
    return MulDiv(units, scale_, kQtSubpixels) >> kLinearToSubpixelShift;
  }

 private:
  QByteArray head_;
  QByteArray hhea_;
  QByteArray hmtx_;
  quint32 metricCount_ = 0;
  qint64 scale_ = 0;
};

// Qt measures with a face's design advances when its hinting leaves them alone (light or no
// hinting). Hinted advances are whole pixels: a probe that Qt measures off the pixel grid, and
// every probe equal to the design advance, show that Qt measures this face by its design, so
// the table comes from the face's metrics instead of loading (and hinting) every glyph.
std::optional<QList<QPointF>> DesignAdvances(const QRawFont& face, const QList<quint32>& glyphs) {
  const DesignAdvanceReader reader(face);
  if (!reader.valid()) return std::nullopt;
  const QList<quint32> probes = face.glyphIndexesForString(QString::fromUtf16(kProbeCharacters));
  const QList<QPointF> measured = face.advancesForGlyphIndexes(probes);
  if (measured.size() != probes.size()) return std::nullopt;
  bool offGrid = false;
  for (qsizetype i = 0; i < probes.size(); ++i) {
    const qreal design = ToPixels(reader.Advance(probes[i]));
    if (probes[i] == kMissingGlyph || measured[i].x() != design) return std::nullopt;
    offGrid = offGrid || design != std::floor(design);
  }
  if (!offGrid) return std::nullopt;
  QList<QPointF> advances;
  advances.reserve(glyphs.size());
  for (quint32 glyph : glyphs) {
    advances.append(QPointF(ToPixels(reader.Advance(glyph)), 0));
  }
  return advances;
}

}  // namespace

void MeasureAdvances(const QFont& font, int32_t subpixels, Cp1252Advances* advances) {
  // Every character of the code page is Latin or common to all scripts: Qt measures them with
  // the one face it loads for those.
  const QRawFont face = QRawFont::fromFont(font, QFontDatabase::Latin);
  const QString characters = AllCharacters();
  const QList<quint32> glyphs = face.glyphIndexesForString(characters);
  std::optional<QList<QPointF>> design = DesignAdvances(face, glyphs);
  const QList<QPointF> faceAdvances =
      design ? *std::move(design) : face.advancesForGlyphIndexes(glyphs);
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
