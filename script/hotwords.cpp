// Hotwords: the page's live controls, their definitions and the actions they perform.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "script/page_script.h"

namespace qm {

namespace {
// Each step computes state * 214013 + 2531011, wrapping at 32 bits. From seed 0 the first state is
// 2531011, whose upper bits give 38: a roll of 19 on twenty sides, or 39 in percent.
constexpr uint32_t kRandomMultiplier = 214013;
constexpr uint32_t kRandomIncrement = 2531011;
constexpr uint32_t kTicksPerSeed = 60;
constexpr int kLuckSides = 20;
constexpr int kPercent = 100;
constexpr int kCounterTextSize = 16;

// Stops at the terminator or after capacity - 1 characters, and ends the copy either way. The
// capacity must be at least 1, and bytes after the terminator keep their old contents.
void CopyBounded(char* destination, int capacity, const char* source) {
  int i = 0;
  for (; i < capacity - 1 && source[i] != '\0'; ++i) destination[i] = source[i];
  destination[i] = '\0';
}
}  // namespace

// Copies the text from the cursor up to the next `close` (or the end) into out, keeping at
// most capacity - 1 characters; the cursor moves past the closing character. Returns the
// length stored.
int PageScript::ReadDelimited(char close, char* out, int capacity) {
  ScriptState& s = script_;
  // The text is found first and copied whole, the cursor in a local (a store to the state's
  // would come before every read of the buffer).
  const char* const buffer = s.CommandBuffer;
  const int32_t from = s.CommandCursor;
  int32_t end = from;
  while (buffer[end] != '\0' && buffer[end] != close) ++end;
  // Only the stored text is shortened. The cursor below still passes the whole source text, so an
  // overlong caption does not spill into the number after it.
  const int length = std::min(end - from, capacity - 1);
  std::memcpy(out, buffer + from, static_cast<size_t>(length));
  out[length] = '\0';
  // Without a closing character the cursor rests on the terminator, not beyond it, so later reads
  // stay inside the buffer. With "abc)12" read from 0, end is 3 and the cursor becomes 4.
  s.CommandCursor = static_cast<int16_t>(buffer[end] == close ? end + 1 : end);
  return length;
}

// Takes a caption (the cursor already past its opening quote), a '$' picture number or a '%'
// variable number, then the target. When no button can be made, controlId is left as it was, but
// the target is still read.
void PageScript::ParseButtonDefinition(bool quoted) {
  ScriptState& s = script_;
  Hotword* hotword = CurrentHotword();
  if (!hotword) return;
  if (quoted) {
    char caption[kCaptionBufferSize];
    ReadDelimited('"', caption, sizeof caption);
    hotword->controlId = page_.CreateTextButton(caption);
  } else if (s.CommandBuffer[s.CommandCursor] == '$') {
    ++s.CommandCursor;
    const int32_t picture = ParseNumber();
    if (page_.CheckPicture(picture))
      hotword->controlId = page_.CreatePictureButton(static_cast<int16_t>(picture));
  } else if (s.CommandBuffer[s.CommandCursor] == '%') {
    ++s.CommandCursor;
    const int32_t w = ParseNumber();
    if (story_.CheckVariable(w)) {
      switch (book_.variables[static_cast<size_t>(w)].kind) {
        case NamedStates:
          // A state without a name (beyond the list, or no list) makes no button.
          if (const char* name = story_.StateName(w))
            hotword->controlId = page_.CreateTextButton(name);
          break;
        case Counter: {
          char text[kCounterTextSize];
          // The longest 32-bit value takes 11 characters; with the leading space and the
          // terminator that is 13, within the 16 available.
          std::snprintf(text, sizeof text, " %d", story_.VariableValue(w));
          hotword->controlId = page_.CreateTextButton(text);
          break;
        }
        case PictureStates:
          // Picture 0 is valid; only a negative result means there is no picture to show.
          if (const int picture = story_.StatePicture(w); picture >= 0) {
            hotword->controlId = page_.CreatePictureButton(static_cast<int16_t>(picture));
          }
          break;
        default:
          break;
      }
    }
  }
  SkipSpace();
  hotword->target = static_cast<int16_t>(ParseNumber());
}

// Reads a caption, one to three "(share)target" parts and a last target for rolls above every
// share. Shares 30 and 20 are stored as value 30 and threshold2 50, so in the 'd' case rolls 1 to
// 30 take target, 31 to 50 target2 and the rest elseTarget.
void PageScript::ParseTestDefinition() {
  ScriptState& s = script_;
  Hotword* hotword = CurrentHotword();
  if (!hotword) return;
  char caption[kCaptionBufferSize];
  ReadDelimited('"', caption, sizeof caption);
  hotword->controlId = page_.CreateTextButton(caption);

  auto skip = [&s](char c) {
    if (s.CommandBuffer[s.CommandCursor] == c) ++s.CommandCursor;
  };
  SkipToChar('(');
  // Narrowed to a signed byte, as the running sums are, so shares must total no more than 127 to
  // keep their value.
  hotword->value = static_cast<int8_t>(static_cast<uint8_t>(ParseNumber()));
  skip(')');
  SkipSpace();
  hotword->target = static_cast<int16_t>(ParseNumber());
  SkipSpace();

  // Later parts hold running sums of the shares written in the markup.
  auto readPart = [&](int8_t previous, int8_t* threshold, int16_t* target) {
    // A missing part gets threshold 0, which no roll can meet since rolls start at 1; its target
    // is therefore left unset. The cursor does not move, so the number there is still read as
    // elseTarget.
    if (s.CommandBuffer[s.CommandCursor] != '(') {
      *threshold = 0;
      return;
    }
    ++s.CommandCursor;
    const int32_t share = ParseNumber();
    *threshold = static_cast<int8_t>(static_cast<uint8_t>(share + previous));
    skip(')');
    SkipSpace();
    *target = static_cast<int16_t>(ParseNumber());
    SkipSpace();
  };
  readPart(static_cast<int8_t>(hotword->value), &hotword->threshold2, &hotword->target2);
  readPart(hotword->threshold2, &hotword->threshold3, &hotword->target3);
  hotword->elseTarget = static_cast<int16_t>(ParseNumber());
}

// Reads up to three accepted answers with their targets, then the target for anything else. The
// first answer's '(' must already be passed on entry.
void PageScript::ParseAnswerDefinition() {
  ScriptState& s = script_;
  Hotword* hotword = CurrentHotword();
  if (!hotword) return;
  auto skip = [&s](char c) {
    if (s.CommandBuffer[s.CommandCursor] == c) ++s.CommandCursor;
  };
  char answer[kAnswerBufferSize];
  // Read one answer into its field; returns the length kept there.
  auto readAnswer = [&](char* field) {
    // An answer is cut twice: to 63 characters here and to 19 in the field. The cursor still
    // passes all of it.
    ReadDelimited(')', answer, sizeof answer);
    CopyBounded(field, kAnswerFieldSize, answer);
    return static_cast<int>(strnlen(field, kAnswerFieldSize));
  };

  int longest = readAnswer(hotword->answer1);
  // Starting a page resets only the hotword count, so the record may hold an earlier page's
  // answers; unless cleared, they would still be accepted.
  hotword->answer2[0] = '\0';
  hotword->answer3[0] = '\0';
  skip(')');
  SkipSpace();
  hotword->target = static_cast<int16_t>(ParseNumber());
  SkipSpace();
  char* fields[] = {hotword->answer2, hotword->answer3};
  int16_t* targets[] = {&hotword->target2, &hotword->target3};
  for (int part = 0; part < 2; ++part) {
    if (s.CommandBuffer[s.CommandCursor] != '(') break;
    ++s.CommandCursor;
    const int length = readAnswer(fields[part]);
    if (length > longest) longest = length;
    skip(')');
    SkipSpace();
    *targets[part] = static_cast<int16_t>(ParseNumber());
    SkipSpace();
  }
  hotword->elseTarget = static_cast<int16_t>(ParseNumber());
  // Created last because the box is sized by the longest stored answer, known only after every
  // part is read.
  hotword->controlId = page_.CreateEditBox(static_cast<int16_t>(longest));
}

const Hotword* PageScript::FindHotword(int16_t controlId) const {
  if (controlId == 0) return nullptr;  // 0 marks a hotword without a control
  for (int i = 0; i < script_.hotwordCount && i < kMaxHotwords; ++i) {
    if (script_.HotwordTable[i].controlId == controlId) return &script_.HotwordTable[i];
  }
  return nullptr;
}

// Carries out the hotword's effect, picks a target and asks the host to move there. Variable
// changes come before the paragraph check, so they remain even if the target is rejected.
void PageScript::ActivateHotword(int16_t controlId, const char* typedText) {
  const Hotword* found = FindHotword(controlId);
  if (!found) return;
  // The navigation below rebuilds the page and its table: work on a copy.
  const Hotword h = *found;
  int16_t chosen = h.target;
  PageMove move = PageMove::Follow;
  switch (h.kind) {
    case 'g':
      move = PageMove::Side;
      break;
    case 'm':
      move = PageMove::Story;
      break;
    case 'N':
    case 'Q':
      // A failed variable check skips only the flag change; the move to the target still follows.
      if (story_.CheckVariable(h.variable)) story_.SetFlag(h.variable, h.kind == 'N' ? 1 : 0);
      break;
    case 'R':
      if (story_.CheckVariable(h.variable)) story_.SetVariableValue(h.variable, h.value);
      break;
    case 'L': {
      // NextRandom is never negative, so the roll is 1 to 20. A value of 12 succeeds on 1 to 12.
      const int roll = NextRandom() % kLuckSides + 1;
      chosen = roll <= h.value ? h.target : h.elseTarget;
      break;
    }
    case 'd': {
      const int roll = NextRandom() % kPercent + 1;
      // The tests must run in this order, because each threshold includes the shares before it.
      chosen = roll <= h.value        ? h.target
               : roll <= h.threshold2 ? h.target2
               : roll <= h.threshold3 ? h.target3
                                      : h.elseTarget;
      break;
    }
    case 'S': {
      const char* typed = typedText ? typedText : "";
      // Spaces are ignored in the comparison, so this catches empty and all-space input. It must
      // come first: an unused answer is an empty string and would otherwise match blank input.
      if (CompareAnswer(typed, " ") == 0) {
        chosen = h.elseTarget;
      } else if (CompareAnswer(h.answer1, typed) == 0) {
        chosen = h.target;
      } else if (CompareAnswer(h.answer2, typed) == 0) {
        chosen = h.target2;
      } else if (CompareAnswer(h.answer3, typed) == 0) {
        chosen = h.target3;
      } else {
        chosen = h.elseTarget;
      }
      break;
    }
    case 'u':
      // The restored point replaces the hotword's own target and, like it, is raised by one below.
      chosen = story_.RestoreRestartPoint(h.variable, host_.CurrentParagraph());
      move = PageMove::Story;
      break;
    default:  // M
      break;
  }
  // Targets count from 0 and paragraphs from 1: target 0 leads to paragraph 1, while -1 gives 0
  // and is reported instead of followed.
  const int paragraph = chosen + 1;
  if (paragraph < 1 || paragraph > static_cast<int>(book_.paragraphs.size())) {
    char message[kMessageBufferSize];
    std::snprintf(message, sizeof message, "Paragraph %d does not exist", paragraph);
    ErrorBox(message);
    return;
  }
  host_.GoToParagraph(static_cast<int16_t>(paragraph), move);
}

// Setting the flag keeps a chosen seed from being replaced by the clock on the next roll.
void PageScript::SeedRandom(uint32_t seed) {
  script_.randomState = seed;
  script_.randomSeeded = true;
}

void PageScript::EnsureRandomSeeded() {
  if (!script_.randomSeeded) SeedRandom(host_.TickCount() / kTicksPerSeed);
}

// Seeds on first use, advances the state and returns its bits 16 to 30, a number from 0 to 32767.
int32_t PageScript::NextRandom() {
  EnsureRandomSeeded();
  script_.randomState = script_.randomState * kRandomMultiplier + kRandomIncrement;
  return static_cast<int32_t>((script_.randomState >> 16) & 0x7fff);
}

// Returns 0 when the texts match apart from spaces and the case of a to z: "Red Key" equals
// "redkey ". A null text never matches, not even another null.
int PageScript::CompareAnswer(const char* a, const char* b) {
  if (b == nullptr || a == nullptr) return 1;
  auto upper = [](unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
  };
  for (;;) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    const auto ca = static_cast<unsigned char>(*a);
    const auto cb = static_cast<unsigned char>(*b);
    // Gives 0 only if both texts end together; a mere prefix does not match. The differences
    // returned use unfolded characters, so use them only as equal or not, not for sorting.
    if (ca == '\0' || cb == '\0') return ca - cb;
    if (upper(ca) != upper(cb)) return ca - cb;
    ++a;
    ++b;
  }
}

}  // namespace qm
