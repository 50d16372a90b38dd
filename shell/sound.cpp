// Sound effects of the page markup, played by the platform without waiting.
#include <cstdio>

#include "shell/reader.h"

namespace qm {

void Reader::PlaySoundNumber(int16_t n) {
  // A number outside the book's table is a fault of the book, reported like a picture or a
  // variable outside theirs; it is reported whatever the option, so a page gives the same
  // messages with sounds on and off.
  if (n < 0 || static_cast<size_t>(n) >= book_.sounds.size() || n >= kMaxSounds) {
    char message[kMessageBufferSize];
    std::snprintf(message, sizeof message, "Sound %d does not exist", n);
    ErrorBox(message);
    return;
  }
  if (!story_.SoundOn()) return;
  const char* name = book_.sounds[static_cast<size_t>(n)];
  if (name == nullptr) return;
  platform_.PlayWave(name);
}

// Stopping is always allowed: it is harmless when nothing plays or sounds are off.
void Reader::StopSound() { platform_.StopSound(); }

}  // namespace qm
