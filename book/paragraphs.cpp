// Paragraph text assembly from the word chunks.
#include <cstdint>
#include <cstdio>

#include "book/story.h"
#include "book/word_copy.h"

namespace qm {

bool Story::HasText(int paragraph) const {
  if (paragraph < 1 || paragraph > static_cast<int>(book_.paragraphs.size())) return false;
  const int chunk = book_.paragraphs[static_cast<size_t>(paragraph - 1)].chunk;
  return chunk >= 0 && chunk < static_cast<int>(book_.chunks.size());
}

void Story::GetParagraphText(int16_t paragraph, char* buffer) {
  char message[kMessageBufferSize];
  if (!HasText(paragraph)) {
    std::snprintf(message, sizeof message, "Paragraph %d does not exist", paragraph);
    ErrorBox(message);
    return;
  }
  const ParagraphEntry& entry = book_.paragraphs[static_cast<size_t>(paragraph - 1)];
  const WordChunk& chunk = book_.chunks[static_cast<size_t>(entry.chunk)];
  const char* const poolEnd = chunk.pool + chunk.poolSize;
  char* out = buffer;
  char* const limit = buffer + kPageTextLimit;
  const int32_t first = entry.firstWord < 0 ? 0 : entry.firstWord;
  const int32_t end = entry.endWord > chunk.wordCount ? chunk.wordCount : entry.endWord;
  for (int32_t i = first; i < end; ++i) {
    // Words are short: a plain copy loop beats a library call per word. Every read stays
    // inside the pool, every write below the limit.
    const uint16_t offset = chunk.offsets[i];
    const char* word = offset < chunk.poolSize ? chunk.pool + offset : poolEnd;
    char* const wordStart = out;
    out = CopyWord(word, poolEnd, out, limit);
    if (out >= limit) {
      // The word and its space do not fit: the rest of a longer text is dropped with one
      // message rather than one for every word that follows.
      out = wordStart;
      std::snprintf(message, sizeof message, "%d is Too many words",
                    static_cast<int>(entry.endWord - entry.firstWord));
      ErrorBox(message);
      break;
    }
    *out++ = ' ';
  }
  *out = '\0';
}

}  // namespace qm
