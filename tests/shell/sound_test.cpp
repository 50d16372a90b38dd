// Sound effects of the markup, honouring the sound option.
#include "shell/reader_internals.h"
#include "tests/shell/shell_test.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

// Paragraph 2 plays BELL when it is built; paragraph 9 ("North") stops the sound.
TEST(Sound, PlaysOnEveryRebuildOfItsPage) {
  Session session(FixtureBook("story"));
  OpenFirstStoryPage(session);
  EXPECT_EQ(session.Sounds(), std::vector<std::string>{"BELL"});

  session.Paint();
  session.Scroll(kSbLineDown);
  EXPECT_EQ(session.Sounds().size(), 1u) << "a repaint without a rebuild plays nothing";

  session.Command(command::kInformation);
  session.Command(command::kReturn);
  EXPECT_EQ(session.Sounds(), (std::vector<std::string>{"BELL", "BELL"}));

  ASSERT_TRUE(session.Click("North"));
  EXPECT_EQ(session.Sounds(), (std::vector<std::string>{"BELL", "BELL", "-"}));
}

TEST(Sound, OffIsSilentButStopStillActs) {
  Session session(FixtureBook("story"));
  std::vector<uint8_t> record = ValidRecord(2, 0);
  session.WriteProgressFile(record);
  OpenFirstStoryPage(session);
  EXPECT_TRUE(session.Sounds().empty());
  ASSERT_TRUE(session.Click("North"));
  EXPECT_EQ(session.Sounds(), std::vector<std::string>{"-"});
}

TEST(Sound, SwitchingItOnTakesEffectOnTheNextBuild) {
  Session session(FixtureBook("story"));
  session.WriteProgressFile(ValidRecord(2, 0));
  OpenFirstStoryPage(session);
  session.Command(command::kSounds);
  ASSERT_TRUE(session.Click("Sound"));
  ASSERT_TRUE(session.Click("Ok"));
  EXPECT_EQ(FirstLine(session), "The Gate");
  EXPECT_EQ(session.Sounds(), std::vector<std::string>{"BELL"});
}

// A number outside the book's sound table is a fault of the book: it is reported (whatever the
// sound option, so a page shows the same messages either way) and nothing plays.
TEST(Sound, NumbersOutsideTheTableAreReportedAndIgnored) {
  for (const uint8_t soundOn : {uint8_t{1}, uint8_t{0}}) {
    Session session(FixtureBook("story"));
    ASSERT_TRUE(session.Start());
    session.ClearRecord();
    Reader& reader = session.reader();
    Inside(reader).bookState.ProgressRecord[progress::kSoundOn] = soundOn;
    Inside(reader).PlaySoundNumber(2);  // the book has two sounds
    Inside(reader).PlaySoundNumber(-1);
    Inside(reader).PlaySoundNumber(kMaxSounds);
    EXPECT_TRUE(session.Sounds().empty());
    std::vector<std::string> messages;
    for (const SessionMessage& message : session.Messages()) messages.push_back(message.text);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Sound 2 does not exist", "Sound -1 does not exist",
                                        "Sound 23 does not exist"}))
        << "sound option " << int{soundOn};
    Inside(reader).PlaySoundNumber(1);
    EXPECT_EQ(session.Sounds(),
              soundOn ? std::vector<std::string>{"DRUM"} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qm::test
