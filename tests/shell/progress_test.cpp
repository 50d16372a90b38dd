// The progress file across whole runs, checked byte by byte.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/posix/progress_file.h"
#include "shell/reader_internals.h"
#include "tests/shell/shell_test.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

constexpr int kVariableBytesOffset = progress::kVariableSlots;
constexpr int kSlotsEnd = progress::kVariableSlots + kMaxVariables * progress::kVariableSlotSize;

// Both indexes count from 0, so SlotOffset(1, progress::kSlotFlag) lies one slot size past the
// flag of the first slot.
int SlotOffset(int variable, int field) {
  return progress::kVariableSlots + variable * progress::kVariableSlotSize + field;
}

// The file that a run over `before` must leave: the record's live fields from the reader's
// tables at the end, every other byte as it was (zero where the old file had none), and
// anything beyond the record untouched.
std::vector<uint8_t> ExpectedFile(std::vector<uint8_t> before, const Reader& reader) {
  // Files are only ever grown here. A two-byte file becomes a full record with a zero tail, while
  // the 100 extra bytes of LongerFile stay in the image.
  if (before.size() < static_cast<size_t>(kProgressRecordSize)) {
    before.resize(kProgressRecordSize, 0);
  }
  // ReturnParagraph, not CurrentParagraph, is what a save stores: on a side page the two differ,
  // and the story must resume at the former.
  PutInt16(before, progress::kParagraph, Inside(reader).nav.ReturnParagraph);
  // The magic goes in whatever the old file held, so a record with a wrong one is expected to be
  // valid after the next save.
  PutInt32(before, progress::kMagic, kProgressMagic);
  for (int i = 0; i < kMaxVariables; ++i) {
    // Only the flag and state bytes of a slot are replaced, and other bytes in it stay as `before`
    // had them. The sound option is not filled in at all, so a caller must pass an image that
    // already holds the expected one.
    before[SlotOffset(i, progress::kSlotFlag)] = Inside(reader).bookState.variables[i].flag;
    before[SlotOffset(i, progress::kSlotState)] = Inside(reader).bookState.variables[i].state;
  }
  for (int k = 0; k < kMaxRestartPoints; ++k) {
    for (int b = 0; b < kSnapshotSize; ++b) {
      before[progress::kSnapshots + k * kSnapshotSize + b] =
          Inside(reader).bookState.snapshots[k][b];
    }
    before[progress::kEnabled + k] = Inside(reader).bookState.restartPoints[k].enabled;
  }
  return before;
}

// Reports the first differing offset rather than two 8 KB dumps.
void ExpectSameBytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
  // The fatal assertion leaves only this helper, and the calling test goes on. It also keeps the
  // loop from indexing past the end of `expected`.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      // The int conversion makes the stream print a number; a uint8_t would come out as a
      // character.
      ADD_FAILURE() << "byte " << i << " is " << int{actual[i]} << ", expected "
                    << int{expected[i]};
      return;
    }
  }
}

// Checks on loading the same four fields that ExpectedFile writes on saving: flag, state, enabled
// and snapshot bytes. A field added to one belongs in the other too.
bool VariablesAreFromRecord(const Reader& reader, const std::vector<uint8_t>& record) {
  for (int i = 0; i < kMaxVariables; ++i) {
    if (Inside(reader).bookState.variables[i].flag != record[SlotOffset(i, progress::kSlotFlag)] ||
        Inside(reader).bookState.variables[i].state !=
            record[SlotOffset(i, progress::kSlotState)]) {
      return false;
    }
  }
  for (int k = 0; k < kMaxRestartPoints; ++k) {
    if (Inside(reader).bookState.restartPoints[k].enabled != record[progress::kEnabled + k]) {
      return false;
    }
    for (int b = 0; b < kSnapshotSize; ++b) {
      if (Inside(reader).bookState.snapshots[k][b] !=
          record[progress::kSnapshots + k * kSnapshotSize + b]) {
        return false;
      }
    }
  }
  return true;
}

// Initial means flag and state 0 for every variable, which fits a book where nothing is held at
// the start. Restart points are not looked at.
bool VariablesAreInitial(const Reader& reader) {
  for (int i = 0; i < kMaxVariables; ++i) {
    if (Inside(reader).bookState.variables[i].flag != 0 ||
        Inside(reader).bookState.variables[i].state != 0) {
      return false;
    }
  }
  return true;
}

TEST(ProgressFile, FirstRunWritesANewRecord) {
  Session session(FixtureBook("story"));
  OpenFirstStoryPage(session);
  ASSERT_TRUE(session.Click("Take the lamp"));  // variable 1 held; paragraph 10
  // The reference is used after Close too: ExpectedFile needs the tables as they stood at the last
  // save.
  const Reader& reader = session.reader();
  ASSERT_EQ(Inside(reader).nav.ReturnParagraph, 10);
  ASSERT_EQ(session.Close(), 0);

  const std::vector<uint8_t> file = session.ProgressFile();
  ASSERT_EQ(file.size(), static_cast<size_t>(kProgressRecordSize));
  EXPECT_EQ(Int16At(file, progress::kParagraph), 10);
  // With no file at all the sound option starts as 1. A file too short to hold the option gives 0
  // instead, as the two-byte test shows.
  EXPECT_EQ(file[progress::kSoundOn], 1);
  EXPECT_EQ(Int32At(file, progress::kMagic), kProgressMagic);
  EXPECT_EQ(file[SlotOffset(1, progress::kSlotFlag)], 1);
  // Page 2 recorded restart point 0 (with the lamp not yet taken).
  EXPECT_EQ(file[progress::kEnabled], 1);
  // The lamp's flag is 1 in the variable slot but 0 here, which shows that the snapshot is a copy
  // from before the click and does not follow later changes.
  EXPECT_EQ(file[progress::kSnapshots + 2 * 1], 0);
  std::vector<uint8_t> expected(kProgressRecordSize, 0);
  expected[progress::kSoundOn] = 1;
  ExpectSameBytes(file, ExpectedFile(expected, reader));
}

// One starting file and what the reader must make of it. The name becomes the suffix of the test
// name, so it has to be unique and made of letters, digits or underscores; hence
// "paragraphMinus1".
struct ResumeCase {
  const char* name;
  std::vector<uint8_t> file;
  int16_t paragraph;  // where the story resumes
  bool fromRecord;    // the variables and restart points come from the file
  uint8_t soundOn;    // the sound option after loading
};

// The record is valid apart from its paragraph, so variables and restart points load even when the
// paragraph is refused: stored 867 resumes at 2 with fromRecord still true. Sound is 0 because a
// fresh run would give 1, which makes a value taken from the file visible.
ResumeCase WithParagraph(const char* name, int16_t stored, int16_t resumed) {
  return ResumeCase{name, ValidRecord(stored, 0), resumed, true, 0};
}

// A full-size record whose magic is one too low. Its paragraph 20 and its variables are ignored,
// yet its sound byte is still used.
ResumeCase WrongMagic() {
  std::vector<uint8_t> file = ValidRecord(20, 0);
  PutInt32(file, progress::kMagic, kProgressMagic - 1);
  return ResumeCase{"magic1768", file, 2, false, 0};
}

// A file below the record size gives neither paragraph nor variables, so the story starts at 2.
// soundOn is the file's own sound byte if the file reaches that far, else 0.
ResumeCase Short(const char* name, std::vector<uint8_t> file, uint8_t soundOn) {
  return ResumeCase{name, std::move(file), 2, false, soundOn};
}

class ResumeTest : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(ResumeTest, LoadsWhatTheFileHoldsAndKeepsTheRestAtExit) {
  const ResumeCase& c = GetParam();
  Session session(FixtureBook("story"));
  // The file has to be in place before Start, which is when the reader loads it.
  session.WriteProgressFile(c.file);
  ASSERT_TRUE(session.Start());
  const Reader& reader = session.reader();
  EXPECT_EQ(Inside(reader).nav.CurrentParagraph, c.paragraph);
  EXPECT_EQ(Inside(reader).nav.ReturnParagraph, c.paragraph);
  EXPECT_EQ(Inside(reader).bookState.ProgressRecord[progress::kSoundOn], c.soundOn);
  // The opening pages run exactly when the story starts at paragraph 2.
  EXPECT_EQ(Inside(reader).nav.SpecialPage != special::kNone, c.paragraph == kFirstStoryParagraph);
  if (c.fromRecord) {
    EXPECT_TRUE(VariablesAreFromRecord(reader, c.file));
  } else {
    EXPECT_TRUE(VariablesAreInitial(reader));
  }
  ASSERT_EQ(session.Close(), 0);
  // The expectation starts from the original file, not from the loaded record, so bytes the reader
  // has no use for, and bytes beyond the record, must come through load and save unchanged.
  ExpectSameBytes(session.ProgressFile(), ExpectedFile(c.file, reader));
}

// The tail counts up from 0xA0, reaches 0xFF at i = 95 and wraps to 0x00 to 0x03 for the last four
// bytes. Neighbours always differ, so a shifted tail would be noticed.
std::vector<uint8_t> LongerFile() {
  std::vector<uint8_t> file = ValidRecord(20, 1);
  for (int i = 0; i < 100; ++i) file.push_back(static_cast<uint8_t>(0xA0 + i));
  return file;
}

// The boundary case: one missing byte is enough for the paragraph and variables to be ignored,
// though the sound byte, near the start, still counts.
std::vector<uint8_t> OneByteShort() {
  std::vector<uint8_t> file = ValidRecord(20, 1);
  file.pop_back();
  return file;
}

// The paragraph values sit on both sides of the limits: 866 is accepted and 867 refused, and 0 and
// -1 fall back to 2. In "threeBytes" the third byte, 7, is the sound option and is loaded as it
// is, not reduced to 1. "twoBytes" ends just before it and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Files, ResumeTest,
    ::testing::Values(WithParagraph("paragraph866", 866, 866), WithParagraph("paragraph20", 20, 20),
                      WithParagraph("paragraph0", 0, 2), WithParagraph("paragraph867", 867, 2),
                      WithParagraph("paragraphMinus1", -1, 2),
                      WithParagraph("paragraphWithoutText", kNoTextParagraph, 2),
                      ResumeCase{"longerFile", LongerFile(), 20, true, 1}, WrongMagic(),
                      Short("twoBytes", {0x14, 0x00}, 0), Short("threeBytes", {0x14, 0, 7}, 7),
                      Short("empty", {}, 0), Short("oneShort", OneByteShort(), 1)),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return info.param.name; });

TEST(ProgressFile, WrongMagicKeepsTheFilesSoundOption) {
  std::vector<uint8_t> file = ValidRecord(20, 0);
  PutInt32(file, progress::kMagic, 1768);
  Session session(FixtureBook("story"));
  session.WriteProgressFile(file);
  // This helper needs the opening pages to run. They do here because the wrong magic sends the
  // story to paragraph 2 in spite of the stored 20.
  OpenFirstStoryPage(session);
  EXPECT_TRUE(session.Sounds().empty()) << "paragraph 2 plays a sound only when sounds are on";
  ASSERT_EQ(session.Close(), 0);
  const std::vector<uint8_t> after = session.ProgressFile();
  EXPECT_EQ(Int32At(after, progress::kMagic), kProgressMagic);
  EXPECT_EQ(after[progress::kSoundOn], 0);
}

TEST(ProgressFile, TwoByteFileStartsSilentAndGrowsToARecord) {
  Session session(FixtureBook("story"));
  session.WriteProgressFile({0x14, 0x00});
  OpenFirstStoryPage(session);
  EXPECT_TRUE(session.Sounds().empty());
  ASSERT_EQ(session.Close(), 0);
  const std::vector<uint8_t> after = session.ProgressFile();
  ASSERT_EQ(after.size(), static_cast<size_t>(kProgressRecordSize));
  // The two bytes 0x14 0x00 would read as paragraph 20, but a file this short does not set the
  // paragraph, so the first story page is what gets saved.
  EXPECT_EQ(Int16At(after, progress::kParagraph), 2);
  EXPECT_EQ(after[progress::kSoundOn], 0);
}

TEST(ProgressFile, QuittingOnASidePageSavesTheStoryParagraph) {
  Session session(FixtureBook("story"));
  session.WriteProgressFile(ValidRecord(20, 1));
  ASSERT_TRUE(session.Start());
  session.Command(command::kInformation);
  ASSERT_TRUE(session.Click("Lamp details"));  // a side page reached from a side page
  ASSERT_EQ(Inside(session.reader()).nav.CurrentParagraph, 12);
  // CurrentParagraph is 12 at this point while ReturnParagraph is still 20, and the save must take
  // the second. Closing also gives up the lock, without which the next session in this directory
  // could not start.
  ASSERT_EQ(session.Close(), 0);
  EXPECT_EQ(Int16At(session.ProgressFile(), progress::kParagraph), 20);

  // The next run resumes there, without the opening pages.
  Session next(FixtureBook("story"), session.directory());
  ASSERT_TRUE(next.Start());
  EXPECT_EQ(FirstLine(next), "Corridor 1");
}

TEST(ProgressFile, MenuExitSavesAndEndsWithCodeZero) {
  Session session(FixtureBook("story"));
  session.WriteProgressFile(ValidRecord(20, 1));
  ASSERT_TRUE(session.Start());
  // There is no Close in this test: the command alone has to save, stop the session and set the
  // exit code.
  session.Command(command::kExit);
  EXPECT_FALSE(session.running());
  EXPECT_EQ(session.exitCode(), 0);
  EXPECT_EQ(Int16At(session.ProgressFile(), progress::kParagraph), 20);
}

TEST(ProgressFile, SecondReaderHandsOverWithoutTouchingTheFile) {
  Session first(FixtureBook("story"));
  first.WriteProgressFile(ValidRecord(20, 1));
  ASSERT_TRUE(first.Start());
  // Taken after the first reader has started, so any difference found later can only come from the
  // second one's attempt or its Close.
  const std::vector<uint8_t> before = first.ProgressFile();

  Session second(FixtureBook("story"), first.directory());
  // The first reader holds the lock in the shared directory, so the second start stops before a
  // window is made, and without a message, since the first is brought forward instead.
  EXPECT_FALSE(second.Start());
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_TRUE(first.broughtForward());
  EXPECT_FALSE(second.platform().windowCreated);
  EXPECT_TRUE(second.Messages().empty());
  EXPECT_EQ(second.Close(), 1);
  EXPECT_EQ(first.ProgressFile(), before);

  // The first reader goes on and saves as usual.
  ASSERT_TRUE(first.Click("On"));
  ASSERT_EQ(first.Close(), 0);
  EXPECT_EQ(Int16At(first.ProgressFile(), progress::kParagraph), 21);
}

TEST(ProgressFile, UnopenableFileWithoutARunningReaderIsReported) {
  Session session(FixtureBook("story"));
  // No other reader runs here that could be brought forward, so unlike the handover above this
  // failure must be shown to the user.
  session.platform().failOpen = true;
  EXPECT_FALSE(session.Start());
  EXPECT_EQ(session.exitCode(), 1);
  ASSERT_EQ(session.Messages().size(), 1u);
  EXPECT_EQ(session.Messages()[0].text, "I cannot the book?");
  EXPECT_EQ(session.Messages()[0].caption, "");
  EXPECT_FALSE(session.platform().windowCreated);
}

TEST(ProgressFile, PlantedLinkIsRefused) {
  Session session(FixtureBook("story"));
  const std::string target = session.directory() + "/elsewhere";
  { std::ofstream(target) << "precious"; }
  std::filesystem::create_symlink(target, session.ProgressFilePath());
  EXPECT_FALSE(session.Start());
  EXPECT_EQ(session.exitCode(), 1);
  // Read by its own name, not through the link, to show that the refused start left the link's
  // target as it was.
  std::ifstream in(target);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "precious");
}

// What a save cut off by a crash left beside the file, or a link planted under that name, is
// replaced by the next save and never followed.
TEST(ProgressFile, LeftoverNewFileOrLinkBesideTheFileIsReplaced) {
  for (const bool link : {false, true}) {
    Session session(FixtureBook("story"));
    session.WriteProgressFile(ValidRecord(20, 1));
    const std::string leftover = session.directory() + "/" + kProgressTempFileName;
    const std::string target = session.directory() + "/elsewhere";
    { std::ofstream(target) << "precious"; }
    if (link) {
      std::filesystem::create_symlink(target, leftover);
    } else {
      // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
      // file before the reader starts.
      std::ofstream(leftover) << "half a record";
    }
    ASSERT_TRUE(session.Start());
    // This move from 20 to 21 triggers the save that has to get past the leftover.
    ASSERT_TRUE(session.Click("On"));
    EXPECT_EQ(Int16At(session.ProgressFile(), progress::kParagraph), 21);
    // exists() follows links and the target is still there, so in the link pass too a false result
    // means that the name itself is gone.
    EXPECT_FALSE(std::filesystem::exists(leftover));
    std::ifstream in(target);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "precious");
    EXPECT_EQ(session.Close(), 0);
  }
}

TEST(ProgressFile, PlantedFifoIsRefusedWithoutWaiting) {
  Session session(FixtureBook("story"));
  // A plain open of a FIFO for reading blocks until a writer comes, and none does here. The test
  // finishing at all is therefore part of the check.
  ASSERT_EQ(mkfifo(session.ProgressFilePath().c_str(), 0600), 0);
  EXPECT_FALSE(session.Start());
  EXPECT_EQ(session.exitCode(), 1);
}

// A disk that fills up part-way through the record: the file keeps the previous record
// whole, and the user is told.
TEST(ProgressFile, WriteCutOffAtExitLeavesThePreviousRecordWhole) {
  Session session(FixtureBook("story"));
  const std::vector<uint8_t> before = ValidRecord(20, 1);
  session.WriteProgressFile(before);
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(session.Click("On"));  // saved: paragraph 21
  const std::vector<uint8_t> saved = session.ProgressFile();
  ASSERT_EQ(Int16At(saved, progress::kParagraph), 21);
  // It makes the tables differ from the file on disk, so the comparison below can show that the
  // failed save left the earlier bytes in place.
  Inside(session.reader()).bookState.variables[3].flag = 7;  // a change the last save must carry
  // 4096 lies inside the 7968-byte record, so the write breaks off with part of the data already
  // out.
  session.platform().failWriteAfter = 4096;
  EXPECT_EQ(session.Close(), 1);
  ASSERT_FALSE(session.Messages().empty());
  EXPECT_EQ(session.Messages().back().text, "The progress could not be saved");
  EXPECT_TRUE(Inside(session.reader()).shell.saveFailed);
  ExpectSameBytes(session.ProgressFile(), saved);
  EXPECT_FALSE(std::filesystem::exists(session.directory() + "/" + kProgressTempFileName));

  // The next run resumes the last whole record.
  Session next(FixtureBook("story"), session.directory());
  ASSERT_TRUE(next.Start());
  EXPECT_EQ(FirstLine(next), "Corridor 2");
}

TEST(ProgressFile, EveryStoryMoveIsSavedAndNothingElse) {
  Session session(FixtureBook("story"));
  OpenFirstStoryPage(session);
  // The opening pages and the first story page may have saved already, so the counts below are
  // relative to this one.
  const int atStart = session.platform().progressWrites;
  ASSERT_TRUE(session.Click("Take the lamp"));  // variable 1 held; paragraph 10
  std::vector<uint8_t> file = session.ProgressFile();
  EXPECT_EQ(Int16At(file, progress::kParagraph), 10);
  EXPECT_EQ(file[SlotOffset(1, progress::kSlotFlag)], 1);
  EXPECT_EQ(session.platform().progressWrites, atStart + 1);

  // Side pages are not saved; back on the story, an unchanged record is not written again.
  session.Command(command::kInformation);
  ASSERT_TRUE(session.Click("Lamp details"));
  session.Command(command::kReturn);
  EXPECT_EQ(FirstLine(session), "South");
  EXPECT_EQ(session.platform().progressWrites, atStart + 1);

  // A change made on a side page goes with the next story move.
  session.Command(command::kSounds);
  ASSERT_TRUE(session.Click("Sound"));  // the check box, now off
  session.Command(command::kSoundOk);
  // Leaving the sound page returns to paragraph 10. Only the sound byte differs from the last
  // record, and that is enough for one more write.
  EXPECT_EQ(session.platform().progressWrites, atStart + 2);
  file = session.ProgressFile();
  EXPECT_EQ(file[progress::kSoundOn], 0);
  EXPECT_EQ(Int16At(file, progress::kParagraph), 10);
}

TEST(ProgressFile, AFailedSaveWhileReadingIsToldOnceAndTheExitSaveStillCounts) {
  Session session(FixtureBook("story"));
  session.WriteProgressFile(ValidRecord(20, 1));
  ASSERT_TRUE(session.Start());
  // 0 makes each write fail at once and -1, set further down, lets them through again. Both clicks
  // fail in between, yet only one message may appear.
  session.platform().failWriteAfter = 0;
  ASSERT_TRUE(session.Click("On"));
  ASSERT_TRUE(session.Click("On"));
  ASSERT_EQ(session.Messages().size(), 1u);
  EXPECT_EQ(session.Messages()[0].text, "The progress could not be saved");
  EXPECT_EQ(Int16At(session.ProgressFile(), progress::kParagraph), 20);
  session.platform().failWriteAfter = -1;
  // The exit code depends on the last save, not on the earlier failures. The tables kept moving
  // meanwhile, so the file jumps from 20 to 22.
  EXPECT_EQ(session.Close(), 0);
  EXPECT_EQ(session.Messages().size(), 1u);
  EXPECT_EQ(Int16At(session.ProgressFile(), progress::kParagraph), 22);
}

// Tries the lock through a separate ProgressFiles object and gives it back at once, so the probe
// itself does not keep it. Unlock is also reached with kNoFile when the lock was refused.
// Afterwards the handle is only compared, not used.
bool LockIsFree(const std::string& directory) {
  posix::ProgressFiles other;
  other.SetDirectory(directory);
  const FileHandle lock = other.Lock(kProgressLockFileName);
  other.Unlock(lock);
  return lock != kNoFile;
}

// The session ends (the system shuts down) while a message box of a page build is open:
// the half-built page is not saved, the last finished one stays, and the lock is let go.
TEST(ProgressFile, EndingDuringABuildKeepsTheLastFinishedPage) {
  Session session(FixtureBook("broken"));
  OpenFirstStoryPage(session);
  const std::vector<uint8_t> before = session.ProgressFile();
  // ShutDown(0) must overwrite this; if the message box never opened, -1 would remain and fail the
  // check below.
  int exitCode = -1;
  // Runs inside Click, while paragraph 3 is still being built. OnDestroy comes before ShutDown,
  // the same order as in SaveOrderTest.
  session.duringMessageBox = [&](Session& s, const SessionMessage&) {
    s.reader().OnDestroy();
    exitCode = s.reader().ShutDown(0);
  };
  ASSERT_TRUE(session.Click("Broken"));
  EXPECT_EQ(exitCode, 0);
  ExpectSameBytes(session.ProgressFile(), before);
  EXPECT_EQ(Int16At(before, progress::kParagraph), 2);
  // The session object still exists here, so it is ShutDown that must have released the lock, not
  // a destructor.
  EXPECT_TRUE(LockIsFree(session.directory()));
}

// The file or its directory removed or replaced while the reader runs.
TEST(ProgressFile, VanishedFile) {
  {
    // The file alone removed: the record is written there again.
    Session session(FixtureBook("story"));
    session.WriteProgressFile(ValidRecord(20, 1));
    ASSERT_TRUE(session.Start());
    std::filesystem::remove(session.ProgressFilePath());
    EXPECT_EQ(session.Close(), 0);
    EXPECT_EQ(Int16At(session.ProgressFile(), progress::kParagraph), 20);
    EXPECT_TRUE(session.Messages().empty());
  }
  {
    // The directory removed: nothing can be saved, and the user is told.
    Session holder(FixtureBook("story"));  // owns the temporary parent directory
    // A directory inside the holder's own can be removed or renamed while its parent stays in
    // place until the holder goes.
    const std::string directory = holder.directory() + "/reading";
    std::filesystem::create_directory(directory);
    Session session(FixtureBook("story"), directory);
    session.WriteProgressFile(ValidRecord(20, 1));
    ASSERT_TRUE(session.Start());
    std::filesystem::remove_all(directory);
    EXPECT_EQ(session.Close(), 1);
    ASSERT_EQ(session.Messages().size(), 1u);
    EXPECT_EQ(session.Messages()[0].text, "The progress could not be saved");
    // The failed save must not bring the directory back either.
    EXPECT_FALSE(std::filesystem::exists(directory));
  }
  {
    // The directory moved away and another put in its place: the record goes with the
    // directory the reader started in (and holds the lock in), not into the stranger.
    Session holder(FixtureBook("story"));
    const std::string directory = holder.directory() + "/reading";
    const std::string moved = holder.directory() + "/moved";
    std::filesystem::create_directory(directory);
    Session session(FixtureBook("story"), directory);
    session.WriteProgressFile(ValidRecord(20, 1));
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.Click("On"));
    std::filesystem::rename(directory, moved);
    std::filesystem::create_directory(directory);
    // The move to 21 was saved before the rename and this one to 22 comes after it, so finding 22
    // under the moved name shows that saving goes on there.
    ASSERT_TRUE(session.Click("On"));
    EXPECT_EQ(session.Close(), 0);
    EXPECT_FALSE(std::filesystem::exists(directory + "/" + kProgressFileName));
    std::ifstream in(moved + "/" + kProgressFileName, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    EXPECT_EQ(Int16At(file, progress::kParagraph), 22);
  }
}

// The order of the file calls at the end, and a replacement that fails.
class FileCallPlatform : public HeadlessPlatform {
 public:
  // Each override adds its entry before it forwards the call, so the list shows the order of the
  // reader's requests, including those that fail.
  std::vector<std::string> calls;
  bool failReplace = false;
  FileHandle LockProgress(const char* lockName) override {
    calls.push_back(std::string("lock ") + lockName);
    return HeadlessPlatform::LockProgress(lockName);
  }
  void UnlockProgress(FileHandle lock) override {
    calls.push_back("unlock");
    HeadlessPlatform::UnlockProgress(lock);
  }
  int ReadProgress(const char* name, void* buffer, int size) override {
    calls.push_back(std::string("read ") + name + " " + std::to_string(size));
    return HeadlessPlatform::ReadProgress(name, buffer, size);
  }
  bool ReplaceProgress(const char* name, const char* tempName, const void* data,
                       int size) override {
    calls.push_back(std::string("replace ") + name + " " + tempName + " " + std::to_string(size));
    // With failReplace set the base class is not called at all, so the file on disk stays as it
    // was.
    return !failReplace && HeadlessPlatform::ReplaceProgress(name, tempName, data, size);
  }
};

class SaveOrderTest : public ::testing::TestWithParam<bool> {};

TEST_P(SaveOrderTest, LockFirstThenReadAndTheLockLetGoOnlyAfterTheLastWrite) {
  const bool failReplace = GetParam();
  // This session is never started, so it does not take the lock that the reader below needs.
  Session directory(FixtureBook("story"));  // only for its temporary directory
  directory.WriteProgressFile(ValidRecord(20, 1));
  FileCallPlatform platform;
  platform.directory = directory.directory();
  Reader reader(FixtureBook("story"), platform);
  // Reader and platform refer to each other: the reader gets the platform when constructed, and
  // the platform must be given the reader before StartUp.
  platform.Attach(&reader);
  ASSERT_TRUE(reader.StartUp());
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{"lock VRL0quenmoor.lck", "read VRL0quenmoor.dat 7968"}));
  // Drops the start-up calls so that the next comparison sees only those made while ending.
  platform.calls.clear();
  platform.failReplace = failReplace;
  reader.OnDestroy();
  EXPECT_EQ(reader.ShutDown(0), failReplace ? 1 : 0);
  // The same list is expected in both runs: a failed replacement is not tried again, and the lock
  // is still released, as the last call.
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{"replace VRL0quenmoor.dat VRL0quenmoor.new 7968", "unlock"}));
  EXPECT_EQ(platform.Messages().empty(), !failReplace);
}

INSTANTIATE_TEST_SUITE_P(FailedReplace, SaveOrderTest, ::testing::Bool());

}  // namespace
}  // namespace qm::test
