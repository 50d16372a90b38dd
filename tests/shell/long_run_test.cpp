// A long headless run keeps only the controls of the page it shows, and a handle of a
// destroyed control names nothing after its slot is taken again.
#include <gtest/gtest.h>

#include "platform/headless/session.h"
#include "shell/reader_internals.h"
#include "tests/shell/shell_test.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

TEST(LongRun, ControlSlotsStayBoundedOverManyPages) {
  Session session(FixtureBook("story"));
  session.platform().recording = false;
  ASSERT_TRUE(session.Start());
  OpenFirstStoryPage(session);
  const size_t slotsOnFirstPage = session.platform().controls.size();
  ASSERT_GT(slotsOnFirstPage, 0u);
  const ControlHandle firstButton = Inside(session.reader()).controls.buttonHandles[0];

  // North and Back, ten thousand times: every page change destroys and makes buttons.
  constexpr int kRounds = 10000;
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_TRUE(session.Click("North"));
    ASSERT_TRUE(session.Click("Back"));
  }
  EXPECT_EQ(FirstLine(session), "The Gate");
  EXPECT_LE(session.platform().controls.size(), slotsOnFirstPage + 1);
  // The first page's button is gone; its slot holds a newer control now.
  EXPECT_EQ(session.platform().Control(firstButton), nullptr);
  EXPECT_NE(session.platform().Control(Inside(session.reader()).controls.buttonHandles[0]),
            nullptr);
}

}  // namespace
}  // namespace qm::test
