// The progress file: one fixed 7,968-byte record carried from one run to the next.
// Numbers in the record are little-endian whatever the machine; bytes the reader gives no
// meaning (reserved, spare, anything past the record in a longer file) are kept as read.
#include <cstring>

#include "shell/reader.h"

namespace qm {

namespace {

constexpr const char* kCannotOpen = "I cannot the book?";
constexpr const char* kSaveFailed = "The progress could not be saved";
constexpr uint8_t kNewRecordSoundOn = 1;

int16_t ReadInt16(const uint8_t* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

int32_t ReadInt32(const uint8_t* bytes) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
      (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

void WriteInt16(uint8_t* bytes, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  bytes[0] = static_cast<uint8_t>(bits & 0xff);
  bytes[1] = static_cast<uint8_t>(bits >> 8);
}

void WriteInt32(uint8_t* bytes, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>((bits >> (8 * i)) & 0xff);
}

uint8_t* VariableSlot(uint8_t* record, int variable) {
  return record + progress::kVariableSlots + progress::kVariableSlotSize * variable;
}

}  // namespace

bool Reader::OpenProgressFile() {
  const bool exists = platform_.FileExists(kProgressFileName);
  bookState.progressFile = platform_.OpenExclusive(kProgressFileName, !exists);
  if (bookState.progressFile != kNoFile) {
    bookState.progressCreated = !exists;
    return true;
  }
  // Another reader holds the file (or the directory refuses it): hand over and end.
  if (!platform_.BringRunningReaderForward(kWindowClassName)) ErrorBox(kCannotOpen);
  return false;
}

void Reader::LoadProgress(bool created) {
  uint8_t* record = bookState.ProgressRecord;
  if (created) {
    record[progress::kSoundOn] = kNewRecordSoundOn;
    return;
  }
  const int got = platform_.ReadFile(bookState.progressFile, record, kProgressRecordSize);
  // A short or foreign file keeps the bytes read (the sound option among them) but gives
  // nothing else: the story starts from the beginning with the book's values.
  if (got < kProgressRecordSize) return;
  if (ReadInt32(record + progress::kMagic) != kProgressMagic) {
    nav.CurrentParagraph = kFirstStoryParagraph;
    return;
  }
  const int16_t paragraph = ReadInt16(record + progress::kParagraph);
  // A paragraph without text cannot be a story page to resume (out of range included).
  nav.CurrentParagraph = HasText(paragraph) ? paragraph : kFirstStoryParagraph;
  for (int i = 0; i < kMaxVariables; ++i) {
    const uint8_t* slot = VariableSlot(record, i);
    bookState.variables[i].flag = slot[progress::kSlotFlag];
    bookState.variables[i].state = slot[progress::kSlotState];
  }
  std::memcpy(bookState.snapshots, record + progress::kSnapshots, sizeof bookState.snapshots);
  for (int k = 0; k < kMaxRestartPoints; ++k) {
    bookState.restartPoints[k].enabled = record[progress::kEnabled + k];
  }
}

bool Reader::SaveProgress() {
  const FileHandle file = bookState.progressFile;
  if (file == kNoFile) return false;
  uint8_t* record = bookState.ProgressRecord;
  WriteInt16(record + progress::kParagraph, nav.ReturnParagraph);
  WriteInt32(record + progress::kMagic, kProgressMagic);
  for (int i = 0; i < kMaxVariables; ++i) {
    uint8_t* slot = VariableSlot(record, i);
    slot[progress::kSlotFlag] = bookState.variables[i].flag;
    slot[progress::kSlotState] = bookState.variables[i].state;
  }
  std::memcpy(record + progress::kSnapshots, bookState.snapshots, sizeof bookState.snapshots);
  for (int k = 0; k < kMaxRestartPoints; ++k) {
    record[progress::kEnabled + k] = bookState.restartPoints[k].enabled;
  }

  // The record is written only after a successful seek; the flush and the close are always
  // attempted, so the lock is released whatever happened. The data is on disk only when the
  // whole record was written and flushed.
  bool saved = platform_.SeekToStart(file);
  saved = saved && platform_.WriteFile(file, record, kProgressRecordSize) == kProgressRecordSize;
  saved = platform_.FlushFile(file) && saved;
  saved = platform_.CloseFile(file) && saved;
  bookState.progressFile = kNoFile;
  shell.saveFailed = !saved;
  if (!saved) ErrorBox(kSaveFailed);
  return saved;
}

}  // namespace qm
