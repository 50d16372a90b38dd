// platform/qt: the advance of every Windows-1252 character in a font, read in one pass.
#pragma once

#include <QFont>
#include <cstdint>
#include <tuple>

#include "platform/advance_table.h"

namespace qm::qt {

using Cp1252Advances = decltype(AdvanceTable::advances);
inline constexpr int kCp1252Characters = static_cast<int>(std::tuple_size_v<Cp1252Advances>);

// Each byte's advance in font, in 1/64 pixels, exactly as QFontMetricsF::horizontalAdvance gives
// it rounded to the nearest 1/64. The glyphs of the font's own face are looked up together;
// only a printable character the face lacks goes through Qt's search of fallback fonts, which
// costs a fontconfig match per fallback family. Control characters are never drawn and no font
// has them: they take the face's missing-glyph advance, as that search would find.
void MeasureAdvances(const QFont& font, int32_t subpixels, Cp1252Advances* advances);

// The same table one character at a time through QFontMetricsF, fallback search and all: the
// reference the one-pass table is checked against.
void MeasureAdvancesOneByOne(const QFont& font, int32_t subpixels, Cp1252Advances* advances);

}  // namespace qm::qt
