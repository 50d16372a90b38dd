// platform: text measured from a table of character advances, the way the Qt reader measures its
// page fonts (advances kept in 1/64 pixels and rounded once per measured text). Portable, so the
// benchmarks can measure as that reader does without Qt.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace qm {

struct AdvanceTable {
  static constexpr int32_t kSubpixels = 64;
  static constexpr int kSubpixelBits = 6;

  // Per Windows-1252 byte, in 1/64 pixels, none negative; 64 bits wide, so a running sum
  // adds each straight from the table.
  std::array<int64_t, 256> advances{};
  int32_t height = 0;  // the font's line height in pixels

  static int32_t Pixels(int64_t subpixels) {
    return static_cast<int32_t>((subpixels + kSubpixels / 2) / kSubpixels);
  }

  // The width in pixels of the first length characters of text.
  int32_t Width(const char* text, int length) const {
    int64_t sum = 0;
    for (int i = 0; i < length; ++i) sum += advances[static_cast<unsigned char>(text[i])];
    return Pixels(sum);
  }

  // Platform::FitLine in one running sum. Pixels(sum) > maxExtent exactly when the sum in
  // 1/64 pixels reaches tooWide. Advances are not negative, so the sum never falls: a group of
  // characters whose sum stays below tooWide fits whole and the limit is compared once a
  // group, then character by character in the group that reaches it. The line then ends at the
  // last space before that point, found by taking the advances off again from its end.
  LineFit Fit(const char* text, int length, bool complete, int32_t maxExtent) const {
    if (maxExtent < 0) return LineFit{};
    const int64_t tooWide = (static_cast<int64_t>(maxExtent) + 1) * kSubpixels - kSubpixels / 2;
    int64_t sum = 0;
    const char* at = text;
    const char* const end = text + (length > 0 ? length : 0);
    bool reached = false;
    for (; end - at >= kGroup; at += kGroup) {
      // Two sums, of the even and the odd characters, that the processor adds side by side.
      int64_t even = sum;
      int64_t odd = 0;
      for (int k = 0; k < kGroup; k += 2) {
        even += Advance(at[k]);
        odd += Advance(at[k + 1]);
      }
      reached = even + odd >= tooWide;
      if (reached) break;
      sum = even + odd;
    }
    if (reached) {
      // The limit lies inside this group: the text's end need not be watched.
      while (sum + Advance(*at) < tooWide) sum += Advance(*at++);
    } else {
      while (at < end && sum + Advance(*at) < tooWide) sum += Advance(*at++);
    }
    if (at < end || !complete) {
      while (at != text && at[-1] != ' ') sum -= Advance(*--at);
    }
    return LineFit{static_cast<int>(at - text), Rounded(sum), height};
  }

 private:
  static constexpr int kGroup = 16;

  int64_t Advance(char c) const { return advances[static_cast<unsigned char>(c)]; }
  // Pixels for a sum that is not negative.
  static int32_t Rounded(int64_t sum) {
    return static_cast<int32_t>(static_cast<uint64_t>(sum + kSubpixels / 2) >> kSubpixelBits);
  }
};

}  // namespace qm
