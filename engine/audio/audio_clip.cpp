/*
 * Decodes WAV bytes into interleaved 16-bit samples and encodes such samples as WAV. The asset
 * store's .wav loader and fromFile both end in fromWav, which finds the fmt and data chunks, has
 * parseFormat check the format and converts each sample with toS16. fromSamples takes samples that
 * are already 16-bit and applies the same limits on channels and rate. A clip is constructed only
 * after these checks, so it holds at least one whole frame; a refused input logs a warning and
 * gives null.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/assets/asset_store.h"
#include "engine/audio/audio_init.h"
#include "engine/core/log.h"

namespace ax {
void registerWavKind() {
  AssetStore::registerKind<AudioClip>(
      ".wav", "", [](const std::vector<uint8_t>& bytes, const std::string& path, std::string& error) {
        // The clip is named after the last path part with its ending: "Sounds/hit.wav" gives
        // "hit.wav". Without a slash, npos + 1 wraps to 0 and the whole path is the name.
        auto clip = AudioClip::fromWav(bytes, path.substr(path.find_last_of('/') + 1));
        if (!clip) error = "not a readable WAV file";
        return clip;
      });
}

namespace {

// These limits hold for decoded and handed-in samples alike. Channels and rate must never be zero,
// since conversion for the sound device divides by them.
constexpr int kMaxChannels = 8;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;

// WAV numbers are little-endian; joining single bytes works at any alignment and on any host. The
// bytes 34 12 (hex) give 0x1234.
uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t readU32(const uint8_t* p) {
  // Each byte is widened to unsigned before the shift, as a high byte shifted by 24 would overflow
  // a signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void putU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xff));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}
void putU32(std::vector<uint8_t>& out, uint32_t v) {
  putU16(out, v & 0xffff);
  putU16(out, v >> 16);
}
void putTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

enum class Encoding { Int, Float };

struct Format {
  Encoding encoding = Encoding::Int;
  int channels = 0;
  int rate = 0;
  int bits = 0;
  int blockAlign = 0;
};

// Reads one sample of f.bits / 8 bytes at p. It relies on parseFormat having accepted the format,
// so float means 32 bits and the default case is 32-bit integer.
int16_t toS16(const uint8_t* p, const Format& f) {
  if (f.encoding == Encoding::Float) {
    float v;
    std::memcpy(&v, p, sizeof v);
    // NaN and infinity become silence, as rounding them to an integer has no defined result.
    // Finite values are clamped, so 1.0 gives 32767 and -1.0 gives -32767.
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(v * 32767.0f));
  }
  switch (f.bits) {
    case 8:
      // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
      // 255 becomes 32512.
      return static_cast<int16_t>((static_cast<int>(p[0]) - 128) * 256);
    case 16:
      return static_cast<int16_t>(readU16(p));
    case 24:
      // Skipping the lowest byte keeps the top 16 bits without rounding: the bytes 56 34 12 (hex)
      // give 0x1234.
      return static_cast<int16_t>(readU16(p + 1));
    default:
      return static_cast<int16_t>(readU16(p + 2));
  }
}

// Checks a fmt chunk; returns the reason it is unusable, or nullopt when it is fine.
std::optional<std::string> parseFormat(const uint8_t* p, uint32_t size, Format& f) {
  if (size < 16) return "fmt chunk is " + std::to_string(size) + " bytes, needs 16";
  uint16_t tag = readU16(p);
  f.channels = readU16(p + 2);
  // Capped so that a huge rate can't turn negative as an int; the range check below then refuses
  // it.
  f.rate = static_cast<int>(std::min<uint32_t>(readU32(p + 4), 0x7fffffff));
  f.blockAlign = readU16(p + 12);
  f.bits = readU16(p + 14);
  // The extensible form keeps its real encoding in the sub-format, so the tag is replaced before
  // the encoding is chosen.
  if (tag == 0xFFFE) {
    if (size < 40) return std::string("extensible fmt chunk is too short");
    tag = readU16(p + 24);  // first two bytes of the sub-format GUID
  }
  if (tag == 1) {
    f.encoding = Encoding::Int;
    if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32)
      return "unsupported PCM sample size " + std::to_string(f.bits) + " bits";
  } else if (tag == 3) {
    f.encoding = Encoding::Float;
    if (f.bits != 32) return "unsupported float sample size " + std::to_string(f.bits) + " bits";
  } else {
    return "unsupported encoding " + std::to_string(tag) + " (only PCM and float)";
  }
  if (f.channels < 1 || f.channels > kMaxChannels) return "unsupported channel count " + std::to_string(f.channels);
  if (f.rate < kMinRate || f.rate > kMaxRate) return "unsupported sample rate " + std::to_string(f.rate);
  // Samples must be tightly packed: 16-bit stereo needs 2 * 2 = 4 bytes per frame. fromWav steps
  // through the data on this basis, and the check also rules out dividing by zero there.
  if (f.blockAlign != f.channels * (f.bits / 8))
    return "block align " + std::to_string(f.blockAlign) + " does not match " + std::to_string(f.channels) +
           " channels of " + std::to_string(f.bits) + " bits";
  return std::nullopt;
}

}  // namespace

AudioClip::AudioClip(std::vector<int16_t> samples, int sampleRate, int channels, std::string name)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), samples_(std::move(samples)) {}

AudioClip::~AudioClip() = default;

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::vector<int16_t> interleaved, int sampleRate, int channels,
                                                  std::string name) {
  if (channels < 1 || channels > kMaxChannels || sampleRate < kMinRate || sampleRate > kMaxRate) {
    log::warning("audio: clip '" + name + "' has an unsupported shape (" + std::to_string(channels) + " channels at " +
                 std::to_string(sampleRate) + " Hz)");
    return nullptr;
  }
  // Five samples in stereo would leave half a frame, so they are refused.
  if (interleaved.empty() || interleaved.size() % static_cast<size_t>(channels) != 0) {
    log::warning("audio: clip '" + name + "' has no whole sample frames");
    return nullptr;
  }
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(interleaved), sampleRate, channels, std::move(name)));
}

std::shared_ptr<AudioClip> AudioClip::fromWav(const std::vector<uint8_t>& bytes, std::string name) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    log::warning("audio: clip '" + name + "' is not a usable WAV file: " + why);
    return nullptr;
  };
  // The length test comes first so that both comparisons stay inside the buffer.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("no RIFF/WAVE header");

  // Chunks may come in any order and the RIFF size is often wrong; walk what is there.
  const uint8_t* fmt = nullptr;
  uint32_t fmtSize = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  bool truncated = false;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const uint8_t* head = bytes.data() + pos;
    const uint32_t size = readU32(head + 4);
    const size_t body = pos + 8;
    const size_t room = bytes.size() - body;
    if (std::memcmp(head, "data", 4) == 0) {
      // The first data chunk counts and later ones are skipped; the same goes for fmt.
      if (!data) {
        data = bytes.data() + body;
        // Streaming writers leave the size unset; take what the file holds.
        truncated = size > room;
        dataSize = std::min<size_t>(size, room);
      }
    } else if (size > room) {
      // Only a data chunk may claim more than the file holds; any other chunk that does so makes
      // the file unusable.
      return fail("chunk '" + std::string(reinterpret_cast<const char*>(head), 4) + "' runs past the end of the file");
    } else if (std::memcmp(head, "fmt ", 4) == 0 && !fmt) {
      fmt = head + 8;
      fmtSize = size;
    }
    // Nothing can follow an overlong data chunk, so a fmt chunk must have come before it.
    if (size > room) break;
    // A chunk of 5 bytes moves pos on by 8 + 5 + 1 = 14.
    pos = body + size + (size & 1u);  // chunks are padded to even sizes
  }
  if (!fmt) return fail("no fmt chunk");
  if (!data) return fail("no data chunk");

  Format f;
  if (auto why = parseFormat(fmt, fmtSize, f)) return fail(*why);
  // Rounds down, so a partial last frame is dropped: 10 bytes at 4 per frame give 2 frames.
  const size_t frames = dataSize / static_cast<size_t>(f.blockAlign);
  if (frames == 0) return fail("no sample frames");
  if (truncated)
    log::warning("audio: clip '" + name + "' has a data chunk longer than the file; using " + std::to_string(frames) +
                 " frames");

  std::vector<int16_t> samples(frames * static_cast<size_t>(f.channels));
  const size_t width = static_cast<size_t>(f.bits / 8);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = toS16(data + i * width, f);
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(samples), f.rate, f.channels, std::move(name)));
}

std::shared_ptr<AudioClip> AudioClip::fromFile(const std::string& path) {
  // The name here has no folder or ending: "Sounds/hit.wav" gives "hit".
  std::string name = std::filesystem::path(path).stem().string();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log::warning("audio: cannot open clip file " + path);
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return fromWav(bytes, std::move(name));
}

// Writes a 44-byte header and then 16-bit PCM. Two stereo frames are 4 samples, so dataBytes is 8,
// blockAlign is 4 and the result has 52 bytes.
std::vector<uint8_t> encodeWav(const std::vector<int16_t>& interleaved, int sampleRate, int channels) {
  const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
  const uint32_t blockAlign = static_cast<uint32_t>(channels) * 2;
  std::vector<uint8_t> out;
  putTag(out, "RIFF");
  // The RIFF size leaves out the tag and the size field itself: 44 - 8 = 36 header bytes plus the
  // data.
  putU32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  putU32(out, 16);
  putU16(out, 1);
  putU16(out, static_cast<uint32_t>(channels));
  putU32(out, static_cast<uint32_t>(sampleRate));
  // Bytes per second, for example 44100 * 4 = 176400 for stereo.
  putU32(out, static_cast<uint32_t>(sampleRate) * blockAlign);
  putU16(out, blockAlign);
  putU16(out, 16);
  putTag(out, "data");
  putU32(out, dataBytes);
  out.reserve(44 + dataBytes);
  for (int16_t s : interleaved) putU16(out, static_cast<uint16_t>(s));
  return out;
}

}  // namespace ax
