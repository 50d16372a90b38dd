// Word splitting of paragraph text and the reader's assembly (every word, then one space).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bookc {

// Splits at spaces, except inside double quotes, so a quoted caption with its inner spaces
// (quotes included) is one word. Two spaces in a row give an empty word. An empty text has
// no words. The views point into `text`.
std::vector<std::string_view> SplitWords(std::string_view text);

// What the reader assembles from a word sequence: each word followed by one space.
// AssembleWords(SplitWords(t)) == t + " " for every non-empty t.
template <typename Words>
std::string AssembleWords(const Words& words) {
  std::string out;
  for (const auto& word : words) {
    out += word;
    out += ' ';
  }
  return out;
}

}  // namespace bookc
