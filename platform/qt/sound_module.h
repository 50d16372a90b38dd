// platform/qt: the interface of the sound module, which the reader loads when sound is first
// wanted, so that starting the reader loads no multimedia libraries.
#pragma once

#include <QString>

namespace qm::qt {

class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  // Starts the named sound and returns at once; a sound that is playing stops first. An
  // unknown name plays nothing.
  virtual void Play(const QString& name) = 0;
  virtual void Stop() = 0;
};

// The module's file name (beside the reader in the build; installed, in ../lib/games/quenmoor
// from the reader's directory) and the function it exports, which makes the one backend.
inline constexpr const char* kSoundModuleFile = "quenmoor-sound.so";
inline constexpr const char* kSoundModuleInstallDir = "../lib/games/quenmoor";
inline constexpr const char* kSoundModuleFactory = "qm_create_sound_backend";
// Where tests find the module they built (the reader itself finds it beside itself).
inline constexpr const char* kSoundModuleDirVariable = "QM_SOUND_MODULE_DIR";
using SoundBackendFactory = SoundBackend* (*)();

}  // namespace qm::qt
