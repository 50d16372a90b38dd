// Story state variables and restart points.
#include <cstdio>
#include <cstring>

#include "shell/reader.h"

namespace qm {

namespace {
// Keeps each story variable as two bytes, flag and state, and lets the book's definition decide
// how they are read: a Counter joins both into one signed 16-bit number, other kinds use the state
// byte alone. The value methods test the index and fall back to a neutral result, while the
// restart point methods report a bad index through ErrorBox. Saving a restart point copies the
// bytes of all variables into its snapshot; restoring copies them back and returns the stored
// paragraph.
const VariableDefinition& Definition(const Book& book, int v) {
  return book.variables[static_cast<size_t>(v)];
}
}  // namespace

// Both limits are needed: the book's list and the fixed array of bytes are indexed with the same
// v, and neither access checks it again.
bool Reader::ValidVariable(int v) const {
  return v >= 0 && v < static_cast<int>(book_.variables.size()) && v < kMaxVariables;
}

bool Reader::ValidRestartPoint(int k) const {
  return k >= 0 && k < static_cast<int>(book_.restartPoints.size()) && k < kMaxRestartPoints;
}

bool Reader::CheckVariable(int v) {
  if (ValidVariable(v)) return true;
  char message[kCaptionBufferSize];
  std::snprintf(message, sizeof message, "Variable %d does not exist", v);
  ErrorBox(message);
  return false;
}

bool Reader::CheckRestartPoint(int k) {
  if (ValidRestartPoint(k)) return true;
  char message[kCaptionBufferSize];
  std::snprintf(message, sizeof message, "Restart point %d does not exist", k);
  ErrorBox(message);
  return false;
}

int32_t Reader::VariableValue(int v) const {
  if (!ValidVariable(v)) return 0;
  const VariableBytes& bytes = bookState.variables[v];
  if (Definition(book_, v).kind == Counter) {
    // The flag is the low byte: flag 0x2C with state 0x01 gives 300, and 0xFF in both gives -1.
    return static_cast<int16_t>(static_cast<uint16_t>(bytes.flag | (bytes.state << 8)));
  }
  return bytes.state;
}

void Reader::SetVariableValue(int v, int32_t value) {
  if (!ValidVariable(v)) return;
  VariableBytes& bytes = bookState.variables[v];
  // Nothing is clamped here, only the low bits survive: 70000 in a Counter is kept as 4464, and
  // 300 in another kind as 44, with its flag untouched.
  const auto low16 = static_cast<uint16_t>(value);
  if (Definition(book_, v).kind == Counter) {
    bytes.flag = static_cast<uint8_t>(low16 & 0xff);
    bytes.state = static_cast<uint8_t>(low16 >> 8);
  } else {
    bytes.state = static_cast<uint8_t>(low16 & 0xff);
  }
}

int32_t Reader::ClampVariableValue(int v, int32_t value) const {
  if (!ValidVariable(v)) return value;
  const VariableDefinition& def = Definition(book_, v);
  if (value > def.count - 1) value = def.count - 1;
  // Tested last, so the minimum wins over an empty range: with count 0 and minimum 0, a value of 5
  // becomes -1 and then 0.
  if (value < def.minimum) value = def.minimum;
  return value;
}

const char* Reader::StateName(int v) const {
  if (!ValidVariable(v)) return nullptr;
  const VariableDefinition& def = Definition(book_, v);
  const int state = bookState.variables[v].state;
  // The state byte may come unchecked from the progress file, so it is compared with the count
  // before it indexes the names.
  if (def.kind != NamedStates || def.stateNames == nullptr || state >= def.count) return nullptr;
  return def.stateNames[state];
}

int Reader::StatePicture(int v) const {
  if (!ValidVariable(v)) return -1;
  const VariableDefinition& def = Definition(book_, v);
  const int state = bookState.variables[v].state;
  if (def.kind != PictureStates || def.statePictures == nullptr || state >= def.count) return -1;
  const int picture = def.statePictures[state];
  return ValidPicture(picture) ? picture : -1;
}

void Reader::ClearVariables() {
  for (VariableBytes& bytes : bookState.variables) bytes = VariableBytes{};
}

void Reader::DisableRestartPoints() {
  // Paragraph and snapshot stay as they are until the next save overwrites them.
  for (RestartPoint& point : bookState.restartPoints) point.enabled = 0;
}

void Reader::ResetStory() {
  ClearVariables();
  DisableRestartPoints();
}

void Reader::SaveRestartPoint(int k, int16_t paragraph) {
  if (!CheckRestartPoint(k)) return;
  bookState.restartPoints[k].enabled = 1;
  // Stored one lower, so paragraph 12 is kept as 11; a refused restore also returns the current
  // paragraph less one, and callers get the same form either way.
  bookState.restartPoints[k].paragraph = static_cast<int16_t>(paragraph - 1);
  for (int i = 0; i < kMaxVariables; ++i) {
    bookState.snapshots[k][2 * i] = bookState.variables[i].flag;
    bookState.snapshots[k][2 * i + 1] = bookState.variables[i].state;
  }
}

int16_t Reader::RestoreRestartPoint(int k) {
  if (!CheckRestartPoint(k)) return static_cast<int16_t>(nav.CurrentParagraph - 1);
  for (int i = 0; i < kMaxVariables; ++i) {
    bookState.variables[i].flag = bookState.snapshots[k][2 * i];
    bookState.variables[i].state = bookState.snapshots[k][2 * i + 1];
  }
  return bookState.restartPoints[k].paragraph;
}

}  // namespace qm
