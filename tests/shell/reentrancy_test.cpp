// A message box raised while a page is built runs a modal loop: the events that arrive
// meanwhile must neither rebuild nor use the half-built page.
#include "shell/reader_internals.h"
#include "tests/shell/shell_test.h"

using qm::internal::Inside;

namespace qm::test {
namespace {

int CountOps(const Session& session, HeadlessOp::Type type, size_t from = 0) {
  int count = 0;
  const std::vector<HeadlessOp>& ops = session.platform().ops;
  for (size_t i = from; i < ops.size(); ++i) count += ops[i].type == type ? 1 : 0;
  return count;
}

TEST(Reentrancy, EventsDuringABuildsMessageBoxWaitForTheBuild) {
  Session session(FixtureBook("broken"));
  OpenFirstStoryPage(session);
  session.ClearRecord();

  int boxes = 0;
  int drawnDuringBox = -1;
  int rebuildsDuringBox = -1;
  session.duringMessageBox = [&](Session& s, const SessionMessage& message) {
    ++boxes;
    EXPECT_EQ(message.text, "Variable 99 does not exist");
    const size_t mark = s.platform().ops.size();
    s.Paint();                         // the window uncovered by the box
    s.Command(command::kInformation);  // a menu item chosen meanwhile
    s.Command(kPageButtonIdBase);      // a click on a control of the new page
    s.Timer(kOpeningTimerId);
    s.Scroll(kSbLineDown);
    s.Key(kVkDown);  // posted: delivered once the click is done
    drawnDuringBox = CountOps(s, HeadlessOp::DrawText, mark);
    rebuildsDuringBox = CountOps(s, HeadlessOp::ToolbarSet, mark);
  };
  ASSERT_TRUE(session.Click("Broken"));
  session.duringMessageBox = nullptr;

  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(drawnDuringBox, 0) << "the half-built page is not painted";
  EXPECT_EQ(rebuildsDuringBox, 0) << "no second rebuild inside the first";
  EXPECT_EQ(CountOps(session, HeadlessOp::ToolbarSet), 3) << "one rebuild in all";

  const Reader& reader = session.reader();
  EXPECT_EQ(Inside(reader).nav.CurrentParagraph, 3);
  EXPECT_TRUE(Inside(reader).nav.StoryMode) << "the menu item was not acted on";
  EXPECT_FALSE(Inside(reader).nav.ActionLatch) << "nor the click";
  EXPECT_FALSE(Inside(reader).shell.building);
  EXPECT_EQ(session.PageText(), "Broken\nA bad number: and on.[Away]");

  // The page was painted once the build had completed.
  bool drewText = false;
  for (const HeadlessOp& op : session.platform().ops) {
    drewText =
        drewText || (op.type == HeadlessOp::DrawText && op.text.find("bad") != std::string::npos);
  }
  EXPECT_TRUE(drewText);

  // And it works as any page.
  ASSERT_TRUE(session.Click("Away"));
  EXPECT_EQ(FirstLine(session), "The Road");
}

}  // namespace
}  // namespace qm::test
