// The page script's outer loop: a five-state machine over the assembled page text.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "script/page_script.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {

namespace {
// ScanPosition is a signed 16-bit index, so no page text is read beyond this length.
constexpr int32_t kMaxScanLength = 32767;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters with a meaning of their own to the scanner end a run of plain ones.
constexpr CharacterSet MakeSet(const char* special) {
  CharacterSet set{};
  for (int c = 1; c < 256; ++c) set[c] = true;
  for (; *special != '\0'; ++special) set[static_cast<unsigned char>(*special)] = false;
  return set;
}
constexpr CharacterSet kWordCharacters = MakeSet("<>{} ");
constexpr CharacterSet kCommandCharacters = MakeSet("<>{}");

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

// The zero bytes of a word of eight, marked by their high bit. The lowest mark is always right;
// marks above a true one may be false, which is all the search below needs.
uint64_t ZeroMarks(uint64_t bytes) { return (bytes - kOnes) & ~bytes & kHighBits; }

// The bytes of eight characters (little-endian) that may be '<', '>', '{' or '}': '<' and '>'
// are the bytes with (c | 2) == 0x3E, '}' and DEL those with (c | 2) == 0x7F. The lowest mark
// is a DEL or one of the four.
uint64_t SpecialMarks(uint64_t bytes) {
  const uint64_t folded = bytes | (2 * kOnes);
  return ZeroMarks(folded ^ (0x3E * kOnes)) | ZeroMarks(folded ^ (0x7F * kOnes)) |
         ZeroMarks(bytes ^ ('{' * kOnes));
}

#if defined(__SSE2__)
// 0xFF in each of sixteen bytes that is '<', '>', '{' or '}', 0 in the others: '<' and '>'
// are the bytes with (c | 2) == 0x3E, '{' and '}' those with ((c + 1) | 2) == 0x7E.
__m128i SpecialMask(__m128i bytes) {
  const __m128i two = _mm_set1_epi8(2);
  const __m128i angles = _mm_cmpeq_epi8(_mm_or_si128(bytes, two), _mm_set1_epi8(0x3E));
  const __m128i braces =
      _mm_cmpeq_epi8(_mm_or_si128(_mm_add_epi8(bytes, _mm_set1_epi8(1)), two), _mm_set1_epi8(0x7E));
  return _mm_or_si128(angles, braces);
}

// One bit for each of sixteen characters that is '<', '>', '{' or '}'.
uint32_t SpecialBits(__m128i bytes) {
  return static_cast<uint32_t>(_mm_movemask_epi8(SpecialMask(bytes)));
}
// Copies a command's run from pos into the buffer at *cursor sixteen characters at a time,
// while both the text and the buffer have room for sixteen, and terminates it. Returns the
// position of the special character that ends the run, or -1 - the position where the copy
// stopped without finding one. Everything stays in locals: a call per command is most of the
// cost of a short command's copy.
inline int32_t CopyCommandRun(const char* text, int32_t length, int32_t pos, char* buffer,
                              int32_t* cursor) {
  constexpr int32_t kStep = 16;
  constexpr int32_t kCapacity = kCommandBufferSize - 1;
  int32_t at = *cursor;
  while (length - pos >= kStep && kCapacity - at >= kStep) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos));
    // The sixteen bytes fit below the buffer's last byte; those past the run are overwritten
    // by the terminator or the next step.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer + at), bytes);
    if (const uint32_t marks = SpecialBits(bytes); marks != 0) {
      const auto taken = static_cast<int32_t>(std::countr_zero(marks));
      at += taken;
      buffer[at] = '\0';
      *cursor = at;
      return pos + taken;
    }
    pos += kStep;
    at += kStep;
  }
  buffer[at] = '\0';
  *cursor = at;
  return -1 - pos;
}
#endif
}  // namespace

// The position of the first of '<', '>', '{', '}' at or after from, or length when there is
// none. Thirty-two or sixteen characters at a time with SSE2, then eight at a time, reading
// nothing at or beyond length.
int32_t PageScript::FindSpecial(const char* text, int32_t from, int32_t length) {
  int32_t at = from;
#if defined(__SSE2__)
  // Thirty-two at a time through long runs of text, one test for both halves.
  while (length - at >= 32) {
    const __m128i low = SpecialMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)));
    const __m128i high =
        SpecialMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 16)));
    if (_mm_movemask_epi8(_mm_or_si128(low, high)) != 0) {
      const auto marks = static_cast<uint32_t>(_mm_movemask_epi8(low)) |
                         static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
      return at + std::countr_zero(marks);
    }
    at += 32;
  }
  while (length - at >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    if (const uint32_t marks = SpecialBits(bytes); marks != 0) {
      return at + std::countr_zero(marks);
    }
    at += 16;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    while (length - at >= 8) {
      uint64_t bytes;
      std::memcpy(&bytes, text + at, sizeof bytes);
      const uint64_t marks = SpecialMarks(bytes);
      if (marks == 0) {
        at += 8;
        continue;
      }
      const int32_t first = at + std::countr_zero(marks) / 8;
      if (!kCommandCharacters[static_cast<unsigned char>(text[first])]) return first;
      at = first + 1;  // a DEL: plain after all
    }
  }
  while (at < length && kCommandCharacters[static_cast<unsigned char>(text[at])]) ++at;
  return at;
}

void PageScript::RunPageScript(const char* text) {
  ScriptState& s = script_;
  s.hotwordCount = 0;
  s.WordLength = 0;
  s.WordBuffer[0] = '\0';
  s.wordOverflowReported = false;
  s.LastConditionResult = true;
  s.scanText = text;
  s.scanLength = static_cast<int32_t>(strnlen(text, kMaxScanLength));

  // The position and the state live in locals while the scan runs; the callees read neither.
  const int32_t length = s.scanLength;
  int32_t pos = 0;
  int32_t state = BetweenWords;
  while (pos < length) {
    const char c = text[pos];
    if (state == BetweenWords && kWordCharacters[static_cast<unsigned char>(c)]) {
      // The first character of a word: the run below appends it with the rest of the word.
      state = InWord;
    } else {
      ++pos;
      state = ScanCharacter(c, state, pos);
      // A skip count may jump past the end of the text: the scan ends there.
      if (pos >= length) break;
    }
    // Inside a word or a command most characters are simply appended: take the whole run
    // at once (the same effect as one character at a time).
    if (state == InWord) {
      pos = AppendWordRun(pos);
    } else if (state == InCommand) {
#if defined(__SSE2__)
      // The copy is inlined here: a call per command is most of a short command's copy.
      int32_t cursor = s.CommandCursor;
      const int32_t stop = CopyCommandRun(text, length, pos, s.CommandBuffer, &cursor);
      s.CommandCursor = static_cast<int16_t>(cursor);
      pos = stop >= 0 ? stop : AppendCommandRun(-1 - stop);
#else
      pos = AppendCommandRun(pos);
#endif
      // Most commands end at their '>', often with a block's '{' right after it: those are
      // taken here rather than on the next turns, as they would be there.
      if (pos >= length || text[pos] != '>') continue;
      state = EndCommand();
      if (++pos >= length || state != AwaitBlock || text[pos] != '{') continue;
      ++pos;
      state = OpenBlock(state, pos);
      if (pos >= length) break;
    }
    if (state == SkipBlock) {
      // The skip stops at a '}' (which ends the block) or at the end of the text.
      pos = SkipToBlockEnd(pos);
      if (pos >= length) break;
      ++pos;
      state = BetweenWords;
    }
  }
  s.ScanState = state;
  s.ScanPosition = static_cast<int16_t>(pos < kMaxScanLength ? pos : kMaxScanLength);
}

// In a block that is passed over every character is dropped up to the next '}'; a '{' on
// the way clears SkipCount. Returns the position of the '}' (or the end of the text).
int32_t PageScript::SkipToBlockEnd(int32_t pos) {
  ScriptState& s = script_;
#if defined(__SSE2__)
  // Sixteen characters at a time: the first '}' ends the search, a '{' before it clears.
  const __m128i openBrace = _mm_set1_epi8('{');
  const __m128i closeBrace = _mm_set1_epi8('}');
  while (s.scanLength - pos >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.scanText + pos));
    const auto opens = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, openBrace)));
    const auto closes = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, closeBrace)));
    if (closes != 0) {
      const auto first = static_cast<int32_t>(std::countr_zero(closes));
      if ((opens & ((1u << first) - 1)) != 0) s.SkipCount = 0;
      return pos + first;
    }
    if (opens != 0) s.SkipCount = 0;
    pos += 16;
  }
#endif
  const char* from = s.scanText + pos;
  const auto length = static_cast<size_t>(s.scanLength - pos);
  const auto* close = static_cast<const char*>(std::memchr(from, '}', length));
  const size_t skipped = close ? static_cast<size_t>(close - from) : length;
  if (std::memchr(from, '{', skipped) != nullptr) s.SkipCount = 0;
  return pos + static_cast<int32_t>(skipped);
}

// The end of a word's run from pos on: the next character with a meaning of its own ('<',
// '>', '{', '}'), or a space that the long-text check would flush at. Up to spaceLimit
// characters in the buffer a space in a word only appends (the check flushes beyond 150).
int32_t PageScript::WordRunEnd(int32_t pos, int32_t spaceLimit) const {
  const ScriptState& s = script_;
  const int32_t special = FindSpecial(s.scanText, pos, s.scanLength);
  // A space before this position is taken with the run; from here on a space is flushed.
  const int32_t firstFlushingSpace = std::max<int32_t>(pos, pos + spaceLimit - s.WordLength);
  if (firstFlushingSpace >= special) return special;
  const auto* space = static_cast<const char*>(std::memchr(
      s.scanText + firstFlushingSpace, ' ', static_cast<size_t>(special - firstFlushingSpace)));
  return space ? static_cast<int32_t>(space - s.scanText) : special;
}

// Inside a word most characters are simply appended: the whole run is taken at once, with the
// same effect as one character at a time. A run that starts an empty buffer and is handed to
// the display list right after it (at the '<' of a command, at a "}<", or at a space beyond the
// long-text mark) goes there straight from the page text.
int32_t PageScript::AppendWordRun(int32_t pos) {
  ScriptState& s = script_;
  // In a title no space flushes the buffer.
  const int32_t end = WordRunEnd(pos, s.TitleMode ? kWordBufferSize : kLongTextFlush);
  if (s.WordLength == 0 && !s.TitleMode && end > pos && end < s.scanLength) {
    const char next = s.scanText[end];
    const int32_t taken = end - pos + (next == ' ' ? 1 : 0);
    // A '}' with a '<' right after it: the block ends and the command's '<' flushes the word.
    const bool flushedNext = next == '<' || next == ' ' ||
                             (next == '}' && end + 1 < s.scanLength && s.scanText[end + 1] == '<');
    if (flushedNext && taken < kWordBufferSize) {
      page_.AddTextRun(s.scanText + pos, taken, ItemText);
      return pos + taken;
    }
  }
  AppendRun(pos, end, s.WordBuffer, &s.WordLength);
  return end;
}

// A command's run from pos on, as any run (with SSE2 the scan copies most runs itself).
int32_t PageScript::AppendCommandRun(int32_t pos) {
  ScriptState& s = script_;
  const int32_t end = FindSpecial(s.scanText, pos, s.scanLength);
  AppendRun(pos, end, s.CommandBuffer, &s.CommandCursor);
  return end;
}

// Appends the characters from pos up to end to a buffer of the scanner, as
// AppendToWordBuffer/AppendToCommandBuffer would one by one.
void PageScript::AppendRun(int32_t pos, int32_t end, char* buffer, int16_t* length) {
  ScriptState& s = script_;
  const char* text = s.scanText;
  const int32_t run = end - pos;
  if (run <= 0) return;
  const bool words = buffer == s.WordBuffer;
  const int capacity = (words ? kWordBufferSize : kCommandBufferSize) - 1;
  const int32_t room = capacity - *length;
  const int32_t taken = run < room ? run : room;
  std::memcpy(buffer + *length, text + pos, static_cast<size_t>(taken));
  *length = static_cast<int16_t>(*length + taken);
  buffer[*length] = '\0';
  // What did not fit is dropped, with the buffer's message (shown once).
  if (taken < run) {
    if (words) {
      AppendToWordBuffer(text[end - 1]);
    } else {
      AppendToCommandBuffer(text[end - 1]);
    }
  }
}

// The '>' of a command: it runs; a condition's result decides the block that follows.
int32_t PageScript::EndCommand() {
  ScriptState& s = script_;
  s.CommandResult = ExecuteCommand();
  return s.ConditionalCommand ? AwaitBlock : BetweenWords;
}

// A '{' (pos is past it): after a failed condition the block is passed over, from
// SkipCount characters on.
int32_t PageScript::OpenBlock(int32_t state, int32_t& pos) {
  ScriptState& s = script_;
  if (state == AwaitBlock) {
    if (s.CommandResult) {
      state = BetweenWords;
    } else {
      const int32_t next = pos + s.SkipCount;
      pos = next < kMaxScanLength ? next : kMaxScanLength;
      state = SkipBlock;
    }
  }
  s.SkipCount = 0;
  return state;
}

// One character read on its own (pos is already past it); returns the state after it.
int32_t PageScript::ScanCharacter(char c, int32_t state, int32_t& pos) {
  ScriptState& s = script_;
  switch (c) {
    case '<':
      if (state == SkipBlock) return state;
      if (!s.TitleMode) FlushWord();
      s.CommandBuffer[0] = '\0';
      s.CommandCursor = 0;
      s.commandOverflowReported = false;
      return InCommand;
    case '>':
      return state == InCommand ? EndCommand() : state;
    case '{':
      return OpenBlock(state, pos);
    case '}':
      return BetweenWords;
    default:
      break;
  }

  switch (state) {
    case InWord:
      AppendToWordBuffer(c);
      if (c == ' ' && !s.TitleMode) FlushLongWord();
      return state;
    case InCommand:
      AppendToCommandBuffer(c);
      return state;
    case BetweenWords:
      if (c == ' ') return state;
      AppendToWordBuffer(c);
      return InWord;
    case AwaitBlock:
      if (IsDigit(c)) {
        const int32_t count = s.SkipCount * 10 + (c - '0');
        s.SkipCount = static_cast<int16_t>(count < kMaxScanLength ? count : kMaxScanLength);
      }
      return state;
    default:  // SkipBlock: dropped
      return state;
  }
}

// The buffer keeps its last byte for the terminator: a character that does not fit is
// dropped, and the message is shown once until the buffer is emptied again.
void PageScript::AppendToWordBuffer(char c) {
  ScriptState& s = script_;
  if (s.WordLength >= kWordBufferSize - 1) {
    if (!s.wordOverflowReported) {
      s.wordOverflowReported = true;
      char message[kMessageBufferSize];
      std::snprintf(message, sizeof message, "%d is Too many letters in word", kWordBufferSize);
      ErrorBox(message);
    }
    return;
  }
  s.WordBuffer[s.WordLength++] = c;
  s.WordBuffer[s.WordLength] = '\0';
}

void PageScript::AppendToCommandBuffer(char c) {
  ScriptState& s = script_;
  if (s.CommandCursor >= kCommandBufferSize - 1) {
    if (!s.commandOverflowReported) {
      s.commandOverflowReported = true;
      char message[kMessageBufferSize];
      std::snprintf(message, sizeof message, "%d is Too many letters in command",
                    kCommandBufferSize);
      ErrorBox(message);
    }
    return;
  }
  s.CommandBuffer[s.CommandCursor++] = c;
  s.CommandBuffer[s.CommandCursor] = '\0';
}

void PageScript::AppendTextToWordBuffer(const char* text) {
  for (; *text != '\0'; ++text) AppendToWordBuffer(*text);
}

void PageScript::FlushWord() {
  ScriptState& s = script_;
  // The buffer never holds a NUL, so its length is the text's.
  if (s.WordLength > 0) page_.AddTextRun(s.WordBuffer, s.WordLength, ItemText);
  s.WordLength = 0;
  s.WordBuffer[0] = '\0';
  s.wordOverflowReported = false;
}

void PageScript::FlushLongWord() {
  ScriptState& s = script_;
  if (s.WordLength > kLongTextFlush) {
    page_.AddTextRun(s.WordBuffer, s.WordLength, ItemText);
    s.WordLength = 0;
    s.WordBuffer[0] = '\0';
    s.wordOverflowReported = false;
  }
}

void PageScript::EmitTitle() {
  ScriptState& s = script_;
  // The buffer never holds a NUL, so its length is the text's (an empty title is an item too).
  page_.AddTextRun(s.WordBuffer, s.WordLength, ItemHeading);
  s.WordLength = 0;
  s.WordBuffer[0] = '\0';
  s.wordOverflowReported = false;
}

}  // namespace qm
