// platform/qt: WAVE resources played asynchronously, one at a time.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QSoundEffect;

namespace qm::qt {

class SoundPlayer : public QObject {
 public:
  explicit SoundPlayer(QObject* parent = nullptr);
  ~SoundPlayer() override;

  // Starts the named sound and returns at once; a sound that is playing stops first. An
  // unknown name plays nothing. Without a sound device the effect plays silently.
  void Play(const QString& name);
  void Stop();

  // What was asked last (tests cannot hear).
  const QString& lastPlayed() const { return lastPlayed_; }
  int playCount() const { return playCount_; }
  int stopCount() const { return stopCount_; }

 private:
  QSoundEffect* EffectFor(const QString& name);

  // One effect per sound, made on its first play: creating the audio output is the slow part,
  // and the book has a few dozen sounds at most.
  QHash<QString, QSoundEffect*> effects_;
  QSoundEffect* current_ = nullptr;
  QString lastPlayed_;
  int playCount_ = 0;
  int stopCount_ = 0;
};

}  // namespace qm::qt
