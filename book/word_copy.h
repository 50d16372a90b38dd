// book: the copy of one pool word, shared by paragraph assembly and the benchmark that
// measures the cost of assembly alone.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace qm {

// Copies the NUL-terminated word at `word` to `out` without its terminator, reading nothing at
// or beyond poolEnd and writing nothing at or beyond limit; returns the end of the copy (limit
// when the word does not fit). Eight bytes at a time where both sides have room: a word is
// mostly done in one step.
inline char* CopyWord(const char* word, const char* poolEnd, char* out, char* limit) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  if constexpr (std::endian::native == std::endian::little) {
    while (poolEnd - word >= 8 && limit - out >= 8) {
      uint64_t bytes;
      std::memcpy(&bytes, word, sizeof bytes);
      std::memcpy(out, &bytes, sizeof bytes);  // bytes past the word are overwritten later
      const uint64_t zeros = (bytes - kOnes) & ~bytes & kHighBits;
      if (zeros != 0) return out + std::countr_zero(zeros) / 8;
      word += 8;
      out += 8;
    }
  }
  while (word < poolEnd && *word != '\0' && out < limit) *out++ = *word++;
  return out;
}

}  // namespace qm
