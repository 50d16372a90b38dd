// The command letters of the page markup.
#include <cstdio>
#include <cstring>

#include "script/page_script.h"

namespace qm {

namespace {
constexpr const char* kHotwordOverflow = "Hotwords structure array overflow";
constexpr const char* kImagesInTitle = "Images not allowed in title";
// Room for a space, a sign, ten digits and the terminator: " -2147483648" takes 13 bytes.
constexpr int kCounterTextSize = 16;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// The cursor lives in a local while a number or a search runs: a store to it in the state
// would have to be made before every read of the buffer.
int32_t PageScript::ParseNumber() {
  ScriptState& s = script_;
  const char* const buffer = s.CommandBuffer;
  int32_t cursor = s.CommandCursor;
  // Unsigned arithmetic wraps instead of overflowing; callers keep the low 16 bits.
  uint32_t value = 0;
  // A sign counts wherever it stands among the digits: "-12" and "12-" both give -12, and '+' is
  // passed over. Text without a digit gives 0.
  bool negative = false;
  for (;; ++cursor) {
    const char c = buffer[cursor];
    if (IsDigit(c)) {
      value = value * 10u + static_cast<uint32_t>(c - '0');
    } else if (c == '-') {
      negative = true;
    } else if (c != '+') {
      break;
    }
  }
  s.CommandCursor = static_cast<int16_t>(cursor);
  return static_cast<int32_t>(negative ? 0u - value : value);
}

// Leaves the cursor just past the first c, or on the terminator when there is none, so a number
// parsed next is then 0.
void PageScript::SkipToChar(char c) {
  ScriptState& s = script_;
  const char* const buffer = s.CommandBuffer;
  int32_t cursor = s.CommandCursor;
  while (buffer[cursor] != '\0') {
    if (buffer[cursor++] == c) break;
  }
  s.CommandCursor = static_cast<int16_t>(cursor);
}

// Takes one space at most; a second one stays, and ParseNumber would stop on it and give 0.
void PageScript::SkipSpace() {
  if (script_.CommandBuffer[script_.CommandCursor] == ' ') ++script_.CommandCursor;
}

int32_t PageScript::ParseNumberAfterLetter() {
  SkipSpace();
  return ParseNumber();
}

// The slot being filled is the one just past the counted entries. It joins the table when
// hotwordCount goes up, so callers fill it first and count it last. A full table gives nullptr.
Hotword* PageScript::CurrentHotword() {
  const int16_t count = script_.hotwordCount;
  return count >= 0 && count < kMaxHotwords ? &script_.HotwordTable[count] : nullptr;
}

// Runs the command whose letter opens CommandBuffer. The result is false when an O, o or E branch
// is not taken or a u button is not available, and true for the other letters.
bool PageScript::ExecuteCommand() {
  ScriptState& s = script_;
  const char letter = s.CommandBuffer[0];
  // The free slot may hold values from an earlier use, and not every definition below sets these
  // two fields itself.
  if (Hotword* hotword = CurrentHotword()) {
    hotword->controlId = 0;
    hotword->target = 0;
  }
  s.ConditionalCommand = false;
  // The arguments start after the letter; the parsing helpers below go on from this cursor.
  s.CommandCursor = 1;

  switch (letter) {
    case 'A':
      host_.PlaySoundNumber(static_cast<int16_t>(ParseNumberAfterLetter()));
      break;
    case 'B':
      page_.BeginBold();
      break;
    case 'C':
      host_.StopSound();
      break;
    case 'D':
      page_.EndBold();
      break;
    case 'E':
      s.ConditionalCommand = true;
      // The else branch leaves LastConditionResult as it is and just returns its opposite.
      return !s.LastConditionResult;
    case 'H':
      s.TitleMode = true;
      break;
    case 'J':
      s.TitleMode = false;
      EmitTitle();
      break;
    case 'L':
    case 'd':
      if (Hotword* hotword = CurrentHotword()) {
        hotword->kind = letter;
        SkipToChar('"');
        ParseTestDefinition();
        ++s.hotwordCount;
      }
      break;
    case 'M':
    case 'g':
    case 'm':
      // No count here, unlike L and S: DefineButtonHotword counts the entry itself.
      if (Hotword* hotword = CurrentHotword()) {
        hotword->kind = letter;
        SkipSpace();
        DefineButtonHotword();
      }
      break;
    case 'N':
    case 'Q':
      ExecuteMarker(letter);
      break;
    case 'O':
      s.ConditionalCommand = true;
      s.LastConditionResult = EvaluateCondition();
      return s.LastConditionResult;
    case 'o':
      s.ConditionalCommand = true;
      // Once a branch of the chain was taken, the result stays true and this condition is not
      // evaluated. After O false and o true, a further o returns false, and so does E.
      if (s.LastConditionResult) return false;
      s.LastConditionResult = EvaluateCondition();
      return s.LastConditionResult;
    case 'P':
      page_.AddParagraphBreak();
      break;
    case 'R':
    case 'r':
      ExecuteAssignment(letter);
      break;
    case 'S':
      if (Hotword* hotword = CurrentHotword()) {
        hotword->kind = 'S';
        SkipToChar('(');
        ParseAnswerDefinition();
        ++s.hotwordCount;
      }
      break;
    case 'T':
      page_.AddTab();
      break;
    case 'U':
      page_.AddLineBreak();
      break;
    case 'V':
    case 'v': {
      const auto picture = static_cast<int16_t>(ParseNumberAfterLetter());
      if (page_.CheckPicture(picture)) page_.AddPicture(picture, letter == 'v' ? 1 : 0);
      break;
    }
    case 'W':
      page_.SetAlignment(static_cast<int16_t>(ParseNumberAfterLetter()));
      break;
    case 'a':
      // While a title is being collected, text goes to the word buffer instead of the page.
      if (s.TitleMode) {
        AppendToWordBuffer(' ');
      } else {
        page_.AddText(" ");
      }
      break;
    case 'l':
      ExecuteShowVariable();
      break;
    case 'n':
      host_.SetNextParagraph(static_cast<int16_t>(ParseNumberAfterLetter()));
      break;
    case 'p':
      host_.SetPrevParagraph(static_cast<int16_t>(ParseNumberAfterLetter()));
      break;
    case 's': {
      SkipToChar('*');
      const int32_t k = ParseNumber();
      story_.SaveRestartPoint(k, host_.CurrentParagraph());
      break;
    }
    case 'u':
      if (!ExecuteRestartButton()) return false;
      break;
    default:  // letters without an effect (F, G, I, K, ...)
      break;
  }

  // The message appears as soon as the last slot is filled, with that entry stored, and again for
  // later commands that get here while the count stays at the limit.
  if (s.hotwordCount >= kMaxHotwords) ErrorBox(kHotwordOverflow);
  return true;
}

// The button and target of a hotword whose kind is set: a quoted caption, $picture or
// %variable, then the target.
void PageScript::DefineButtonHotword() {
  ScriptState& s = script_;
  if (s.CommandBuffer[s.CommandCursor] == '"') {
    ++s.CommandCursor;
    ParseButtonDefinition(true);
  } else {
    ParseButtonDefinition(false);
  }
  // Counted without a check, so a caller must have got a slot from CurrentHotword before.
  ++s.hotwordCount;
}

void PageScript::ExecuteMarker(char letter) {
  ScriptState& s = script_;
  SkipToChar('%');
  const int32_t v = ParseNumber();
  if (!story_.CheckVariable(v)) return;
  SkipSpace();
  // With nothing after the number the flag changes at once: "N%5" sets flag 5 to 1 and "Q%5"
  // clears it. Any further text defines a button, and the flag is left alone here.
  if (s.CommandBuffer[s.CommandCursor] == '\0') {
    story_.SetFlag(v, letter == 'N' ? 1 : 0);
    return;
  }
  Hotword* hotword = CurrentHotword();
  if (!hotword) return;
  hotword->kind = letter;
  hotword->variable = static_cast<int16_t>(v);
  DefineButtonHotword();
}

void PageScript::ExecuteAssignment(char letter) {
  ScriptState& s = script_;
  SkipToChar('%');
  const int32_t v = ParseNumber();
  if (!story_.CheckVariable(v)) return;
  SkipSpace();
  bool minus = false;
  // Looks one character ahead, so "-%3" is a negated variable while the sign of "-3" is left for
  // ParseNumber.
  if (s.CommandBuffer[s.CommandCursor] == '-' && s.CommandBuffer[s.CommandCursor + 1] == '%') {
    ++s.CommandCursor;
    minus = true;
  }

  int32_t x = 0;
  bool random = false;
  const char c = s.CommandBuffer[s.CommandCursor];
  if (c == '%') {
    ++s.CommandCursor;
    const int32_t w = ParseNumber();
    // A variable that fails the check counts as 0, and the command goes on.
    x = story_.CheckVariable(w) ? story_.VariableValue(w) : 0;
  } else if (c == 'z' && letter == 'R') {
    ++s.CommandCursor;
    x = NextRandom();
    const int16_t count = book_.variables[static_cast<size_t>(v)].count;
    // The remainder brings the number down to the variable's states: 17 with a count of 5 becomes
    // 2. A count of 0 must not reach the division.
    if (count > 0) x %= count;
    random = true;
  } else {
    x = static_cast<int16_t>(ParseNumber());  // a written value is a 16-bit number
  }
  if (letter == 'r' && !random) {
    // Subtracting is adding the negated value: with variable 2 at 10 and variable 3 at 4, "r%2
    // -%3" gives 6. The unsigned sums wrap instead of overflowing.
    if (minus) x = static_cast<int32_t>(0u - static_cast<uint32_t>(x));
    x = static_cast<int32_t>(static_cast<uint32_t>(x) +
                             static_cast<uint32_t>(story_.VariableValue(v)));
  }
  // Clamped before the split below, so the immediate store and the button get the same value.
  x = story_.ClampVariableValue(v, x);

  SkipSpace();
  if (s.CommandBuffer[s.CommandCursor] == '\0') {
    story_.SetVariableValue(v, x);
    return;
  }
  Hotword* hotword = CurrentHotword();
  if (!hotword) return;
  // Kind 'R' serves for r too, because the value is already the finished sum. With variable 2 at
  // 4, an "r%2 1" button holds 5 before clamping, worked out now from the current value.
  hotword->kind = 'R';
  hotword->variable = static_cast<int16_t>(v);
  hotword->value = x;
  DefineButtonHotword();
}

void PageScript::ExecuteShowVariable() {
  ScriptState& s = script_;
  SkipToChar('%');
  const int32_t v = ParseNumber();
  if (!story_.CheckVariable(v)) return;
  // Declared outside the switch because text may point into it until the end of the method.
  char counterText[kCounterTextSize];
  const char* text = nullptr;
  switch (book_.variables[static_cast<size_t>(v)].kind) {
    case NamedStates:
      text = story_.StateName(v);
      break;
    case Counter:
      std::snprintf(counterText, sizeof counterText, " %d", story_.VariableValue(v));
      text = counterText;
      break;
    case PictureStates:
      if (s.TitleMode) {
        ErrorBox(kImagesInTitle);
      } else if (const int picture = story_.StatePicture(v); picture >= 0) {
        page_.AddPicture(static_cast<int16_t>(picture), 1);
      }
      return;
    default:
      return;
  }
  if (text == nullptr) return;  // a state beyond the list shows nothing
  if (s.TitleMode) {
    AppendTextToWordBuffer(text);
  } else {
    page_.AddText(text);
  }
}

bool PageScript::ExecuteRestartButton() {
  ScriptState& s = script_;
  SkipToChar('*');
  const int32_t k = ParseNumber();
  // Set before the checks, so a button that is refused also counts as a conditional command.
  s.ConditionalCommand = true;
  if (!story_.CheckRestartPoint(k)) return false;
  if (!story_.RestartPointEnabled(k)) return false;
  // With a full table no button is defined, but the name is still appended below.
  if (Hotword* hotword = CurrentHotword()) {
    hotword->kind = 'u';
    hotword->variable = static_cast<int16_t>(k);
    // Moves past the opening quote, which is where ParseButtonDefinition(true) starts in
    // DefineButtonHotword too.
    SkipToChar('"');
    ParseButtonDefinition(true);
    ++s.hotwordCount;
  }
  // k passed CheckRestartPoint above, which this index relies on. A restart point without a name
  // adds just the space.
  const char* name = book_.restartPoints[static_cast<size_t>(k)].name;
  AppendTextToWordBuffer(name ? name : "");
  AppendToWordBuffer(' ');
  return true;
}

}  // namespace qm
