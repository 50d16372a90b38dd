/*
 * Builds progress records for tests, writes them to disk and reads single fields back out of
 * record bytes. A test can place a made-up record where a reader will load it, then decode what
 * that reader saved. Both directions use the same offset constants, and the functions keep no
 * state between calls.
 */
#include "progress_record.h"

#include <QFile>
#include <cstring>

#include "shell/reader.h"

namespace qm::qt::test {

namespace {

int FlagOffset(int variable) {
  return progress::kVariableSlots + progress::kVariableSlotSize * variable + progress::kSlotFlag;
}

// A field that does not fit wholly inside the record reads as zero, so a caller that must tell a
// short file from a stored zero has to check the size first. Copying the bytes also avoids any
// need for the offset to be aligned.
template <typename T>
T ReadLittleEndian(const QByteArray& record, int offset) {
  T value{};
  if (offset >= 0 && offset + static_cast<int>(sizeof value) <= record.size()) {
    std::memcpy(&value, record.constData() + offset, sizeof value);
  }
  return value;
}

}  // namespace

// Bytes not set here stay zero, so variables missing from the list have a clear flag. The indexes
// are not checked against the record size.
QByteArray ProgressRecordAt(int16_t paragraph, std::initializer_list<int> flagged) {
  QByteArray record(kProgressRecordSize, '\0');
  const int32_t magic = kProgressMagic;
  std::memcpy(record.data() + progress::kParagraph, &paragraph, sizeof paragraph);
  std::memcpy(record.data() + progress::kMagic, &magic, sizeof magic);
  record[progress::kSoundOn] = 1;
  for (int variable : flagged) record[FlagOffset(variable)] = 1;
  return record;
}

// Truncating keeps the tail of a longer old file from surviving, and a short write counts as
// failure.
bool WriteProgressFile(const QString& path, const QByteArray& record) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(record) == record.size();
}

int16_t StoredParagraph(const QByteArray& record) {
  return ReadLittleEndian<int16_t>(record, progress::kParagraph);
}

int32_t StoredMagic(const QByteArray& record) {
  return ReadLittleEndian<int32_t>(record, progress::kMagic);
}

uint8_t StoredSoundOn(const QByteArray& record) {
  return ReadLittleEndian<uint8_t>(record, progress::kSoundOn);
}

uint8_t StoredFlag(const QByteArray& record, int variable) {
  return ReadLittleEndian<uint8_t>(record, FlagOffset(variable));
}

}  // namespace qm::qt::test
