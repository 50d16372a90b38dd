// display: helpers of the page scrolling shared with the main window's key handling and tools.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace qm {

// The main window's scroll keys: true when virtualKey is one of them, with the scroll request
// it posts in *request (Page Up/Down, Home, End, Up, Down).
bool ScrollKeyRequest(int virtualKey, int* request);

// The position a scroll bar in this state allows for wanted: 0 to max - page + 1 (0 to max
// with a page of 0), and 0 when the page is not smaller than the range.
int32_t ClampScrollPosition(const ScrollBarState& bar, int64_t wanted);

}  // namespace qm
