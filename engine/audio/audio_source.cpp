/*
 * Copies the designer's fields into the component's voice on enabling, on each update and before
 * each accepted play, so a sound starts with current settings. Starting a sound is refused with a
 * warning while the source is disabled. Disabling stops everything the voice plays.
 */
#include "engine/audio/audio_source.h"

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/scene/registry_fields.h"

namespace ax {

AX_REGISTER(AudioSource, clip, loop, mute, playOnAwake, volume)

void AudioSource::apply() {
  voice_.setClip(clip);
  voice_.setLoop(loop);
  // The voice returns early when mute or volume is unchanged, so copying them every frame is
  // cheap.
  voice_.setMute(mute);
  voice_.setVolume(volume);
}

bool AudioSource::refuse(const char* what) {
  if (isActiveAndEnabled()) return false;
  log::warning(std::string("audio: cannot ") + what + " on the disabled audio source of '" + name() + "'");
  return true;
}

void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (refuse("play a one-shot")) return;
  apply();
  voice_.playOneShot(oneShot, volumeScale);
}

void AudioSource::play() {
  if (refuse("play")) return;
  apply();
  voice_.play();
}

void AudioSource::stop() { voice_.stop(); }

bool AudioSource::isPlaying() const { return voice_.isPlaying(); }

int AudioSource::activeOneShots() const { return voice_.activeOneShots(); }

void AudioSource::onEnable() {
  apply();
  // Without a clip the voice's play() would only halt its main sound.
  if (playOnAwake && clip) voice_.play();
}

void AudioSource::onUpdate() { apply(); }

void AudioSource::onDisable() { voice_.stop(); }

}  // namespace ax
