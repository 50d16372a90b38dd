// Progress files for the tests: a valid record that resumes at a paragraph, and its fields.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qm::qt::test {

// A complete record (magic 1769, sounds on) that resumes at `paragraph`; variables whose
// numbers are in `flagged` have their flag byte set.
QByteArray ProgressRecordAt(int16_t paragraph, std::initializer_list<int> flagged = {});
bool WriteProgressFile(const QString& path, const QByteArray& record);

int16_t StoredParagraph(const QByteArray& record);
int32_t StoredMagic(const QByteArray& record);
uint8_t StoredSoundOn(const QByteArray& record);
uint8_t StoredFlag(const QByteArray& record, int variable);

}  // namespace qm::qt::test
