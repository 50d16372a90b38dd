// Story state variables and restart points.
#include <cstdio>
#include <cstring>

#include "book/story.h"

namespace qm {

namespace {
// Holds the story's live variable bytes and restart points in bookState_, while the book's
// definitions decide how those bytes are read. The constructor seeds the tables from the book.
// SaveRestartPoint freezes the variables into a snapshot, and RestoreRestartPoint brings them back
// and hands the caller a paragraph. Capture and Restore copy the three tables together. Definition
// does not check its index, so callers must pass ValidVariable first.
const VariableDefinition& Definition(const Book& book, int v) {
  return book.variables[static_cast<size_t>(v)];
}
}  // namespace

Story::Story(const Book& book, Platform& platform) : book_(book), platform_(platform) {
  // Entries beyond the fixed tables are ignored; slots the book does not fill keep their zeros.
  const size_t variableCount =
      book_.variables.size() < kMaxVariables ? book_.variables.size() : kMaxVariables;
  for (size_t i = 0; i < variableCount; ++i) {
    bookState_.variables[i].flag = book_.variables[i].flag;
    bookState_.variables[i].state = book_.variables[i].state;
  }
  const size_t restartCount = book_.restartPoints.size() < kMaxRestartPoints
                                  ? book_.restartPoints.size()
                                  : kMaxRestartPoints;
  for (size_t k = 0; k < restartCount; ++k) {
    bookState_.restartPoints[k].enabled = book_.restartPoints[k].enabled;
    bookState_.restartPoints[k].paragraph = book_.restartPoints[k].paragraph;
  }
}

void Story::ErrorBox(const char* text) { platform_.ShowMessage(text, nullptr); }

bool Story::ValidVariable(int v) const {
  // Both upper limits are needed: the book's size guards its definitions, kMaxVariables guards the
  // fixed array.
  return v >= 0 && v < static_cast<int>(book_.variables.size()) && v < kMaxVariables;
}

bool Story::ValidRestartPoint(int k) const {
  return k >= 0 && k < static_cast<int>(book_.restartPoints.size()) && k < kMaxRestartPoints;
}

bool Story::CheckVariable(int v) {
  if (ValidVariable(v)) return true;
  char message[kMessageBufferSize];
  std::snprintf(message, sizeof message, "Variable %d does not exist", v);
  ErrorBox(message);
  return false;
}

bool Story::CheckRestartPoint(int k) {
  if (ValidRestartPoint(k)) return true;
  char message[kMessageBufferSize];
  std::snprintf(message, sizeof message, "Restart point %d does not exist", k);
  ErrorBox(message);
  return false;
}

int32_t Story::VariableValue(int v) const {
  if (!ValidVariable(v)) return 0;
  const VariableBytes& bytes = bookState_.variables[v];
  if (Definition(book_, v).kind == Counter) {
    // The flag is the low byte and the state the high one, so flag 0x2C with state 0x01 gives 300.
    // The int16 cast restores the sign: two 0xFF bytes give -1.
    return static_cast<int16_t>(static_cast<uint16_t>(bytes.flag | (bytes.state << 8)));
  }
  return bytes.state;
}

void Story::SetVariableValue(int v, int32_t value) {
  if (!ValidVariable(v)) return;
  VariableBytes& bytes = bookState_.variables[v];
  // Values are cut to size, not clamped: for a kind other than Counter, 300 is stored as 44 and
  // the flag is left alone. ClampVariableValue is the separate step that limits a value.
  const auto low16 = static_cast<uint16_t>(value);
  if (Definition(book_, v).kind == Counter) {
    bytes.flag = static_cast<uint8_t>(low16 & 0xff);
    bytes.state = static_cast<uint8_t>(low16 >> 8);
  } else {
    bytes.state = static_cast<uint8_t>(low16 & 0xff);
  }
}

int32_t Story::ClampVariableValue(int v, int32_t value) const {
  if (!ValidVariable(v)) return value;
  const VariableDefinition& def = Definition(book_, v);
  // With count 5 and minimum 0, 9 becomes 4 and -2 becomes 0. The minimum is applied last, so it
  // wins if the two limits cross.
  if (value > def.count - 1) value = def.count - 1;
  if (value < def.minimum) value = def.minimum;
  return value;
}

const char* Story::StateName(int v) const {
  if (!ValidVariable(v)) return nullptr;
  const VariableDefinition& def = Definition(book_, v);
  const int state = bookState_.variables[v].state;
  // The state comes from an unsigned byte, so only its upper end needs a test.
  if (def.kind != NamedStates || def.stateNames == nullptr || state >= def.count) return nullptr;
  return def.stateNames[state];
}

int Story::StatePicture(int v) const {
  if (!ValidVariable(v)) return -1;
  const VariableDefinition& def = Definition(book_, v);
  const int state = bookState_.variables[v].state;
  if (def.kind != PictureStates || def.statePictures == nullptr || state >= def.count) return -1;
  const int picture = def.statePictures[state];
  // The book's list may itself hold a number with no picture, so the result is checked too.
  return ValidPicture(book_, picture) ? picture : -1;
}

void Story::ClearVariables() {
  // Zeros, not the book's starting values that the constructor sets.
  for (VariableBytes& bytes : bookState_.variables) bytes = VariableBytes{};
}

void Story::DisableRestartPoints() {
  for (RestartPoint& point : bookState_.restartPoints) point.enabled = 0;
}

void Story::ResetStory() {
  ClearVariables();
  DisableRestartPoints();
}

void Story::SaveRestartPoint(int k, int16_t paragraph) {
  if (!CheckRestartPoint(k)) return;
  bookState_.restartPoints[k].enabled = 1;
  // Stored one lower: saving at paragraph 120 keeps 119, which RestoreRestartPoint returns as it
  // stands. Its answer for an unknown point is lowered in the same way.
  bookState_.restartPoints[k].paragraph = static_cast<int16_t>(paragraph - 1);
  // Two bytes a variable, flag then state, so variable 3 lies at bytes 6 and 7.
  // RestoreRestartPoint relies on this order.
  for (int i = 0; i < kMaxVariables; ++i) {
    bookState_.snapshots[k][2 * i] = bookState_.variables[i].flag;
    bookState_.snapshots[k][2 * i + 1] = bookState_.variables[i].state;
  }
}

int16_t Story::RestoreRestartPoint(int k, int16_t currentParagraph) {
  if (!CheckRestartPoint(k)) return static_cast<int16_t>(currentParagraph - 1);
  for (int i = 0; i < kMaxVariables; ++i) {
    bookState_.variables[i].flag = bookState_.snapshots[k][2 * i];
    bookState_.variables[i].state = bookState_.snapshots[k][2 * i + 1];
  }
  return bookState_.restartPoints[k].paragraph;
}

uint8_t Story::Flag(int v) const { return ValidVariable(v) ? bookState_.variables[v].flag : 0; }

void Story::SetFlag(int v, uint8_t flag) {
  // In a Counter the flag is the low byte of the number, so setting it changes the value.
  if (ValidVariable(v)) bookState_.variables[v].flag = flag;
}

bool Story::RestartPointEnabled(int k) const {
  return ValidRestartPoint(k) && bookState_.restartPoints[k].enabled != 0;
}

void Story::Capture(StoryTables* tables) const {
  // The raw copies rely on StoryTables declaring these arrays with the same types and sizes as
  // BookState. The progress record is not part of them.
  std::memcpy(tables->variables, bookState_.variables, sizeof tables->variables);
  std::memcpy(tables->restartPoints, bookState_.restartPoints, sizeof tables->restartPoints);
  std::memcpy(tables->snapshots, bookState_.snapshots, sizeof tables->snapshots);
}

void Story::Restore(const StoryTables& tables) {
  std::memcpy(bookState_.variables, tables.variables, sizeof tables.variables);
  std::memcpy(bookState_.restartPoints, tables.restartPoints, sizeof tables.restartPoints);
  std::memcpy(bookState_.snapshots, tables.snapshots, sizeof tables.snapshots);
}

}  // namespace qm
