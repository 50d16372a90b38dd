// Start-up, shut-down and the main window's event entry points.
#include "shell/reader.h"

namespace qm {

namespace {

constexpr int kSmallScreenHeight = 600;  // below this the page fonts are 10 points
constexpr float kSmallFontPointSize = 10.0f;
constexpr int kWindowHeightPercent = 92;  // of the screen height
constexpr int kWindowWidthPercent = 75;   // of the window height
constexpr int kMinWindowHeight = 320;
constexpr int kWindowX = 20;
constexpr int kWindowY = 0;
constexpr int kPointsPerInch = 72;

}  // namespace

bool Reader::StartUp() {
  if (!OpenProgressFile()) return false;
  LoadProgress(story_.progressCreated());
  nav_.ReturnParagraph = nav_.CurrentParagraph;
  // A new file gets its first record at once, a fresh one: a reader that ends before any
  // save of its own still leaves a whole record, and a directory that cannot take one is
  // found out now.
  if (story_.progressCreated() && !WriteProgress()) {
    story_.ReleaseProgressLock();
    ErrorBox(kCannotOpenProgress);
    return false;
  }
  // Only a start at the story's first paragraph shows the opening pages.
  if (nav_.CurrentParagraph != kFirstStoryParagraph) nav_.SpecialPage = special::kNone;

  const int screenHeight = platform_.ScreenHeight();
  if (screenHeight < kSmallScreenHeight) shell_.FontPointSize = kSmallFontPointSize;
  int height = screenHeight * kWindowHeightPercent / 100;
  if (height < kMinWindowHeight) height = kMinWindowHeight;
  const int width = height * kWindowWidthPercent / 100;

  const char* caption = book_.info.title ? book_.info.title : "";
  platform_.CreateMainWindow(kWindowClassName, caption, kWindowX, kWindowY, width, height);
  page_.SetInitialClientRect(platform_.ClientRect());
  platform_.ShowMainWindow();
  // RebuildPending starts set, so this first paint builds the first page.
  platform_.RepaintNow();
  return true;
}

int Reader::ShutDown(int quitCode) {
  // The story paragraph is saved, not a side page that may be showing.
  if (!SaveProgress()) return 1;
  return quitCode;
}

void Reader::OnCreate() {
  page_.SetPageRect(platform_.ClientRect());
  CreateToolbar();
  CreatePageFontsAtTextSize();
  page_.SetLayoutBold(false);
}

void Reader::CreatePageFontsAtTextSize() {
  // The expression keeps the float arithmetic of the point size; the height is truncated.
  int pixels =
      static_cast<int>(platform_.PixelsPerInchY() * shell_.FontPointSize / kPointsPerInch + 0.5);
  if (comfort_.textSizePercent != kTextSizeNormal) {
    pixels = (pixels * comfort_.textSizePercent + kTextSizeNormal / 2) / kTextSizeNormal;
  }
  platform_.CreatePageFonts(-pixels);
  comfort_.pageFontsMade = true;
}

void Reader::OnSize(int clientWidth, int clientHeight) {
  LayoutToolbar(clientWidth, clientHeight);
  page_.SetPageHeight(clientHeight);
}

void Reader::OnPaint() {
  // A paint that arrives while a message box of the build is open (its modal loop runs
  // inside the build) would lay out half-built tables: it is dropped, and the paint that
  // started the build draws the finished page.
  if (shell_.building) return;
  if (nav_.RebuildPending) {
    shell_.building = true;
    RebuildPage();
    shell_.building = false;
  }
  PaintPage();
}

void Reader::OnDrawItem(int controlId, const Rect& itemRect, bool focused) {
  if (shell_.building) return;
  page_.DrawPageButton(controlId, itemRect, focused);
}

void Reader::OnCommand(int id, int notificationCode) {
  // A command during a build would act on a page that is not finished: ignored.
  if (shell_.building) return;
  RouteCommand(id, notificationCode);
}

void Reader::OnVScroll(int request, int trackPosition) {
  if (shell_.building) return;
  page_.ScrollPage(request, trackPosition);
}

void Reader::OnDestroy() {
  platform_.DeletePageFonts();
  comfort_.pageFontsMade = false;
}

}  // namespace qm
