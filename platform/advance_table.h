// platform: text measured from a table of character advances, the way the Qt reader measures its
// page fonts (advances kept in 1/64 pixels and rounded once per measured text). Portable, so the
// benchmarks can measure as that reader does without Qt.
#pragma once

#include <array>
#include <cstdint>

namespace qm {

struct AdvanceTable {
  static constexpr int32_t kSubpixels = 64;
  static constexpr int kSubpixelBits = 6;

  std::array<int32_t, 256> advances{};  // per Windows-1252 byte, in 1/64 pixels, none negative
  int32_t height = 0;                   // the font's line height in pixels

  static int32_t Pixels(int64_t subpixels) {
    return static_cast<int32_t>((subpixels + kSubpixels / 2) / kSubpixels);
  }

  // The width in pixels of the first length characters of text.
  int32_t Width(const char* text, int length) const {
    int64_t sum = 0;
    for (int i = 0; i < length; ++i) sum += advances[static_cast<unsigned char>(text[i])];
    return Pixels(sum);
  }

  // Platform::MeasurePrefixes in one running sum: the widths of the first 1, 2, ... characters
  // while they are at most maxExtent, each rounded as Width rounds it.
  // The running sum is compared in 1/64 pixels: Pixels(sum) > maxExtent exactly when sum
  // reaches the first sum that rounds above it.
  // Advances are not negative, so the sum never falls and rounding it is a shift; and a group
  // of characters whose last sum is below the limit fits whole, so the limit is compared once
  // a group until the group that reaches it, which is summed again one character at a time.
  int Prefixes(const char* text, int length, int32_t maxExtent, int32_t* extents) const {
    if (maxExtent < 0) return 0;
    const int64_t tooWide = (static_cast<int64_t>(maxExtent) + 1) * kSubpixels - kSubpixels / 2;
    int64_t sum = 0;
    int i = 0;
    for (; i + kGroup <= length; i += kGroup) {
      int64_t sums[kGroup];
      int64_t running = sum;
      for (int k = 0; k < kGroup; ++k) sums[k] = running += Advance(text[i + k]);
      if (running >= tooWide) break;
      for (int k = 0; k < kGroup; ++k) extents[i + k] = Rounded(sums[k]);
      sum = running;
    }
    for (; i < length; ++i) {
      sum += Advance(text[i]);
      if (sum >= tooWide) return i;
      extents[i] = Rounded(sum);
    }
    return length;
  }

 private:
  static constexpr int kGroup = 8;

  int32_t Advance(char c) const { return advances[static_cast<unsigned char>(c)]; }
  // Pixels for a sum that is not negative.
  static int32_t Rounded(int64_t sum) {
    return static_cast<int32_t>(static_cast<uint64_t>(sum + kSubpixels / 2) >> kSubpixelBits);
  }
};

}  // namespace qm
