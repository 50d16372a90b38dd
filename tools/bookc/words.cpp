/*
 * Cuts text into views in one pass, with a flag that flips at each double quote.
 */
#include "tools/bookc/words.h"

namespace bookc {

std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  if (text.empty()) return words;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == ' ' && !quoted) {
      words.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // Adds what follows the last cut, which is empty after a trailing space.
  words.push_back(text.substr(start));
  return words;
}

}  // namespace bookc
