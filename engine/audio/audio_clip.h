#pragma once
// A decoded sound: interleaved 16-bit samples plus their rate and channel count.
// Decoding needs no audio device, so clips load the same way headless; the
// device-format copy the mixer plays is made on first play and cached.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ax {

class AudioClip {
 public:
  /// Decodes a RIFF/WAVE file (integer PCM of 8, 16, 24 or 32 bits, or 32-bit float);
  /// bad bytes log one warning naming the clip and give nullptr.
  static std::shared_ptr<AudioClip> fromWav(const std::vector<uint8_t>& bytes, std::string name);
  /// Reads and decodes a WAV file from disk; the clip is named after the file's stem.
  static std::shared_ptr<AudioClip> fromFile(const std::string& path);
  /// Wraps interleaved samples; nullptr (with a warning) when the shape is invalid or empty.
  static std::shared_ptr<AudioClip> fromSamples(std::vector<int16_t> interleaved, int sampleRate, int channels,
                                                std::string name);

  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;
  ~AudioClip();

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  /// Number of sample frames (one sample per channel each).
  size_t frames() const { return samples_.size() / static_cast<size_t>(channels_); }
  /// Duration in seconds.
  float length() const { return static_cast<float>(frames()) / static_cast<float>(sampleRate_); }
  /// Interleaved samples, frames() * channels() of them.
  const std::vector<int16_t>& samples() const { return samples_; }

 private:
  AudioClip(std::vector<int16_t> samples, int sampleRate, int channels, std::string name);
  friend class Audio;

  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<int16_t> samples_;
  // The mixer's copy of the samples in the open device's format; owned by the device code.
  mutable std::shared_ptr<void> device_;
};

/// Encodes interleaved 16-bit samples as a canonical 44-byte-header PCM WAV file.
std::vector<uint8_t> encodeWav(const std::vector<int16_t>& interleaved, int sampleRate, int channels);

}  // namespace ax
