// The progress file: one fixed 7,968-byte record carried from one run to the next.
// Numbers in the record are little-endian whatever the machine; bytes the reader gives no
// meaning (reserved, spare, anything past the record in a longer file) are kept as read.
#include <cstring>

#include "book/story.h"

namespace qm {

namespace {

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

bool HoldsProgressMagic(const uint8_t* record) {
  return ReadInt32(record + progress::kMagic) == kProgressMagic;
}

bool Story::OpenProgressFile() {
  bookState_.progressLock = platform_.LockProgress(kProgressLockFileName);
  if (bookState_.progressLock == kNoFile) {
    // Another reader holds the lock (or the directory refuses it): hand over and end.
    if (!platform_.BringRunningReaderForward(kWindowClassName)) ErrorBox(kCannotOpenProgress);
    return false;
  }
  // Only the lock holder reads the file, and the file is only ever replaced whole: what is
  // read is a record some reader finished writing (or an older reader's file).
  const int got =
      platform_.ReadProgress(kProgressFileName, bookState_.ProgressRecord, kProgressRecordSize);
  if (got == kFileUnreadable) {
    platform_.UnlockProgress(bookState_.progressLock);
    bookState_.progressLock = kNoFile;
    ErrorBox(kCannotOpenProgress);
    return false;
  }
  bookState_.progressCreated = got == kFileAbsent;
  bookState_.progressBytesRead = got < 0 ? 0 : got;
  if (got == kProgressRecordSize) {
    std::memcpy(bookState_.savedRecord, bookState_.ProgressRecord, kProgressRecordSize);
    bookState_.recordSaved = true;
  }
  return true;
}

int16_t Story::LoadProgress(bool created, int16_t currentParagraph) {
  uint8_t* record = bookState_.ProgressRecord;
  if (created) {
    record[progress::kSoundOn] = kNewRecordSoundOn;
    return currentParagraph;
  }
  // A short or foreign file keeps the bytes read (the sound option among them) but gives
  // nothing else: the story starts from the beginning with the book's values.
  if (bookState_.progressBytesRead < kProgressRecordSize) return currentParagraph;
  if (!HoldsProgressMagic(record)) return kFirstStoryParagraph;
  const int16_t paragraph = ReadInt16(record + progress::kParagraph);
  for (int i = 0; i < kMaxVariables; ++i) {
    const uint8_t* slot = VariableSlot(record, i);
    bookState_.variables[i].flag = slot[progress::kSlotFlag];
    bookState_.variables[i].state = slot[progress::kSlotState];
  }
  std::memcpy(bookState_.snapshots, record + progress::kSnapshots, sizeof bookState_.snapshots);
  for (int k = 0; k < kMaxRestartPoints; ++k) {
    bookState_.restartPoints[k].enabled = record[progress::kEnabled + k];
  }
  // A paragraph without text cannot be a story page to resume (out of range included).
  return HasText(paragraph) ? paragraph : kFirstStoryParagraph;
}

namespace {

// The live fields into the record; soundOn, the reserved and the spare bytes stay as they are.
void ComposeRecord(const BookState& state, int16_t returnParagraph, uint8_t* record) {
  WriteInt16(record + progress::kParagraph, returnParagraph);
  WriteInt32(record + progress::kMagic, kProgressMagic);
  for (int i = 0; i < kMaxVariables; ++i) {
    uint8_t* slot = VariableSlot(record, i);
    slot[progress::kSlotFlag] = state.variables[i].flag;
    slot[progress::kSlotState] = state.variables[i].state;
  }
  std::memcpy(record + progress::kSnapshots, state.snapshots, sizeof state.snapshots);
  for (int k = 0; k < kMaxRestartPoints; ++k) {
    record[progress::kEnabled + k] = state.restartPoints[k].enabled;
  }
}

}  // namespace

bool Story::WriteProgress(int16_t returnParagraph) {
  uint8_t* record = bookState_.ProgressRecord;
  ComposeRecord(bookState_, returnParagraph, record);
  if (bookState_.recordSaved &&
      std::memcmp(record, bookState_.savedRecord, kProgressRecordSize) == 0) {
    return true;
  }
  // The platform writes a new file and moves it over the old one: a save cut off anywhere
  // leaves the previous record whole.
  bookState_.recordSaved = platform_.ReplaceProgress(kProgressFileName, kProgressTempFileName,
                                                     record, kProgressRecordSize);
  if (bookState_.recordSaved) std::memcpy(bookState_.savedRecord, record, kProgressRecordSize);
  return bookState_.recordSaved;
}

void Story::SaveWhileReading(int16_t returnParagraph) {
  if (bookState_.progressLock == kNoFile) return;
  if (WriteProgress(returnParagraph)) {
    bookState_.saveFailureShown = false;
    return;
  }
  if (bookState_.saveFailureShown) return;
  bookState_.saveFailureShown = true;
  ErrorBox(kSaveFailed);
}

bool Story::SaveProgress(int16_t returnParagraph, bool building) {
  const FileHandle lock = bookState_.progressLock;
  if (lock == kNoFile) return false;
  bool saved = bookState_.recordSaved;
  if (!building) {
    // Written even when the record is unchanged: the file or its directory may have been
    // removed meanwhile, and that must not pass unnoticed.
    bookState_.recordSaved = false;
    saved = WriteProgress(returnParagraph);
  }
  platform_.UnlockProgress(lock);
  bookState_.progressLock = kNoFile;
  if (!saved) ErrorBox(kSaveFailed);
  return saved;
}

void Story::ReleaseProgressLock() {
  if (bookState_.progressLock == kNoFile) return;
  platform_.UnlockProgress(bookState_.progressLock);
  bookState_.progressLock = kNoFile;
}

}  // namespace qm
