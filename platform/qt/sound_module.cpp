// The sound module: WAVE resources played through QSoundEffect. Built as a module of its own
// that the reader loads on first use (see sound_module.h).
#include "platform/qt/sound_module.h"

#include <QFile>
#include <QHash>
#include <QObject>
#include <QSoundEffect>
#include <QUrl>

#include "platform/qt/resources.h"

namespace qm::qt {
namespace {

class EffectBackend final : public SoundBackend {
 public:
  void Play(const QString& name) override {
    QSoundEffect* effect = EffectFor(name);
    if (current_ && current_ != effect) current_->stop();
    current_ = effect;
    if (effect) {
      effect->stop();  // a replay of the same sound starts it from the beginning
      effect->play();  // plays once loaded; never waits for the device
    }
  }

  void Stop() override {
    if (current_) current_->stop();
    current_ = nullptr;
  }

 private:
  // One effect per sound, made on its first play: creating the audio output is the slow part,
  // and the book has a few dozen sounds at most.
  QSoundEffect* EffectFor(const QString& name) {
    auto found = effects_.find(name);
    if (found != effects_.end()) return *found;
    QSoundEffect* effect = nullptr;
    if (QFile::exists(QString::fromLatin1(kSoundPathFormat).arg(name))) {
      effect = new QSoundEffect(&owner_);
      effect->setSource(QUrl(QString::fromLatin1(kSoundUrlFormat).arg(name)));
    }
    effects_.insert(name, effect);
    return effect;
  }

  QObject owner_;  // the effects are its children
  QHash<QString, QSoundEffect*> effects_;
  QSoundEffect* current_ = nullptr;
};

}  // namespace
}  // namespace qm::qt

extern "C" __attribute__((visibility("default"))) qm::qt::SoundBackend* qm_create_sound_backend() {
  return new qm::qt::EffectBackend();
}
