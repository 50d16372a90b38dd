// Condition expressions: a quick reading of the usual form, and one left-to-right pass with an
// operand and an operator stack for any text.
#include <cstdint>

#include "script/page_script.h"

namespace qm {

namespace {
// Evaluates the condition in script.CommandBuffer in one pass, keeping its stacks, depth and
// cursor in script. Percent signs and digits build operands, and operators wait on their stack
// with the parenthesis depth at which they were read. A closing parenthesis first settles the
// comparison or flag test inside it, then applies the !, & and | waiting just outside. & and |
// have equal rank and work from left to right, skipping a right operand that cannot change the
// result.
constexpr const char* kOperandsOverflow = "Operands stack overflow";
constexpr const char* kOperatorsOverflow = "Operators stack overflow";
constexpr const char* kOperandsEmpty = "Can't remove an operand from an empty stack!";
constexpr const char* kOperatorsEmpty = "Can't remove an operator from an empty stack!";

bool IsComparison(char op) { return op == '=' || op == 'x' || op == 'y'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One parenthesised test of a condition in its usual form. Every field is set when it is
// read; none is initialised before.
struct QuickTerm {
  bool negated;
  char op;  // '=', 'x', 'y', or 'X' for a flag test
  bool rightVariable;
  int16_t left;   // the variable tested
  int16_t right;  // the number or variable compared with
};

// The readers below stop at the buffer's terminator, which matches none of their tests.
// One space is taken where the usual form has one; a second goes the general way.
const char* PastSpace(const char* p) { return p + (*p == ' ' ? 1 : 0); }

// At least one digit; wraps at 16 bits as the general way does. Returns the position after
// it, or nullptr.
const char* ReadNumber(const char* p, int16_t* value) {
  if (!IsDigit(*p)) return nullptr;
  uint16_t v = 0;
  do {
    v = static_cast<uint16_t>(v * 10 + (*p++ - '0'));
  } while (IsDigit(*p));
  *value = static_cast<int16_t>(v);
  return p;
}

const char* ReadVariable(const char* p, int16_t* value) {
  return *p == '%' ? ReadNumber(p + 1, value) : nullptr;
}

// "(%v = n)", "(%v x %w)", "(X %v)" and the like, perhaps with a '!' before, a space only
// after the X and on each side of the operator (anything else goes the general way). Returns the
// position after the ')', or nullptr.
const char* ReadTerm(const char* p, QuickTerm* term) {
  term->negated = *p == '!';
  if (term->negated) ++p;
  if (*p != '(') return nullptr;
  ++p;
  if (*p == 'X') {
    term->op = 'X';
    term->rightVariable = false;
    term->right = 0;
    p = ReadVariable(PastSpace(p + 1), &term->left);
  } else {
    p = ReadVariable(p, &term->left);
    if (p == nullptr) return nullptr;
    p = PastSpace(p);
    term->op = *p;
    if (!IsComparison(term->op)) return nullptr;
    p = PastSpace(p + 1);
    term->rightVariable = *p == '%';
    if (term->rightVariable) ++p;
    p = ReadNumber(p, &term->right);
  }
  return p != nullptr && *p == ')' ? p + 1 : nullptr;
}

// The value one term leaves on the operand stack, as the general way's reads give it: a flag
// test leaves the flag's byte, a comparison 1 or 0. False, with nothing read, when a variable
// the term reads does not exist: the message for it is the general way's to show.
bool TermValue(const Story& story, const QuickTerm& term, int16_t* value) {
  if (!story.ValidVariable(term.left)) return false;
  if (term.op == 'X') {
    *value = static_cast<int8_t>(story.Flag(term.left));
    return true;
  }
  int32_t right = term.right;
  if (term.rightVariable) {
    if (!story.ValidVariable(term.right)) return false;
    right = story.VariableValue(term.right);
  }
  const int32_t left = story.VariableValue(term.left);
  *value = (term.op == '=' ? left == right : term.op == 'x' ? left > right : left < right) ? 1 : 0;
  return true;
}
}  // namespace

// Nearly every condition is a chain of simple terms joined by '&' and '|', every variable in
// it existing: those are folded left to right as they are read, a decided result passing the
// next term over unread as the general way does. Until the text is known to have that form
// nothing with an effect is done (reading a variable that exists has none), so any other text
// returns false, having changed nothing, for the general way.
bool PageScript::EvaluateQuickCondition(bool* result) {
  ScriptState& s = script_;
  const char* p = PastSpace(s.CommandBuffer + 1);
  // The value on the stack: the first term's own, then 1 or 0 from each term combined.
  int16_t value = 0;
  for (char join = 0;;) {
    QuickTerm term;
    p = ReadTerm(p, &term);
    if (p == nullptr) return false;
    if (join == 0 || (join == '&') == (value != 0)) {
      int16_t termValue = 0;
      if (!TermValue(story_, term, &termValue)) return false;
      if (term.negated) termValue = termValue == 0 ? 1 : 0;
      value = join == 0 ? termValue : termValue != 0 ? 1 : 0;
    }
    p = PastSpace(p);
    join = *p;
    if (join == '\0') break;
    if (join != '&' && join != '|') return false;
    p = PastSpace(p + 1);
  }
  // The stacks as the general way leaves them: a later malformed condition may read the
  // bottom entry even when the stack is empty.
  s.OperandStack[0] = OperandEntry{value, TruthValue};
  s.operandCount = 1;
  s.operatorCount = 0;
  s.CommandCursor = static_cast<int16_t>(p - s.CommandBuffer);
  s.depth = 0;
  s.valuePending = false;
  *result = static_cast<uint8_t>(value) != 0;
  return true;
}

// A full stack drops the push (it has no room), with the message; the push that fills the
// last entry stores it and shows the message too.
void PageScript::PushOperand(int16_t value, int32_t kind) {
  ScriptState& s = script_;
  if (s.operandCount >= kConditionStackSize) {
    ErrorBox(kOperandsOverflow);
    return;
  }
  s.OperandStack[s.operandCount++] = OperandEntry{value, kind};
  if (s.operandCount == kConditionStackSize) ErrorBox(kOperandsOverflow);
}

void PageScript::PushOperator(char op, int16_t depth) {
  ScriptState& s = script_;
  if (s.operatorCount >= kConditionStackSize) {
    ErrorBox(kOperatorsOverflow);
    return;
  }
  s.OperatorStack[s.operatorCount++] = OperatorEntry{op, depth};
  if (s.operatorCount == kConditionStackSize) ErrorBox(kOperatorsOverflow);
}

int16_t PageScript::PopOperand() {
  ScriptState& s = script_;
  if (s.operandCount <= 0) {
    ErrorBox(kOperandsEmpty);
    s.operandCount = 0;
    return s.OperandStack[0].value;
  }
  return s.OperandStack[--s.operandCount].value;
}

int32_t PageScript::PopOperandValue() {
  ScriptState& s = script_;
  const OperandEntry entry =
      s.operandCount > 0 ? s.OperandStack[s.operandCount - 1] : s.OperandStack[0];
  PopOperand();
  if (entry.kind == VariableRef) {
    story_.CheckVariable(entry.value);
    return story_.VariableValue(entry.value);
  }
  return entry.value;
}

void PageScript::PopOperator() {
  ScriptState& s = script_;
  if (s.operatorCount <= 0) {
    ErrorBox(kOperatorsEmpty);
    s.operatorCount = 0;
    return;
  }
  --s.operatorCount;
}

void PageScript::SkipOperand() {
  ScriptState& s = script_;
  int count = s.depth;
  while (s.CommandBuffer[s.CommandCursor] != '\0') {
    const char c = s.CommandBuffer[s.CommandCursor++];
    if (c == '(') {
      ++count;
    } else if (c == ')' && --count == s.depth) {
      return;
    }
  }
}

// Performs the comparison or flag test on top of the operator stack.
bool PageScript::CompareAndPush(char op) {
  PopOperator();
  if (op == 'X') {
    const int16_t v = PopOperand();
    const int8_t flag = story_.CheckVariable(v) ? static_cast<int8_t>(story_.Flag(v)) : int8_t{0};
    PushOperand(flag, TruthValue);
    return true;
  }
  const int32_t right = PopOperandValue();
  const int16_t v = PopOperand();
  story_.CheckVariable(v);
  const int32_t left = story_.VariableValue(v);
  const bool result = op == '=' ? left == right : op == 'x' ? left > right : left < right;
  PushOperand(result ? 1 : 0, TruthValue);
  return true;
}

bool PageScript::EvaluateCondition() {
  bool result = false;
  return EvaluateQuickCondition(&result) ? result : EvaluateConditionInFull();
}

bool PageScript::EvaluateConditionInFull() {
  ScriptState& s = script_;
  s.operandCount = 0;
  s.operatorCount = 0;
  s.valuePending = false;
  // The cursor and the depth stay in locals; only SkipOperand reads them from the state.
  const char* const buffer = s.CommandBuffer;
  int32_t cursor = buffer[1] == ' ' ? 2 : 1;
  int16_t depth = 0;
  bool valuePending = false;

  auto top = [&s]() -> OperandEntry* {
    return s.operandCount > 0 ? &s.OperandStack[s.operandCount - 1] : nullptr;
  };

  for (char c = buffer[cursor]; c != '\0'; c = buffer[cursor]) {
    ++cursor;
    // Spaces and digits are most of an expression: they are taken before the dispatch.
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      valuePending = false;
      if (OperandEntry* t = top()) {
        t->value = static_cast<int16_t>(static_cast<uint16_t>(t->value * 10 + (c - '0')));
      }
      continue;
    }
    switch (c) {
      case '(':
        ++depth;
        break;
      case ')': {
        if (s.operatorCount > 0) {
          const OperatorEntry& op = s.OperatorStack[s.operatorCount - 1];
          if (op.depth == depth && (IsComparison(op.op) || op.op == 'X')) CompareAndPush(op.op);
        }
        --depth;
        // Reduce the operators whose operand is now complete; anything else at this depth
        // (a comparison outside its own parentheses) stops the reduction.
        while (s.operatorCount > 0 && s.OperatorStack[s.operatorCount - 1].depth == depth) {
          const char op = s.OperatorStack[s.operatorCount - 1].op;
          if (op == '!') {
            PopOperator();
            if (OperandEntry* t = top()) t->value = t->value == 0 ? 1 : 0;
          } else if (op == '&' || op == '|') {
            PopOperator();
            const int16_t right = PopOperand();
            const int16_t left = PopOperand();
            const bool result = op == '&' ? (left != 0 && right != 0) : (left != 0 || right != 0);
            PushOperand(result ? 1 : 0, TruthValue);
          } else {
            break;
          }
        }
        break;
      }
      case '!':
      case 'X':
        PushOperator(c, depth);
        break;
      case '=':
      case 'x':
      case 'y':
        PushOperator(c, depth);
        PushOperand(0, NumberLiteral);
        valuePending = true;
        break;
      case '%':
        if (valuePending && top()) {
          top()->kind = VariableRef;
        } else {
          PushOperand(0, VariableRef);
        }
        break;
      case '&':
      case '|': {
        const OperandEntry* t = top();
        const bool leftTrue = t && t->value != 0;
        // A decided result skips the right operand unevaluated.
        if ((c == '&' && !leftTrue) || (c == '|' && leftTrue)) {
          s.CommandCursor = static_cast<int16_t>(cursor);
          s.depth = depth;
          SkipOperand();
          cursor = s.CommandCursor;
        } else {
          PushOperator(c, depth);
        }
        break;
      }
      default:  // any other character changes nothing
        break;
    }
  }
  s.CommandCursor = static_cast<int16_t>(cursor);
  s.depth = depth;
  s.valuePending = valuePending;
  const OperandEntry* t = top();
  return t ? static_cast<uint8_t>(t->value) != 0 : false;
}

}  // namespace qm
