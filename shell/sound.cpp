// Sound effects of the page markup, played by the platform without waiting.
#include "shell/reader.h"

namespace qm {

void Reader::PlaySoundNumber(int16_t n) {
  if (bookState.ProgressRecord[progress::kSoundOn] == 0) return;
  // A number outside the book's table has no sound to play.
  if (n < 0 || static_cast<size_t>(n) >= book_.sounds.size()) return;
  const char* name = book_.sounds[static_cast<size_t>(n)];
  if (name == nullptr) return;
  platform_.PlayWave(name);
}

// Stopping is always allowed: it is harmless when nothing plays or sounds are off.
void Reader::StopSound() { platform_.StopSound(); }

}  // namespace qm
