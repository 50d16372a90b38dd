// script: the PageScript owns the page script's state (scanner, conditions, hotwords, rolls).
// It may call the Story, the PageDisplay and its ScriptHost (the shell) only.
#pragma once

#include <array>
#include <cstdint>

#include "book/story.h"
#include "display/page_display.h"

namespace qm {

namespace internal {
struct Access;
}

inline constexpr int kWordBufferSize = 300;     // 299 characters and the terminator
inline constexpr int kCommandBufferSize = 400;  // 399 characters and the terminator
inline constexpr int kLongTextFlush = 150;
inline constexpr int kMaxHotwords = 100;
inline constexpr int kCaptionBufferSize = 100;  // 99 characters and the terminator
inline constexpr int kAnswerBufferSize = 64;    // 63 characters and the terminator
inline constexpr int kAnswerFieldSize = 20;     // 19 characters and the terminator
inline constexpr int kConditionStackSize = 10;

// How a move to a paragraph treats the story.
enum class PageMove : int {
  Follow = 0,  // a story move on a story page, a side page otherwise
  Story = 1,   // a story move: the paragraph is the one to return to
  Side = 2,    // a side page: the story paragraph is kept
};

// What the page script asks of the reader around it: moves, sounds, messages, the clock.
class ScriptHost {
 public:
  virtual void GoToParagraph(int16_t paragraph, PageMove move) = 0;
  virtual void SetNextParagraph(int16_t reference) = 0;
  virtual void SetPrevParagraph(int16_t reference) = 0;
  virtual int16_t CurrentParagraph() const = 0;
  virtual void PlaySoundNumber(int16_t n) = 0;
  virtual void StopSound() = 0;
  virtual void ErrorBox(const char* text) = 0;
  virtual uint32_t TickCount() = 0;

 protected:
  ~ScriptHost() = default;
};

// A set of 8-bit characters, indexed by the character as an unsigned byte.
using CharacterSet = std::array<bool, 256>;

enum ScanStateValue : int32_t {
  InWord = 0,
  InCommand = 1,
  SkipBlock = 2,
  BetweenWords = 3,
  AwaitBlock = 4,
};

struct Hotword {
  char kind = 0;
  int16_t variable = 0;
  int32_t value = 0;
  int8_t threshold2 = 0;
  int8_t threshold3 = 0;
  char answer1[kAnswerFieldSize] = {};
  char answer2[kAnswerFieldSize] = {};
  char answer3[kAnswerFieldSize] = {};
  int16_t controlId = 0;
  int16_t target = 0;
  int16_t elseTarget = 0;
  int16_t target2 = 0;
  int16_t target3 = 0;
};

enum OperandKind : int32_t { TruthValue = 0, VariableRef = 2, NumberLiteral = 3 };

struct OperandEntry {
  int16_t value = 0;
  int32_t kind = TruthValue;
};

struct OperatorEntry {
  char op = 0;
  int16_t depth = 0;
};

struct ScriptState {
  const char* scanText = nullptr;  // the text RunPageScript is reading
  int32_t scanLength = 0;
  int16_t ScanPosition = 0;
  int32_t ScanState = BetweenWords;
  char WordBuffer[kWordBufferSize] = {};
  int16_t WordLength = 0;
  char CommandBuffer[kCommandBufferSize] = {};
  int16_t CommandCursor = 0;
  bool TitleMode = false;
  bool CommandResult = false;
  bool ConditionalCommand = false;
  int16_t SkipCount = 0;
  bool LastConditionResult = true;
  bool wordOverflowReported = false;     // the full WordBuffer has been reported
  bool commandOverflowReported = false;  // the full CommandBuffer has been reported

  Hotword HotwordTable[kMaxHotwords] = {};
  int16_t hotwordCount = 0;

  OperandEntry OperandStack[kConditionStackSize] = {};
  int16_t operandCount = 0;
  OperatorEntry OperatorStack[kConditionStackSize] = {};
  int16_t operatorCount = 0;
  int16_t depth = 0;
  bool valuePending = false;

  uint32_t randomState = 0;
  bool randomSeeded = false;
};

class PageScript {
 public:
  PageScript(Story& story, PageDisplay& page, ScriptHost& host)
      : book_(story.book()), story_(story), page_(page), host_(host) {}
  PageScript(const PageScript&) = delete;
  PageScript& operator=(const PageScript&) = delete;

  // Runs a page's markup: the display list and the page controls are filled, the story
  // variables changed as it says.
  void RunPageScript(const char* text);
  void FlushWord();
  void FlushLongWord();
  void EmitTitle();
  bool ExecuteCommand();
  int32_t ParseNumber();
  void SkipToChar(char c);
  bool EvaluateCondition();
  // The general evaluation, which takes every condition text; EvaluateCondition tries a quick
  // reading of the usual form first.
  bool EvaluateConditionInFull();
  void PushOperand(int16_t value, int32_t kind);
  void PushOperator(char op, int16_t depth);
  int16_t PopOperand();
  int32_t PopOperandValue();
  void PopOperator();
  void SkipOperand();
  void ParseButtonDefinition(bool quoted);
  void ParseTestDefinition();
  void ParseAnswerDefinition();

  // --- Hotwords ---
  void ClearHotwords() { script_.hotwordCount = 0; }
  // The first hotword of the page whose control has this id, or nullptr.
  const Hotword* FindHotword(int16_t controlId) const;
  void ActivateHotword(int16_t controlId, const char* typedText);
  static int CompareAnswer(const char* a, const char* b);

  // --- The random generator ---
  int32_t NextRandom();
  void SeedRandom(uint32_t seed);  // fixes the generator's seed (tests and tools)
  void EnsureRandomSeeded();       // seeds from the tick count unless seeded already
  uint32_t randomState() const { return script_.randomState; }

 private:
  friend struct internal::Access;
  int32_t ScanCharacter(char c, int32_t state, int32_t& pos);
  int32_t EndCommand();
  int32_t OpenBlock(int32_t state, int32_t& pos);
  static int32_t FindSpecial(const char* text, int32_t from, int32_t length);
  int32_t WordRunEnd(int32_t pos, int32_t spaceLimit) const;
  int32_t AppendWordRun(int32_t pos);
  int32_t AppendCommandRun(int32_t pos);
  void AppendRun(int32_t pos, int32_t end, char* buffer, int16_t* length);
  int32_t SkipToBlockEnd(int32_t pos);
  void AppendToWordBuffer(char c);
  void AppendToCommandBuffer(char c);
  void AppendTextToWordBuffer(const char* text);  // title-mode appends of a, l and u
  void SkipSpace();
  int32_t ParseNumberAfterLetter();
  Hotword* CurrentHotword();  // the record at the count, or nullptr when the table is full
  void ExecuteMarker(char letter);
  void ExecuteAssignment(char letter);
  void ExecuteShowVariable();
  bool ExecuteRestartButton();
  void DefineButtonHotword();
  int ReadDelimited(char close, char* out, int capacity);
  bool CompareAndPush(char op);
  bool EvaluateQuickCondition(bool* result);
  void ErrorBox(const char* text) { host_.ErrorBox(text); }

  const Book& book_;
  Story& story_;
  PageDisplay& page_;
  ScriptHost& host_;
  ScriptState script_;
};

}  // namespace qm
