#pragma once
// A component that emits sound from its object. The fields are the designer's
// and may be changed at any time: mute and volume reach sounds already playing
// within the frame (at once when set through the calls below). A disabled
// source, or one on an inactive object, is silent and refuses to play.
#include <memory>

#include "engine/audio/audio_voice.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace ax {

class AudioClip;

class AudioSource : public Component {
  AX_COMPONENT(AudioSource)

 public:
  /// The clip play() starts.
  std::shared_ptr<AudioClip> clip;
  /// play() repeats the clip until stop().
  bool loop = false;
  /// Silences everything this source plays, running sounds included.
  bool mute = false;
  /// Plays the clip whenever the source becomes enabled on an active object.
  bool playOnAwake = false;
  /// 0 to 1.
  float volume = 1;

  /// Plays a clip once at volume * volumeScale; earlier one-shots and the main clip keep playing.
  void playOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
  /// Starts the clip from its beginning, restarting it when it already plays.
  void play();
  /// Stops the clip and every one-shot of this source.
  void stop();
  /// True while the clip started by play() sounds (muted counts as playing).
  bool isPlaying() const;
  /// One-shots still sounding.
  int activeOneShots() const;

  void onEnable() override;
  void onUpdate() override;
  void onDisable() override;

 private:
  // Copies the fields into the voice.
  void apply();
  bool refuse(const char* what);

  AudioVoice voice_;
};

}  // namespace ax
