// Vertical scrolling of the page: the scroll range follows the laid-out page height, requests
// from the scroll bar and the keys move the page by lines, pages or to the thumb.
#include "display/scrolling.h"

#include <algorithm>

#include "display/page_display.h"

namespace qm {

namespace {

struct ScrollKey {
  int virtualKey;
  int request;
};

constexpr ScrollKey kScrollKeyTable[] = {
    {kVkPrior, kSbPageUp}, {kVkNext, kSbPageDown}, {kVkEnd, kSbBottom},
    {kVkHome, kSbTop},     {kVkUp, kSbLineUp},     {kVkDown, kSbLineDown},
};

// The scroll maximum for a page of contentHeight: a whole number of scroll pages, so the
// last position shows the page's end at the top of the window's last page; a page that fits
// gets pageHeight - 1 and cannot be scrolled. A scroll page of 0 or less (a minimised
// window) leaves the height unrounded.
int32_t ScrollMaximum(int32_t contentHeight, int32_t pageHeight) {
  if (contentHeight <= pageHeight) return pageHeight - 1;
  if (pageHeight <= 0) return contentHeight;
  const int64_t pages = (static_cast<int64_t>(contentHeight) + pageHeight - 1) / pageHeight;
  return static_cast<int32_t>(std::min<int64_t>(pages * pageHeight, INT32_MAX));
}

}  // namespace

bool ScrollKeyRequest(int virtualKey, int* request) {
  for (const ScrollKey& key : kScrollKeyTable) {
    if (key.virtualKey == virtualKey) {
      *request = key.request;
      return true;
    }
  }
  return false;
}

int32_t ClampScrollPosition(const ScrollBarState& bar, int64_t wanted) {
  // A Win32 scroll bar stops at max - page + 1; a page of 0 stops at max.
  const int64_t last = static_cast<int64_t>(bar.max) - std::max(bar.page - 1, 0);
  const int64_t highest = std::max<int64_t>(last, 0);
  return static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, highest));
}

void PageDisplay::SetPageHeight(int clientHeight) {
  scroll_.pageHeight = clientHeight - kScrollPageMargin;
  scroll_.bar.max = scroll_.scrollMax;
  scroll_.bar.page = std::max(scroll_.pageHeight, 0);
  scroll_.bar.pos = ClampScrollPosition(scroll_.bar, scroll_.bar.pos);
  platform_.SetScrollBar(scroll_.bar);
}

void PageDisplay::ResetScrollPosition() {
  scroll_.bar.pos = 0;
  platform_.SetScrollBar(scroll_.bar);
  scroll_.lastPageHeight = 0;
}

void PageDisplay::UpdateScrollRange(int32_t pageHeightOfContent) {
  if (pageHeightOfContent == scroll_.lastPageHeight && scroll_.pageHeight == scroll_.lastPageSize) {
    return;
  }
  scroll_.lastPageHeight = pageHeightOfContent;
  scroll_.lastPageSize = scroll_.pageHeight;
  // The page was drawn scrolled; the new range puts it back at its top.
  if (scroll_.scrollOrigin != 0) layout_.repaintAgain = true;
  scroll_.scrollMax = ScrollMaximum(pageHeightOfContent, scroll_.pageHeight);
  scroll_.bar.max = scroll_.scrollMax;
  scroll_.bar.page = std::max(scroll_.pageHeight, 0);
  scroll_.bar.pos = 0;
  platform_.SetScrollBar(scroll_.bar);
  scroll_.scrollOrigin = 0;
}

void PageDisplay::ScrollPage(int request, int trackPosition) {
  const int32_t old = scroll_.bar.pos;
  int64_t wanted = old;
  switch (request) {
    case kSbLineUp:
      wanted = static_cast<int64_t>(old) - kScrollLine;
      break;
    case kSbLineDown:
      wanted = static_cast<int64_t>(old) + kScrollLine;
      break;
    case kSbPageUp:
      wanted = static_cast<int64_t>(old) - scroll_.bar.page;
      break;
    case kSbPageDown:
      wanted = static_cast<int64_t>(old) + scroll_.bar.page;
      break;
    case kSbThumbTrack:
      wanted = trackPosition;
      break;
    case kSbTop:
      wanted = 0;
      break;
    case kSbBottom:
      wanted = scroll_.bar.max;
      break;
    default:
      break;  // thumb released, end of scroll and unknown requests keep the position
  }
  scroll_.bar.pos = ClampScrollPosition(scroll_.bar, wanted);
  platform_.SetScrollBar(scroll_.bar);
  const int32_t moved = old - scroll_.bar.pos;
  if (moved == 0) return;
  // The pixels and the page controls move along; the paint fills the uncovered strip.
  platform_.ScrollPageArea(window_.PageRect, moved);
  scroll_.scrollOrigin += moved;
  platform_.RepaintNow();
}

}  // namespace qm
