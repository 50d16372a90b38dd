// Paragraph text assembly from the word chunks.
#include <cstdio>
#include <cstring>

#include "shell/reader.h"

namespace qm {

bool Reader::HasText(int paragraph) const {
  if (paragraph < 1 || paragraph > static_cast<int>(book_.paragraphs.size())) return false;
  const int chunk = book_.paragraphs[static_cast<size_t>(paragraph - 1)].chunk;
  return chunk >= 0 && chunk < static_cast<int>(book_.chunks.size());
}

void Reader::GetParagraphText(int16_t paragraph, char* buffer) {
  char message[kCaptionBufferSize];
  if (!HasText(paragraph)) {
    std::snprintf(message, sizeof message, "Paragraph %d does not exist", paragraph);
    ErrorBox(message);
    return;
  }
  const ParagraphEntry& entry = book_.paragraphs[static_cast<size_t>(paragraph - 1)];
  const WordChunk& chunk = book_.chunks[static_cast<size_t>(entry.chunk)];
  int length = 0;
  buffer[0] = '\0';
  const int32_t first = entry.firstWord < 0 ? 0 : entry.firstWord;
  const int32_t end = entry.endWord > chunk.wordCount ? chunk.wordCount : entry.endWord;
  for (int32_t i = first; i < end; ++i) {
    const uint16_t offset = chunk.offsets[i];
    const char* word = offset < chunk.poolSize ? chunk.pool + offset : "";
    const size_t maxWord = static_cast<size_t>(chunk.poolSize - (offset < chunk.poolSize ? offset : 0));
    const size_t wordLength = strnlen(word, maxWord);
    // The word and its space must fit below the limit; the rest of a longer text is dropped
    // with one message rather than one for every word that follows.
    if (length + static_cast<int>(wordLength) + 1 > kPageTextLimit) {
      std::snprintf(message, sizeof message, "%d is Too many words",
                    static_cast<int>(entry.endWord - entry.firstWord));
      ErrorBox(message);
      break;
    }
    std::memcpy(buffer + length, word, wordLength);
    length += static_cast<int>(wordLength);
    buffer[length++] = ' ';
    buffer[length] = '\0';
  }
}

bool Reader::ValidPicture(int p) const {
  return p >= 0 && p < static_cast<int>(book_.pictures.size()) && p < kMaxPictures;
}

bool Reader::CheckPicture(int p) {
  if (ValidPicture(p)) return true;
  char message[kCaptionBufferSize];
  std::snprintf(message, sizeof message, "Picture %d does not exist", p);
  ErrorBox(message);
  return false;
}

}  // namespace qm
