// platform/qt: WAVE resources played asynchronously, one at a time, by the sound module, which
// is loaded when the first sound plays (or is expected: Preload).
#pragma once

#include <QLibrary>
#include <QString>
#include <memory>

#include "platform/qt/sound_module.h"

namespace qm::qt {

class SoundPlayer {
 public:
  SoundPlayer();
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  // Starts the named sound and returns at once; a sound that is playing stops first. An
  // unknown name plays nothing. Without a sound device the effect plays silently; without the
  // module nothing plays (said once on stderr).
  void Play(const QString& name);
  void Stop();
  // Loads the module now, so the first sound does not wait for it.
  void Preload() { Backend(); }

  // What was asked last (tests cannot hear).
  const QString& lastPlayed() const { return lastPlayed_; }
  int playCount() const { return playCount_; }
  int stopCount() const { return stopCount_; }
  bool loaded() const { return backend_ != nullptr; }

 private:
  SoundBackend* Backend();

  QLibrary module_;
  std::unique_ptr<SoundBackend> backend_;
  bool loadTried_ = false;
  QString lastPlayed_;
  int playCount_ = 0;
  int stopCount_ = 0;
};

}  // namespace qm::qt
