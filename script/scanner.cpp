// The page script's outer loop: a five-state machine over the assembled page text.
#include <cstdio>
#include <cstring>

#include "shell/reader.h"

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
}  // namespace

void Reader::RunPageScript(const char* text) {
  ScriptState& s = script;
  s.hotwordCount = 0;
  s.WordLength = 0;
  s.WordBuffer[0] = '\0';
  s.wordOverflowReported = false;
  s.LastConditionResult = true;
  s.ScanState = BetweenWords;
  s.scanText = text;
  s.scanLength = static_cast<int32_t>(strnlen(text, kMaxScanLength));

  if (s.scanLength == 0) return;
  char c = text[0];
  s.ScanPosition = 1;
  for (;;) {
    HandleScriptCharacter(c);
    // A skip count may jump past the end of the text: the scan ends there.
    if (s.ScanPosition >= s.scanLength) return;
    // Inside a word or a command most characters are simply appended: take the whole run
    // at once (the same effect as one character at a time).
    if (s.ScanState == InWord) {
      // In a title no space flushes the buffer.
      AppendRun(kWordCharacters, s.WordBuffer, &s.WordLength,
                s.TitleMode ? kWordBufferSize : kLongTextFlush);
    } else if (s.ScanState == InCommand) {
      AppendRun(kCommandCharacters, s.CommandBuffer, &s.CommandCursor, 0);
    } else if (s.ScanState == SkipBlock) {
      SkipToBlockEnd();
    }
    if (s.ScanPosition >= s.scanLength) return;
    c = text[s.ScanPosition++];
    if (c == '\0') return;
  }
}

// In a block that is passed over every character is dropped up to the next '}'; a '{' on
// the way clears SkipCount. The '}' itself is read as usual.
void Reader::SkipToBlockEnd() {
  ScriptState& s = script;
  const char* from = s.scanText + s.ScanPosition;
  const auto length = static_cast<size_t>(s.scanLength - s.ScanPosition);
  const auto* close = static_cast<const char*>(std::memchr(from, '}', length));
  const size_t skipped = close ? static_cast<size_t>(close - from) : length;
  if (std::memchr(from, '{', skipped) != nullptr) s.SkipCount = 0;
  s.ScanPosition = static_cast<int16_t>(s.ScanPosition + static_cast<int32_t>(skipped));
}

// Appends the characters from ScanPosition on that `plain` marks, up to the first other one,
// to a buffer of the scanner, as AppendToWordBuffer/AppendToCommandBuffer would one by one.
//
// A space is taken too while the buffer, with it, holds at most spaceLimit characters: up to
// there a space in a word only appends (the long-text check flushes only beyond 150).
void Reader::AppendRun(const CharacterSet& plain, char* buffer, int16_t* length,
                       int32_t spaceLimit) {
  ScriptState& s = script;
  const char* text = s.scanText;
  int32_t end = s.ScanPosition;
  while (end < s.scanLength) {
    const char c = text[end];
    if (!plain[static_cast<unsigned char>(c)] &&
        (c != ' ' || *length + (end - s.ScanPosition) + 1 > spaceLimit)) {
      break;
    }
    ++end;
  }
  const int32_t run = end - s.ScanPosition;
  if (run == 0) return;
  const bool words = buffer == s.WordBuffer;
  const int capacity = (words ? kWordBufferSize : kCommandBufferSize) - 1;
  const int32_t room = capacity - *length;
  const int32_t taken = run < room ? run : room;
  std::memcpy(buffer + *length, text + s.ScanPosition, static_cast<size_t>(taken));
  *length = static_cast<int16_t>(*length + taken);
  buffer[*length] = '\0';
  s.ScanPosition = static_cast<int16_t>(end);
  // What did not fit is dropped, with the buffer's message (shown once).
  if (taken < run) {
    if (words) {
      AppendToWordBuffer(text[end - 1]);
    } else {
      AppendToCommandBuffer(text[end - 1]);
    }
  }
}

void Reader::HandleScriptCharacter(char c) {
  ScriptState& s = script;
  switch (c) {
    case '<':
      if (s.ScanState == SkipBlock) return;
      if (!s.TitleMode) FlushWord();
      s.CommandBuffer[0] = '\0';
      s.CommandCursor = 0;
      s.commandOverflowReported = false;
      s.ScanState = InCommand;
      return;
    case '>':
      if (s.ScanState != InCommand) return;
      s.CommandResult = ExecuteCommand();
      s.ScanState = s.ConditionalCommand ? AwaitBlock : BetweenWords;
      return;
    case '{':
      if (s.ScanState == AwaitBlock) {
        if (s.CommandResult) {
          s.ScanState = BetweenWords;
        } else {
          const int32_t next = s.ScanPosition + s.SkipCount;
          s.ScanPosition = static_cast<int16_t>(next < kMaxScanLength ? next : kMaxScanLength);
          s.ScanState = SkipBlock;
        }
      }
      s.SkipCount = 0;
      return;
    case '}':
      s.ScanState = BetweenWords;
      return;
    default:
      break;
  }

  switch (s.ScanState) {
    case InWord:
      AppendToWordBuffer(c);
      if (c == ' ' && !s.TitleMode) FlushLongWord();
      return;
    case InCommand:
      AppendToCommandBuffer(c);
      return;
    case BetweenWords:
      if (c == ' ') return;
      AppendToWordBuffer(c);
      s.ScanState = InWord;
      return;
    case AwaitBlock:
      if (IsDigit(c)) {
        const int32_t count = s.SkipCount * 10 + (c - '0');
        s.SkipCount = static_cast<int16_t>(count < kMaxScanLength ? count : kMaxScanLength);
      }
      return;
    default:  // SkipBlock: dropped
      return;
  }
}

// The buffer keeps its last byte for the terminator: a character that does not fit is
// dropped, and the message is shown once until the buffer is emptied again.
void Reader::AppendToWordBuffer(char c) {
  ScriptState& s = script;
  if (s.WordLength >= kWordBufferSize - 1) {
    if (!s.wordOverflowReported) {
      s.wordOverflowReported = true;
      char message[kCaptionBufferSize];
      std::snprintf(message, sizeof message, "%d is Too many letters in word", kWordBufferSize);
      ErrorBox(message);
    }
    return;
  }
  s.WordBuffer[s.WordLength++] = c;
  s.WordBuffer[s.WordLength] = '\0';
}

void Reader::AppendToCommandBuffer(char c) {
  ScriptState& s = script;
  if (s.CommandCursor >= kCommandBufferSize - 1) {
    if (!s.commandOverflowReported) {
      s.commandOverflowReported = true;
      char message[kCaptionBufferSize];
      std::snprintf(message, sizeof message, "%d is Too many letters in command",
                    kCommandBufferSize);
      ErrorBox(message);
    }
    return;
  }
  s.CommandBuffer[s.CommandCursor++] = c;
  s.CommandBuffer[s.CommandCursor] = '\0';
}

void Reader::AppendTextToWordBuffer(const char* text) {
  for (; *text != '\0'; ++text) AppendToWordBuffer(*text);
}

void Reader::FlushWord() {
  ScriptState& s = script;
  if (s.WordLength > 0) AddTextAndClear(s.WordBuffer);
  s.WordLength = 0;
  s.WordBuffer[0] = '\0';
  s.wordOverflowReported = false;
}

void Reader::FlushLongWord() {
  ScriptState& s = script;
  if (s.WordLength > kLongTextFlush) {
    s.WordLength = static_cast<int16_t>(s.WordLength - AddTextAndClear(s.WordBuffer));
    s.wordOverflowReported = false;
  }
}

void Reader::EmitTitle() {
  ScriptState& s = script;
  AddHeading(s.WordBuffer);
  s.WordLength = 0;
  s.WordBuffer[0] = '\0';
  s.wordOverflowReported = false;
}

}  // namespace qm
