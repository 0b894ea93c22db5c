/*
 * Runs one main sound and a list of overlapping one-shots, each held by a ticket from Audio.
 * setClip and setLoop only store values that the next play() reads, while mute and volume changes
 * go straight to the sounds still alive. play() and playOneShot() share one start step, which
 * works out the gain, takes the ticket and records the play. No event reports that a sound has
 * ended, so alive() works it out afresh at each query.
 */
#include "engine/audio/audio_voice.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/time.h"

namespace ax {

struct AudioVoice::Impl {
  struct Sound {
    std::shared_ptr<AudioClip> clip;  // keeps the mixer's copy alive while it plays
    Audio::Ticket ticket;
    bool loop = false;
    float scale = 1.0f;
    double started = 0;  // the unscaled game clock when it began

    bool alive() const {
      if (!clip) return false;
      if (ticket.channel >= 0) return Audio::live(ticket);
      // Silent mode: the sound lasts as long as it would have played, on the game's own clock, so
      // a headless run (a frame every 1/60 s) hears what a real one would, however fast it runs.
      if (ticket.generation == 0 || ticket.generation != Audio::generation()) return false;
      if (loop) return true;
      // A 2 s clip started at 10.0 is alive at 11.9 and over at 12.0.
      return Time::unscaledTime() - started < static_cast<double>(clip->length());
    }
  };

  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  bool mute = false;
  float volume = 1.0f;
  Sound main;
  std::vector<Sound> oneShots;

  // Mute gives gain 0 instead of halting, so the sound keeps its position; volume 0.5 with scale
  // 0.5 gives 0.25.
  float gainOf(const Sound& s) const { return mute ? 0.0f : volume * s.scale; }

  void start(Sound& s, const std::shared_ptr<AudioClip>& c, bool looping, float scale, bool oneShot) {
    // The main sound passes its old ticket so a restart can reuse the channel; a one-shot passes
    // none and so overlaps.
    const Audio::Ticket previous = s.ticket;
    s.clip = c;
    s.loop = looping;
    s.scale = scale;
    s.started = Time::unscaledTime();
    s.ticket = Audio::start(*c, looping, gainOf(s), oneShot ? nullptr : &previous);
    Audio::record(*c, oneShot, looping, mute, volume * scale);
  }

  void halt(Sound& s) {
    if (s.ticket.channel >= 0) Audio::halt(s.ticket);
    // The reset drops the clip, so alive() is false from here on and a second halt does nothing.
    s = Sound{};
  }

  void applyGain() {
    if (main.alive()) Audio::setGain(main.ticket, gainOf(main));
    for (const Sound& s : oneShots)
      if (s.alive()) Audio::setGain(s.ticket, gainOf(s));
  }

  void pruneOneShots() {
    std::erase_if(oneShots, [](const Sound& s) { return !s.alive(); });
  }
};

AudioVoice::AudioVoice() : impl_(std::make_unique<Impl>()) {}

AudioVoice::~AudioVoice() { stop(); }

void AudioVoice::setClip(std::shared_ptr<AudioClip> clip) { impl_->clip = std::move(clip); }
const std::shared_ptr<AudioClip>& AudioVoice::clip() const { return impl_->clip; }
void AudioVoice::setLoop(bool loop) { impl_->loop = loop; }
bool AudioVoice::loop() const { return impl_->loop; }
bool AudioVoice::mute() const { return impl_->mute; }
float AudioVoice::volume() const { return impl_->volume; }

void AudioVoice::setMute(bool mute) {
  if (impl_->mute == mute) return;
  impl_->mute = mute;
  impl_->applyGain();
}

void AudioVoice::setVolume(float volume) {
  // NaN is caught first because clamp would let it through, and the equality test below would then
  // never match.
  const float v = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  if (v == impl_->volume) return;
  impl_->volume = v;
  impl_->applyGain();
}

void AudioVoice::play() {
  if (!impl_->clip) {
    // Playing with no clip set stops the sound that was running.
    impl_->halt(impl_->main);
    return;
  }
  impl_->start(impl_->main, impl_->clip, impl_->loop, 1.0f, false);
}

void AudioVoice::stop() {
  impl_->halt(impl_->main);
  for (Impl::Sound& s : impl_->oneShots) impl_->halt(s);
  impl_->oneShots.clear();
}

bool AudioVoice::isPlaying() const { return impl_->main.alive(); }

void AudioVoice::playOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (!clip) return;
  // Prune before adding: a new entry has no clip yet, counts as dead and would be erased.
  impl_->pruneOneShots();
  const float scale = std::isnan(volumeScale) ? 0.0f : std::max(0.0f, volumeScale);
  impl_->start(impl_->oneShots.emplace_back(), clip, false, scale, true);
}

int AudioVoice::activeOneShots() const {
  return static_cast<int>(
      std::count_if(impl_->oneShots.begin(), impl_->oneShots.end(), [](const Impl::Sound& s) { return s.alive(); }));
}

}  // namespace ax
