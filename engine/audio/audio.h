#pragma once
// The sound device. With no device (headless runs, CI, a machine without sound)
// the game runs in silent mode: voices keep their state and every play is still
// counted, so behaviour stays testable. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace ax {

class AudioClip;

/// One started play, as seen by tests and diagnostics.
struct AudioPlay {
  std::string clip;
  bool oneShot = false;
  bool loop = false;
  bool muted = false;
  float volume = 1.0f;
};

class Audio {
 public:
  /// Opens the output device (closing any open one first); headless, or a device
  /// that cannot be opened, selects silent mode. Returns true when a device plays.
  static bool open(bool headless);
  /// Stops every sound and releases the device; voices fall back to silent mode. SDL's sound
  /// system stays up (shutting it down can wait on its driver), so a failed open costs the first
  /// frame nothing; an open asking for another SDL_AUDIODRIVER restarts it.
  static void close();
  /// True unless a device is open.
  static bool isSilent();
  /// Output rate in Hz of the open device, 0 when silent.
  static int deviceRate();
  /// Output channel count of the open device, 0 when silent.
  static int deviceChannels();
  /// Mixer channels currently allocated; grows when overlapping sounds need more.
  static int mixerChannels();

  /// Plays started since the last reset, muted ones included.
  static uint64_t playCount();
  /// The most recent plays, oldest first (at most the last 512).
  static std::vector<AudioPlay> recentPlays();
  /// Clears the play count and the recent plays.
  static void resetPlays();

 private:
  friend class AudioVoice;

  // A started sound on a mixer channel. It stays valid only while that channel
  // plays this very start on the same device.
  struct Ticket {
    int channel = -1;
    uint64_t serial = 0;
    uint64_t generation = 0;
  };

  /// Starts a clip, reusing the restart ticket's channel while it plays; silent mode gives a
  /// ticket without a channel.
  static Ticket start(const AudioClip& clip, bool loop, float gain, const Ticket* restart);
  /// Identifies the current device (or silent stretch); changes on every open and close.
  static uint64_t generation();
  static bool live(const Ticket& t);
  static void setGain(const Ticket& t, float gain);
  static void halt(const Ticket& t);
  static void record(const AudioClip& clip, bool oneShot, bool loop, bool muted, float volume);
};

}  // namespace ax
