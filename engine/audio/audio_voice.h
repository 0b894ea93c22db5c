#pragma once
// A sound emitter: one main clip that play()/stop() control (optionally looping)
// and any number of fire-and-forget one-shots that overlap each other and the
// main clip. Mute and volume act at once on everything the voice is playing.
// Works the same in silent mode, where plays are timed by the clock instead of
// the mixer. Main thread only.
#include <memory>

namespace ax {

class AudioClip;

class AudioVoice {
 public:
  AudioVoice();
  ~AudioVoice();
  AudioVoice(const AudioVoice&) = delete;
  AudioVoice& operator=(const AudioVoice&) = delete;

  /// Sets the clip play() starts; a clip already playing keeps playing until play() or stop().
  void setClip(std::shared_ptr<AudioClip> clip);
  const std::shared_ptr<AudioClip>& clip() const;
  /// Whether play() repeats the clip until stop(); takes effect at the next play().
  void setLoop(bool loop);
  bool loop() const;
  /// Silences everything the voice plays, running sounds included; sounds keep their place.
  void setMute(bool mute);
  bool mute() const;
  /// Volume in [0, 1] (clamped), applied to running sounds too.
  void setVolume(float volume);
  float volume() const;

  /// Starts the clip from its beginning, restarting it if it is already playing.
  void play();
  /// Stops the main clip and every one-shot of this voice.
  void stop();
  /// True while the main clip plays (one-shots do not count).
  bool isPlaying() const;
  /// Plays a clip once at volume * volumeScale over whatever is already playing; nullptr plays nothing.
  void playOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);
  /// One-shots of this voice that are still sounding.
  int activeOneShots() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ax
