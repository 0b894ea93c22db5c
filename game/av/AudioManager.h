#pragma once
// The scene-wide sound service. Its preload creates three sources on the
// service's own object (effects, music, construction), loads one clip per
// sound effect and the music; afterwards any code plays an effect by its SFX
// value. Effects are one-shots that overlap on the effects source; the
// construction sound loops on its own source while a house is built; the music
// loops on its source, under the effects, from the menu's first showing on. The
// sound switch mutes the effects and the construction, the music switch the music.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/registry.h"
#include "engine/scene/task.h"
#include "game/core/BGM.h"
#include "game/core/SFX.h"
#include "game/core/SingletonComponent.h"

class AudioManager : public SingletonComponent<AudioManager> {
  AX_COMPONENT(AudioManager)

 public:
  /// One clip per SFX value (Const::TOTAL_SFX once preloaded); an entry is empty when its clip was not found.
  std::vector<std::shared_ptr<ax::AudioClip>> SFXClip;
  /// One clip per music slot (Const::TOTAL_BGM once preloaded); an entry is empty when its clip was not found.
  std::vector<std::shared_ptr<ax::AudioClip>> BGMClip;
  ax::Ref<ax::AudioSource> audioSourceBGM;
  ax::Ref<ax::AudioSource> audioSourceSFX;
  ax::Ref<ax::AudioSource> audioSourceBuild;

  /// Creates the sources and loads every effect clip, one after another.
  ax::Task Preload();
  /// Plays the effect once over whatever is already playing.
  void PlaySFX(SFX sfx);
  /// true starts the construction loop from its beginning; false stops it.
  void PlayConstruct(bool act);
  /// Mutes (true) or unmutes the effects and the construction sound, and saves the setting.
  void MuteSound(bool sound);
  /// Mutes (true) or unmutes the music, and saves the music setting as the inverse of sound.
  void MuteBGM(bool sound);
  /// Mutes or unmutes the music without saving anything: the stored setting applied at boot.
  void ApplyMusicSetting(bool on);
  /// Loops the music clip of bgm on the music source (from its start).
  void PlayBGM(BGM bgm);

  /// The music source's volume: it plays under the effects, which play at full volume.
  static constexpr float MUSIC_VOLUME = 0.5f;

  /// Where the sound and music settings are saved (true: on). The session installs them at boot;
  /// without them the switches still take effect, unsaved.
  static inline std::function<void(bool on)> storeSound;
  static inline std::function<void(bool on)> storeMusic;

 private:
  /// The clip name of an effect; empty for anything that is not an SFX value.
  static std::string SBSFX(int tag);
  /// The clip name of a music track; empty for anything that is not a BGM value.
  static std::string SBBGM(int tag);
};
