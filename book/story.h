// book: the Story owns the story being read (variables, restart points, snapshots, record).
// It reads the Book and may call only the Platform (the progress file, messages).
#pragma once

#include <cstdint>

#include "book/book.h"
#include "platform/platform.h"

namespace qm {

namespace internal {
struct Access;
}

inline constexpr int kSnapshotSize = 2 * kMaxVariables;  // 330 bytes
inline constexpr int kProgressRecordSize = 7968;
inline constexpr int32_t kProgressMagic = 1769;
inline constexpr const char* kWindowClassName = "VRL0quenmoor";
inline constexpr const char* kProgressFileName = "VRL0quenmoor.dat";
// Beside the progress file: the lock that keeps a second reader out, and the new record
// while it is written.
inline constexpr const char* kProgressLockFileName = "VRL0quenmoor.lck";
inline constexpr const char* kProgressTempFileName = "VRL0quenmoor.new";
// Shown when the progress file cannot be had at start-up; the reader then ends.
inline constexpr const char* kCannotOpenProgress = "I cannot the book?";

// Byte offsets inside the progress record.
namespace progress {
inline constexpr int kParagraph = 0;
inline constexpr int kSoundOn = 2;
inline constexpr int kMagic = 28;
inline constexpr int kVariableSlots = 32;
inline constexpr int kVariableSlotSize = 20;
inline constexpr int kSlotFlag = 6;
inline constexpr int kSlotState = 7;
inline constexpr int kSnapshots = 3332;
inline constexpr int kEnabled = 7952;
}  // namespace progress

// Whether a full record (kProgressRecordSize bytes) carries the magic number of this reader's
// records, so that a reader can resume from it.
bool HoldsProgressMagic(const uint8_t* record);

// The two value bytes of a variable; a Counter reads them as one little-endian int16.
struct VariableBytes {
  uint8_t flag = 0;
  uint8_t state = 0;
};

struct RestartPoint {
  uint8_t enabled = 0;
  int16_t paragraph = 0;  // ParagraphReference
};

// The story's tables as a whole: what a step back restores.
struct StoryTables {
  VariableBytes variables[kMaxVariables] = {};
  RestartPoint restartPoints[kMaxRestartPoints] = {};
  uint8_t snapshots[kMaxRestartPoints][kSnapshotSize] = {};
};

struct BookState {
  VariableBytes variables[kMaxVariables] = {};
  RestartPoint restartPoints[kMaxRestartPoints] = {};
  uint8_t snapshots[kMaxRestartPoints][kSnapshotSize] = {};
  uint8_t ProgressRecord[kProgressRecordSize] = {};
  FileHandle progressLock = kNoFile;  // held from OpenProgressFile to SaveProgress
  int progressBytesRead = 0;          // what OpenProgressFile read into ProgressRecord
  bool progressCreated = false;       // there was no progress file (LoadProgress reads none)
  // The record as the file holds it since the last save that succeeded; a save of the same
  // bytes is not needed.
  uint8_t savedRecord[kProgressRecordSize] = {};
  bool recordSaved = false;
  bool saveFailureShown = false;  // a failed save while reading has been reported
};

class Story {
 public:
  // The variables and restart points start with the book's own values.
  Story(const Book& book, Platform& platform);
  Story(const Story&) = delete;
  Story& operator=(const Story&) = delete;

  const Book& book() const { return book_; }

  // --- Paragraphs ---
  bool HasText(int paragraph) const;  // in range and chunk != -1
  // The paragraph's words into buffer (kPageTextLimit + 1 bytes), each followed by a space.
  void GetParagraphText(int16_t paragraph, char* buffer);

  // --- Variables and restart points ---
  bool ValidVariable(int v) const;
  bool ValidRestartPoint(int k) const;
  // Report a number out of its table; true when it is valid.
  bool CheckVariable(int v);
  bool CheckRestartPoint(int k);
  int32_t VariableValue(int v) const;
  void SetVariableValue(int v, int32_t value);
  int32_t ClampVariableValue(int v, int32_t value) const;
  uint8_t Flag(int v) const;  // 0 for a variable out of the table
  void SetFlag(int v, uint8_t flag);
  // The display text of a NamedStates state (or nullptr when out of the list).
  const char* StateName(int v) const;
  // The picture number of a PictureStates state, or -1.
  int StatePicture(int v) const;
  bool RestartPointEnabled(int k) const;
  void ClearVariables();
  void DisableRestartPoints();
  void ResetStory();
  void SaveRestartPoint(int k, int16_t paragraph);
  // The saved paragraph reference; an unknown point reports and gives current - 1.
  int16_t RestoreRestartPoint(int k, int16_t currentParagraph);
  void Capture(StoryTables* tables) const;
  void Restore(const StoryTables& tables);

  // --- The progress file ---
  bool OpenProgressFile();
  bool progressCreated() const { return bookState_.progressCreated; }
  // The record read into the tables; returns the paragraph to go on at (current when the
  // record names none).
  int16_t LoadProgress(bool created, int16_t currentParagraph);
  // Writes the record from the live tables when it differs from the file's; true when the
  // file holds it.
  bool WriteProgress(int16_t returnParagraph);
  // After a story move: a failure is reported once until a save succeeds again.
  void SaveWhileReading(int16_t returnParagraph);
  // The last step: the record written (unless a page build is under way) and the lock let go.
  // False, with the message shown, when the file does not hold it.
  bool SaveProgress(int16_t returnParagraph, bool building);
  bool HoldsProgressLock() const { return bookState_.progressLock != kNoFile; }
  void ReleaseProgressLock();
  bool SoundOn() const { return bookState_.ProgressRecord[progress::kSoundOn] != 0; }
  void SetSoundOn(bool on) { bookState_.ProgressRecord[progress::kSoundOn] = on ? 1 : 0; }
  const uint8_t* ProgressRecord() const { return bookState_.ProgressRecord; }

 private:
  friend struct internal::Access;
  void ErrorBox(const char* text);

  const Book& book_;
  Platform& platform_;
  BookState bookState_;
};

}  // namespace qm
