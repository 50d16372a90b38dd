#include "platform/qt/sound_player.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>

#include "platform/qt/resources.h"

namespace qm::qt {

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer() = default;  // the effects are children of this object

QSoundEffect* SoundPlayer::EffectFor(const QString& name) {
  auto found = effects_.find(name);
  if (found != effects_.end()) return *found;
  QSoundEffect* effect = nullptr;
  if (QFile::exists(QString::fromLatin1(kSoundPathFormat).arg(name))) {
    effect = new QSoundEffect(this);
    effect->setSource(QUrl(QString::fromLatin1(kSoundUrlFormat).arg(name)));
  }
  effects_.insert(name, effect);
  return effect;
}

void SoundPlayer::Play(const QString& name) {
  ++playCount_;
  lastPlayed_ = name;
  QSoundEffect* effect = EffectFor(name);
  if (current_ && current_ != effect) current_->stop();
  current_ = effect;
  if (effect) {
    effect->stop();  // a replay of the same sound starts it from the beginning
    effect->play();  // plays once loaded; never waits for the device
  }
}

void SoundPlayer::Stop() {
  ++stopCount_;
  if (current_) current_->stop();
  current_ = nullptr;
}

}  // namespace qm::qt
