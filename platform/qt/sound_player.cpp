/*
 * Loads the sound module when a sound is first played or preloaded, then passes plays and stops to
 * its backend. The search happens once; if it finds no usable module, later requests are still
 * counted but stay silent.
 */
#include "platform/qt/sound_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>

namespace qm::qt {

namespace {

// The order is the order of preference: the directory from the environment, if set, then the
// program's own, then the installed one relative to it.
QStringList ModuleCandidates() {
  QStringList candidates;
  const QByteArray fromTests = qgetenv(kSoundModuleDirVariable);
  if (!fromTests.isEmpty()) candidates << QString::fromLocal8Bit(fromTests);
  const QDir program(QCoreApplication::applicationDirPath());
  candidates << program.path() << program.filePath(QString::fromLatin1(kSoundModuleInstallDir));
  for (QString& directory : candidates) {
    directory = QDir(directory).filePath(QString::fromLatin1(kSoundModuleFile));
  }
  return candidates;
}

}  // namespace

SoundPlayer::SoundPlayer() = default;

// The backend goes before the module that holds its code; the module stays loaded.
SoundPlayer::~SoundPlayer() { backend_.reset(); }

SoundBackend* SoundPlayer::Backend() {
  if (loadTried_) return backend_.get();
  // Set before the search, so that a failed search is neither repeated nor reported again at each
  // sound.
  loadTried_ = true;
  QString error;
  for (const QString& path : ModuleCandidates()) {
    if (!QFile::exists(path)) continue;
    module_.setFileName(path);
    if (!module_.load()) {
      error = module_.errorString();
      continue;
    }
    auto create = reinterpret_cast<SoundBackendFactory>(module_.resolve(kSoundModuleFactory));
    if (create) backend_.reset(create());
    if (backend_) return backend_.get();
    error = module_.errorString();
    // backend_ is still empty here, so no object depends on this module's code when it goes.
    module_.unload();
  }
  std::fprintf(stderr, "quenmoor: no sound: %s\n",
               error.isEmpty() ? "the sound module was not found" : qPrintable(error));
  return nullptr;
}

void SoundPlayer::Play(const QString& name) {
  ++playCount_;
  lastPlayed_ = name;
  if (SoundBackend* backend = Backend()) backend->Play(name);
}

void SoundPlayer::Stop() {
  ++stopCount_;
  // Nothing can play before the module is loaded.
  if (backend_) backend_->Stop();
}

}  // namespace qm::qt
