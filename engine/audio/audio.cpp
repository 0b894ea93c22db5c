#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

namespace ax {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;
constexpr int kFirstMixerChannels = 16;
constexpr int kMaxMixerChannels = 256;
constexpr size_t kRecentPlays = 512;
constexpr int kFullVolume = MIX_MAX_VOLUME;
// The loudest sample the mixer lets out (-1 dBFS), and how fast it lets a turned-down mix back up.
constexpr float kCeiling = 29204.0f;
constexpr float kLimiterRelease = 0.15f;
constexpr size_t kMixBlock = 2048;  // samples mixed at a time

// A clip's samples in the device's format (interleaved 16-bit, the device's channels).
struct DeviceChunk {
  std::vector<int16_t> pcm;
};

// One sound on the mixer.
struct Sound {
  std::shared_ptr<const DeviceChunk> chunk;  // let go on the main thread only
  size_t at = 0;                             // the next sample
  bool loop = false;
  bool playing = false;
  int volume = 0;       // 0 .. kFullVolume
  uint64_t serial = 0;  // of the start playing here
};

struct Device {
  bool open = false;
  // SDL's audio subsystem, once started, stays up for the rest of the process: shutting it
  // down waits for its driver (a tenth of a second after a failed open on some machines), and
  // that wait would land on the main thread before the first frame.
  bool subsystem = false;
  std::string driver;  // SDL_AUDIODRIVER when it started: another one asked for later restarts it
  int rate = 0;
  int channels = 0;
  // Bumped on every open and close, so tickets and converted clips of an
  // earlier device are recognised as stale.
  uint64_t generation = 1;
  uint64_t serial = 0;
  bool warnedFull = false;
  // The mixer: its sounds (one per mixer channel) and the limiter's gain. The device's thread
  // mixes under the lock; the main thread changes the sounds under it.
  std::mutex lock;
  std::vector<Sound> sounds;
  float limit = 1.0f;
};

Device& device() {
  static Device d;
  return d;
}

struct Plays {
  uint64_t count = 0;
  std::deque<AudioPlay> recent;
};

Plays& plays() {
  static Plays p;
  return p;
}

// What a clip keeps for the device: one copy for single plays and, once it has
// been looped, one resampled as a repeating sound. The mixer's sounds share them,
// so a clip may go while its last play still sounds.
struct DeviceCopies {
  uint64_t generation = 0;
  std::shared_ptr<const DeviceChunk> once;
  std::shared_ptr<const DeviceChunk> looped;
};

// Maps channels at the clip's own rate; the mixer device is always 16-bit.
std::vector<int16_t> mapChannels(const AudioClip& clip, int outChannels) {
  const int in = clip.channels();
  const size_t frames = clip.frames();
  const auto& src = clip.samples();
  if (in == outChannels) return src;
  std::vector<int16_t> out(frames * static_cast<size_t>(outChannels));
  for (size_t f = 0; f < frames; ++f) {
    const int16_t* s = src.data() + f * static_cast<size_t>(in);
    int16_t* d = out.data() + f * static_cast<size_t>(outChannels);
    if (outChannels == 1) {
      int sum = 0;
      for (int c = 0; c < in; ++c) sum += s[c];
      d[0] = static_cast<int16_t>(sum / in);
    } else {
      // Mono spreads to every speaker; wider clips keep their first channels.
      for (int c = 0; c < outChannels; ++c) d[c] = s[in == 1 ? 0 : std::min(c, in - 1)];
    }
  }
  return out;
}

// Resamples to the device rate. A looping play wraps the clip around its ends
// so the filter sees the sound that really follows; a single play sees silence.
bool convert(const AudioClip& clip, bool looped, std::vector<uint8_t>& out) {
  const Device& d = device();
  const std::vector<int16_t> mapped = mapChannels(clip, d.channels);
  const size_t ch = static_cast<size_t>(d.channels);
  if (clip.sampleRate() == d.rate) {
    out.resize(mapped.size() * sizeof(int16_t));
    std::memcpy(out.data(), mapped.data(), out.size());
    return true;
  }
  const size_t frames = clip.frames();
  // SDL's resampler holds back its filter's worth of input even on flush, so
  // the padding after the clip also pushes the clip's own end out.
  const size_t pad = static_cast<size_t>(std::max(1024, clip.sampleRate() / 20));
  std::vector<int16_t> input((frames + 2 * pad) * ch, 0);
  for (size_t f = 0; f < frames + 2 * pad; ++f) {
    const bool inside = f >= pad && f < pad + frames;
    if (!inside && !looped) continue;
    const size_t src = (f + frames * (pad / frames + 1) - pad) % frames;
    std::memcpy(&input[f * ch], &mapped[src * ch], ch * sizeof(int16_t));
  }
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(d.channels), clip.sampleRate(),
                                               AUDIO_S16SYS, static_cast<Uint8>(d.channels), d.rate);
  if (!stream) return false;
  std::vector<uint8_t> all;
  bool ok = SDL_AudioStreamPut(stream, input.data(), static_cast<int>(input.size() * sizeof(int16_t))) == 0 &&
            SDL_AudioStreamFlush(stream) == 0;
  if (ok) {
    all.resize(static_cast<size_t>(std::max(0, SDL_AudioStreamAvailable(stream))));
    const int got = SDL_AudioStreamGet(stream, all.data(), static_cast<int>(all.size()));
    all.resize(static_cast<size_t>(std::max(0, got)));
  }
  SDL_FreeAudioStream(stream);
  const auto scaled = [&](size_t n) {
    return static_cast<size_t>(
        (static_cast<uint64_t>(n) * static_cast<uint64_t>(d.rate) + static_cast<uint64_t>(clip.sampleRate()) / 2) /
        static_cast<uint64_t>(clip.sampleRate()));
  };
  const size_t frameBytes = ch * sizeof(int16_t);
  const size_t skip = scaled(pad) * frameBytes;
  const size_t want = std::max<size_t>(1, scaled(frames)) * frameBytes;
  if (!ok || all.size() < skip + frameBytes) return false;
  out.assign(all.begin() + static_cast<std::ptrdiff_t>(skip),
             all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), skip + want)));
  return true;
}

int toMixerVolume(float gain) {
  if (!(gain > 0.0f)) return 0;  // also catches NaN
  return static_cast<int>(std::lround(std::min(gain, 1.0f) * kFullVolume));
}

// A free mixer channel, with the sound that last played there let go; -1 when all are busy.
// Called under the lock.
int freeChannel() {
  Device& d = device();
  for (size_t i = 0; i < d.sounds.size(); ++i)
    if (!d.sounds[i].playing) {
      d.sounds[i].chunk.reset();
      return static_cast<int>(i);
    }
  const size_t have = d.sounds.size();
  if (have >= static_cast<size_t>(kMaxMixerChannels)) return -1;
  const size_t want = std::min<size_t>(kMaxMixerChannels, std::max<size_t>(kFirstMixerChannels, have * 2));
  d.sounds.resize(want);
  return static_cast<int>(have);  // new channels are appended after the busy ones
}

// The device's thread: every sound playing, each scaled by its volume, summed in 32 bits, then
// through the limiter. Below the ceiling the sum passes exactly as it is; a louder moment
// (effects piling up over the music) is turned down at once to the ceiling and comes back up
// over kLimiterRelease seconds, so no sample ever reaches full scale.
void SDLCALL mix(void*, Uint8* stream, int len) {
  Device& d = device();
  auto* out = reinterpret_cast<int16_t*>(stream);
  const size_t total = static_cast<size_t>(std::max(0, len)) / sizeof(int16_t);
  const size_t ch = static_cast<size_t>(std::max(1, d.channels));
  const float release = 1.0f - std::exp(-1.0f / (kLimiterRelease * static_cast<float>(std::max(1, d.rate))));
  std::lock_guard<std::mutex> hold(d.lock);
  std::array<int32_t, kMixBlock> acc;
  const size_t block = kMixBlock / ch * ch;
  for (size_t done = 0; done < total; done += block) {
    const size_t n = std::min(block, total - done) / ch * ch;
    if (n == 0) break;
    acc.fill(0);
    for (Sound& s : d.sounds) {
      if (!s.playing || !s.chunk) continue;
      const std::vector<int16_t>& pcm = s.chunk->pcm;
      for (size_t i = 0; i < n; ++i) {
        if (s.at >= pcm.size()) {
          if (!s.loop || pcm.empty()) {
            s.playing = false;
            break;
          }
          s.at = 0;
        }
        acc[i] += static_cast<int32_t>(pcm[s.at++]) * s.volume / kFullVolume;
      }
    }
    for (size_t f = 0; f < n; f += ch) {
      int32_t peak = 0;
      for (size_t c = 0; c < ch; ++c) peak = std::max(peak, std::abs(acc[f + c]));
      if (static_cast<float>(peak) * d.limit > kCeiling) d.limit = kCeiling / static_cast<float>(peak);
      for (size_t c = 0; c < ch; ++c) {
        const int32_t v =
            d.limit == 1.0f ? acc[f + c] : static_cast<int32_t>(std::lround(static_cast<float>(acc[f + c]) * d.limit));
        out[done + f + c] = static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
      }
      if (d.limit < 1.0f) {
        d.limit += (1.0f - d.limit) * release;
        if (d.limit > 0.999f) d.limit = 1.0f;
      }
    }
    for (size_t i = n; i < std::min(block, total - done); ++i) out[done + i] = 0;
  }
}

}  // namespace

bool Audio::open(bool headless) {
  close();
  if (headless) {
    log::info("audio: headless, running silent");
    return false;
  }
  Device& d = device();
  const char* asked = std::getenv("SDL_AUDIODRIVER");
  if (d.subsystem && d.driver != (asked ? asked : "")) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    d.subsystem = false;
  }
  if (!d.subsystem) {
    d.driver = asked ? asked : "";
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      log::warning(std::string("audio: no sound device (") + SDL_GetError() + "), running silent");
      return false;
    }
    d.subsystem = true;
  }
  if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kChannels, kBufferFrames, nullptr, 0) != 0) {
    log::warning(std::string("audio: cannot open the sound device (") + Mix_GetError() + "), running silent");
    return false;
  }
  int rate = 0;
  int channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  if (format != AUDIO_S16SYS || rate <= 0 || channels <= 0) {
    log::warning("audio: the sound device did not accept 16-bit output, running silent");
    Mix_CloseAudio();
    return false;
  }
  d.open = true;
  d.rate = rate;
  d.channels = channels;
  d.generation++;
  d.warnedFull = false;
  {
    std::lock_guard<std::mutex> hold(d.lock);
    d.sounds.assign(kFirstMixerChannels, Sound{});
    d.limit = 1.0f;
  }
  // The game mixes its sounds itself (with headroom, through the limiter); SDL_mixer only
  // runs the device and hands it the mix.
  Mix_AllocateChannels(0);
  Mix_HookMusic(mix, nullptr);
  log::info("audio: " + std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") +
            " device open at " + std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
  return true;
}

void Audio::close() {
  Device& d = device();
  d.generation++;
  if (!d.open) return;
  Mix_HookMusic(nullptr, nullptr);
  Mix_CloseAudio();
  {
    std::lock_guard<std::mutex> hold(d.lock);
    d.sounds.clear();
  }
  d.open = false;
  d.rate = 0;
  d.channels = 0;
}

bool Audio::isSilent() { return !device().open; }
int Audio::deviceRate() { return device().rate; }
int Audio::deviceChannels() { return device().channels; }
int Audio::mixerChannels() {
  Device& d = device();
  if (!d.open) return 0;
  std::lock_guard<std::mutex> hold(d.lock);
  return static_cast<int>(d.sounds.size());
}

uint64_t Audio::playCount() { return plays().count; }

std::vector<AudioPlay> Audio::recentPlays() {
  const auto& r = plays().recent;
  return {r.begin(), r.end()};
}

void Audio::resetPlays() {
  plays().count = 0;
  plays().recent.clear();
}

void Audio::record(const AudioClip& clip, bool oneShot, bool loop, bool muted, float volume) {
  Plays& p = plays();
  p.count++;
  p.recent.push_back({clip.name(), oneShot, loop, muted, volume});
  if (p.recent.size() > kRecentPlays) p.recent.pop_front();
}

namespace {
// The sound a start (its channel, serial and device) put on the mixer, while it still plays;
// called under the lock.
Sound* soundOf(int channel, uint64_t serial, uint64_t generation) {
  Device& d = device();
  if (!d.open || channel < 0 || generation != d.generation || static_cast<size_t>(channel) >= d.sounds.size())
    return nullptr;
  Sound& s = d.sounds[static_cast<size_t>(channel)];
  return s.serial == serial && s.playing ? &s : nullptr;
}
}  // namespace

Audio::Ticket Audio::start(const AudioClip& clip, bool loop, float gain, const Ticket* restart) {
  Device& d = device();
  if (!d.open) return {-1, 0, d.generation};
  auto* copies = static_cast<DeviceCopies*>(clip.device_.get());
  if (!copies || copies->generation != d.generation) {
    auto fresh = std::make_shared<DeviceCopies>();
    fresh->generation = d.generation;
    copies = fresh.get();
    clip.device_ = std::move(fresh);
  }
  // Same rate: both plays can share one copy.
  const bool wrap = loop && clip.sampleRate() != d.rate;
  std::shared_ptr<const DeviceChunk>& slot = wrap ? copies->looped : copies->once;
  if (!slot) {
    std::vector<uint8_t> bytes;
    if (!convert(clip, wrap, bytes) || bytes.size() < sizeof(int16_t)) {
      log::warning("audio: cannot convert clip '" + clip.name() + "' for the device");
      return {};
    }
    auto fresh = std::make_shared<DeviceChunk>();
    fresh->pcm.resize(bytes.size() / sizeof(int16_t));
    std::memcpy(fresh->pcm.data(), bytes.data(), fresh->pcm.size() * sizeof(int16_t));
    slot = std::move(fresh);
  }
  std::lock_guard<std::mutex> hold(d.lock);
  const bool again = restart && soundOf(restart->channel, restart->serial, restart->generation);
  const int ch = again ? restart->channel : freeChannel();
  if (ch < 0) {
    if (!d.warnedFull) log::warning("audio: all mixer channels are busy, dropping '" + clip.name() + "'");
    d.warnedFull = true;
    return {};
  }
  Sound& s = d.sounds[static_cast<size_t>(ch)];
  s.chunk = slot;
  s.at = 0;
  s.loop = loop;
  s.volume = toMixerVolume(gain);
  s.playing = true;
  s.serial = ++d.serial;
  return {ch, d.serial, d.generation};
}

uint64_t Audio::generation() { return device().generation; }

bool Audio::live(const Ticket& t) {
  Device& d = device();
  if (!d.open) return false;
  std::lock_guard<std::mutex> hold(d.lock);
  return soundOf(t.channel, t.serial, t.generation) != nullptr;
}

void Audio::setGain(const Ticket& t, float gain) {
  Device& d = device();
  if (!d.open) return;
  std::lock_guard<std::mutex> hold(d.lock);
  if (Sound* s = soundOf(t.channel, t.serial, t.generation)) s->volume = toMixerVolume(gain);
}

void Audio::halt(const Ticket& t) {
  Device& d = device();
  if (!d.open) return;
  std::lock_guard<std::mutex> hold(d.lock);
  if (Sound* s = soundOf(t.channel, t.serial, t.generation)) {
    s->playing = false;
    s->chunk.reset();
  }
}

}  // namespace ax
