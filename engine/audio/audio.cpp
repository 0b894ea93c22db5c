#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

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

struct Device {
  bool open = false;
  int rate = 0;
  int channels = 0;
  // Bumped on every open and close, so tickets and converted clips of an
  // earlier device are recognised as stale.
  uint64_t generation = 1;
  uint64_t serial = 0;
  std::vector<uint64_t> owner;  // per mixer channel: the serial of the start playing on it
  bool warnedFull = false;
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

// A clip's samples in the device's format, with the mixer chunk that points into them.
struct DeviceChunk {
  std::vector<uint8_t> pcm;
  Mix_Chunk* chunk = nullptr;
  DeviceChunk() = default;
  DeviceChunk(const DeviceChunk&) = delete;
  DeviceChunk& operator=(const DeviceChunk&) = delete;
  // Freeing the chunk also halts any channel still playing it.
  ~DeviceChunk() {
    if (chunk) Mix_FreeChunk(chunk);
  }
};

// What a clip keeps for the device: one copy for single plays and, once it has
// been looped, one resampled as a repeating sound.
struct DeviceCopies {
  uint64_t generation = 0;
  std::unique_ptr<DeviceChunk> once;
  std::unique_ptr<DeviceChunk> looped;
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
  return static_cast<int>(std::lround(std::min(gain, 1.0f) * MIX_MAX_VOLUME));
}

int freeChannel() {
  Device& d = device();
  int ch = Mix_GroupAvailable(-1);
  if (ch >= 0) return ch;
  const int have = Mix_AllocateChannels(-1);
  if (have >= kMaxMixerChannels) return -1;
  const int want = std::min(kMaxMixerChannels, std::max(kFirstMixerChannels, have * 2));
  Mix_AllocateChannels(want);
  d.owner.resize(static_cast<size_t>(want), 0);
  return have;  // new channels are appended after the busy ones
}

}  // namespace

bool Audio::open(bool headless) {
  close();
  if (headless) {
    log::info("audio: headless, running silent");
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::warning(std::string("audio: no sound device (") + SDL_GetError() + "), running silent");
    return false;
  }
  if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kChannels, kBufferFrames, nullptr, 0) != 0) {
    log::warning(std::string("audio: cannot open the sound device (") + Mix_GetError() + "), running silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  int rate = 0;
  int channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  if (format != AUDIO_S16SYS || rate <= 0 || channels <= 0) {
    log::warning("audio: the sound device did not accept 16-bit output, running silent");
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Device& d = device();
  d.open = true;
  d.rate = rate;
  d.channels = channels;
  d.generation++;
  d.warnedFull = false;
  Mix_AllocateChannels(kFirstMixerChannels);
  d.owner.assign(kFirstMixerChannels, 0);
  log::info("audio: " + std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") +
            " device open at " + std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
  return true;
}

void Audio::close() {
  Device& d = device();
  d.generation++;
  if (!d.open) return;
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  d.open = false;
  d.rate = 0;
  d.channels = 0;
  d.owner.clear();
}

bool Audio::isSilent() { return !device().open; }
int Audio::deviceRate() { return device().rate; }
int Audio::deviceChannels() { return device().channels; }
int Audio::mixerChannels() { return device().open ? Mix_AllocateChannels(-1) : 0; }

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
  std::unique_ptr<DeviceChunk>& slot = wrap ? copies->looped : copies->once;
  if (!slot) {
    auto fresh = std::make_unique<DeviceChunk>();
    if (!convert(clip, wrap, fresh->pcm) || fresh->pcm.empty()) {
      log::warning("audio: cannot convert clip '" + clip.name() + "' for the device");
      return {};
    }
    fresh->chunk = Mix_QuickLoad_RAW(fresh->pcm.data(), static_cast<Uint32>(fresh->pcm.size()));
    if (!fresh->chunk) {
      log::warning("audio: cannot prepare clip '" + clip.name() + "': " + Mix_GetError());
      return {};
    }
    slot = std::move(fresh);
  }
  Mix_Chunk* chunk = slot->chunk;
  int ch = (restart && live(*restart)) ? restart->channel : freeChannel();
  if (ch < 0) {
    if (!d.warnedFull) log::warning("audio: all mixer channels are busy, dropping '" + clip.name() + "'");
    d.warnedFull = true;
    return {};
  }
  // Volume first, so the new sound never starts at the channel's previous level.
  Mix_Volume(ch, toMixerVolume(gain));
  if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) {
    log::warning("audio: cannot play clip '" + clip.name() + "': " + Mix_GetError());
    return {};
  }
  if (static_cast<size_t>(ch) >= d.owner.size()) d.owner.resize(static_cast<size_t>(ch) + 1, 0);
  d.owner[static_cast<size_t>(ch)] = ++d.serial;
  return {ch, d.serial, d.generation};
}

uint64_t Audio::generation() { return device().generation; }

bool Audio::live(const Ticket& t) {
  const Device& d = device();
  return d.open && t.channel >= 0 && t.generation == d.generation && static_cast<size_t>(t.channel) < d.owner.size() &&
         d.owner[static_cast<size_t>(t.channel)] == t.serial && Mix_Playing(t.channel) != 0;
}

void Audio::setGain(const Ticket& t, float gain) {
  if (live(t)) Mix_Volume(t.channel, toMixerVolume(gain));
}

void Audio::halt(const Ticket& t) {
  if (live(t)) Mix_HaltChannel(t.channel);
}

}  // namespace ax
