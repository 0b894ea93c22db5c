// What the mixer really outputs, captured through SDL's disk audio driver.
// The test clips are flat levels (or a ramp) at the device's own rate, so every
// output sample tells which sounds were mixed into it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_voice.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "tests/support/platform_needs.h"

namespace {

constexpr int kRate = 44100;
// One mixer buffer: two sounds started in the same frame may still land one buffer apart.
constexpr long kSlack = 1024;

std::shared_ptr<ax::AudioClip> level(int value, size_t frames, const std::string& name) {
  return ax::AudioClip::fromSamples(std::vector<int16_t>(frames, static_cast<int16_t>(value)), kRate, 1, name);
}

class DiskAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    AX_NEEDS(axtest::Need::DiskAudio);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ =
        std::filesystem::temp_directory_path() / ("ax_audio_" + std::to_string(getpid()) + "_" + info->name() + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    // Write a buffer every 4 ms instead of every 23: the test hears five times faster than real time.
    setenv("SDL_DISKAUDIODELAY", "4", 1);
    ax::LogCapture quiet;
    ASSERT_TRUE(ax::Audio::open(false)) << "the disk audio driver did not open";
    ASSERT_FALSE(ax::Audio::isSilent());
    ASSERT_EQ(ax::Audio::deviceRate(), kRate);
    channels_ = ax::Audio::deviceChannels();
    ASSERT_GE(channels_, 1);
  }

  void TearDown() override {
    ax::Audio::close();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }

  long framesWritten() const {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path_, ec);
    return ec ? 0 : static_cast<long>(bytes / (2 * static_cast<size_t>(channels_)));
  }

  // Lets the device mix at least `frames` more frames (plus what was still buffered).
  void pump(long frames) {
    const long target = framesWritten() + frames + 2 * kSlack;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (framesWritten() < target) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the disk driver stopped writing";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Closes the device and returns the first channel of everything it wrote.
  std::vector<int> capture() {
    ax::Audio::close();
    std::ifstream in(path_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> left;
    const size_t stride = 2 * static_cast<size_t>(channels_);
    for (size_t i = 0; i + stride <= bytes.size(); i += stride) {
      int16_t s;
      std::memcpy(&s, bytes.data() + i, 2);
      left.push_back(s);
    }
    return left;
  }

  std::filesystem::path path_;
  int channels_ = 0;
};

struct Stretch {
  int value;
  long length;
};

// The output as runs of equal samples, without the silence before the first sound.
std::vector<Stretch> runs(const std::vector<int>& s) {
  std::vector<Stretch> out;
  size_t i = 0;
  while (i < s.size() && s[i] == 0) ++i;
  for (; i < s.size(); ++i) {
    if (out.empty() || out.back().value != s[i]) out.push_back({s[i], 0});
    out.back().length++;
  }
  return out;
}

long framesAt(const std::vector<int>& s, int value) { return std::count(s.begin(), s.end(), value); }

TEST_F(DiskAudio, TwoOneShotsStartedTogetherBothPlayInFull) {
  const long nA = 11025;  // 0.25 s
  const long nB = 17640;  // 0.40 s
  ax::AudioVoice voice;
  voice.playOneShot(level(3000, nA, "A"));
  voice.playOneShot(level(5000, nB, "B"));
  EXPECT_EQ(voice.activeOneShots(), 2);
  pump(nB);
  EXPECT_EQ(voice.activeOneShots(), 0);
  const std::vector<int> out = capture();

  // Every sample of both clips reached the output, none twice.
  long long sum = 0;
  for (int v : out) sum += v;
  EXPECT_EQ(sum, 3000LL * nA + 5000LL * nB);
  // They overlapped: A sounded on top of B for A's whole length.
  EXPECT_NEAR(framesAt(out, 8000), nA, kSlack);
  EXPECT_EQ(framesAt(out, 8000) + framesAt(out, 3000), nA);
  EXPECT_EQ(framesAt(out, 5000) + framesAt(out, 8000), nB);
}

TEST_F(DiskAudio, LoudOverlapsAreTurnedDownAndNeverClip) {
  // Three loud tones at once sum to nearly twice full scale: the mix is held under its ceiling
  // (-1 dBFS) instead of clipping, then lets a quiet sound through untouched once they are over.
  const long n = 8820;  // 0.2 s
  std::vector<int16_t> tone(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i)
    tone[static_cast<size_t>(i)] =
        static_cast<int16_t>(std::lround(20000.0 * std::sin(2.0 * 3.14159265358979 * 441.0 * i / kRate)));
  auto loud = ax::AudioClip::fromSamples(tone, kRate, 1, "Crash");
  ax::AudioVoice voice;
  for (int i = 0; i < 3; ++i) voice.playOneShot(loud);
  pump(n + kRate);  // and a second for the mix to come back up
  voice.playOneShot(level(3000, 4410, "Coin"));
  pump(4410);
  const std::vector<int> out = capture();
  int peak = 0;
  long fullScale = 0;
  for (int v : out) {
    peak = std::max(peak, std::abs(v));
    fullScale += v >= 32767 || v <= -32767;
  }
  EXPECT_EQ(fullScale, 0) << "clipped samples";
  EXPECT_LE(peak, 29204);
  EXPECT_GT(peak, 27000) << "turned down to the ceiling, not below it";
  EXPECT_EQ(framesAt(out, 3000), 4410) << "the quiet sound after them passes exactly";
}

TEST_F(DiskAudio, OverlappingOneShotsGrowTheMixer) {
  const long n = 4410;
  const int count = 40;  // more than the mixer starts with
  ax::AudioVoice voice;
  auto clip = level(500, n, "Coin");
  for (int i = 0; i < count; ++i) voice.playOneShot(clip);
  EXPECT_EQ(voice.activeOneShots(), count);
  EXPECT_GE(ax::Audio::mixerChannels(), count);
  pump(n);
  const std::vector<int> out = capture();
  long long sum = 0;
  for (int v : out) sum += v;
  EXPECT_EQ(sum, 500LL * count * n);
}

TEST_F(DiskAudio, SecondPlayRestartsTheLoopFromItsBeginning) {
  // A ramp, so every output sample tells its position in the clip.
  const long period = 4410;
  std::vector<int16_t> ramp(static_cast<size_t>(period));
  for (long i = 0; i < period; ++i) ramp[static_cast<size_t>(i)] = static_cast<int16_t>(1000 + 6 * i);
  ax::AudioVoice voice;
  voice.setClip(ax::AudioClip::fromSamples(ramp, kRate, 1, "Construction"));
  voice.setLoop(true);
  voice.play();
  pump(period * 3 + period / 2);
  EXPECT_TRUE(voice.isPlaying());
  voice.play();
  pump(period * 3);
  EXPECT_TRUE(voice.isPlaying());
  voice.stop();
  EXPECT_FALSE(voice.isPlaying());
  pump(kSlack);
  const std::vector<int> out = capture();

  size_t first = 0;
  while (first < out.size() && out[first] == 0) ++first;
  size_t last = out.size();
  while (last > first && out[last - 1] == 0) --last;
  ASSERT_LT(first, last) << "nothing was played";
  EXPECT_EQ(out[first], 1000);
  // Only one copy ever sounds, and every segment starts at the clip's first sample.
  std::vector<long> segments;
  long len = 0;
  for (size_t i = first; i < last; ++i) {
    const int v = out[i];
    ASSERT_TRUE(v >= 1000 && v < 1000 + 6 * period && (v - 1000) % 6 == 0) << "sample " << v << " at " << i;
    if (i > first && v < out[i - 1]) {
      EXPECT_EQ(v, 1000) << "restarted mid-clip at " << i;
      segments.push_back(len);
      len = 0;
    }
    len++;
  }
  segments.push_back(len);  // cut by stop()
  ASSERT_GE(segments.size(), 6u);
  // Looping passes are whole clips; exactly one pass was cut short by the restart.
  size_t shortPass = segments.size();
  for (size_t k = 0; k + 1 < segments.size(); ++k) {
    if (segments[k] != period) {
      EXPECT_EQ(shortPass, segments.size()) << "more than one pass was cut short";
      shortPass = k;
    }
  }
  ASSERT_LT(shortPass, segments.size()) << "the second play did not restart the loop";
  EXPECT_GE(shortPass, 2u) << "the loop did not repeat before the restart";
  EXPECT_GE(segments.size() - shortPass, 3u) << "the loop did not repeat after the restart";
}

TEST_F(DiskAudio, MuteSilencesARunningLoopAtOnceAndUnmuteBringsSoundBack) {
  const long loopLen = 2205;  // 0.05 s, repeats many times
  const long shotLen = 4410;
  ax::AudioVoice voice;
  voice.setClip(level(4000, loopLen, "Construction"));
  voice.setLoop(true);
  auto shot = level(9000, shotLen, "Coin");
  voice.play();
  pump(8820);
  voice.setMute(true);
  pump(4410);
  voice.playOneShot(shot);  // muted: must stay silent even after it ends
  pump(shotLen + 8820);
  EXPECT_TRUE(voice.isPlaying());  // muted, not stopped
  voice.setMute(false);
  voice.playOneShot(shot);
  pump(shotLen + 4410);
  voice.stop();
  pump(kSlack);
  const std::vector<int> out = capture();

  const std::vector<Stretch> r = runs(out);
  ASSERT_GE(r.size(), 4u);
  // The loop sounded, longer than one pass of its clip.
  EXPECT_EQ(r[0].value, 4000);
  EXPECT_GE(r[0].length, 8820 - kSlack);
  // Then nothing at all while muted, the muted one-shot included.
  EXPECT_EQ(r[1].value, 0);
  EXPECT_GE(r[1].length, 4410 + shotLen + 8820 - 2 * kSlack);
  // Unmuted: the loop and the new one-shot are heard again, the one-shot in full.
  EXPECT_NE(r[2].value, 0);
  EXPECT_NEAR(framesAt(out, 13000), shotLen, kSlack);
  EXPECT_EQ(framesAt(out, 9000), 0);
  EXPECT_GT(framesAt(out, 4000), r[0].length);
}

TEST_F(DiskAudio, VolumeScalesTheOutput) {
  const long n = 4410;
  ax::AudioVoice voice;
  auto clip = level(8000, n, "Axe");
  voice.playOneShot(clip, 0.5f);
  pump(n);
  voice.setVolume(0.5f);
  voice.playOneShot(clip, 0.5f);
  pump(n);
  const std::vector<int> out = capture();
  EXPECT_EQ(framesAt(out, 4000), n);
  EXPECT_EQ(framesAt(out, 2000), n);
}

TEST_F(DiskAudio, ClipsAtOtherRatesKeepTheirLength) {
  // The game's clips are 22050 Hz mono; the device runs at 44100 Hz stereo.
  const int rate = 22050;
  std::vector<int16_t> s(static_cast<size_t>(rate / 5));  // 0.2 s
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * static_cast<double>(i) / rate));
  ax::AudioVoice voice;
  voice.playOneShot(ax::AudioClip::fromSamples(s, rate, 1, "Merge"));
  pump(kRate / 5);
  const std::vector<int> out = capture();
  size_t first = 0;
  while (first < out.size() && std::abs(out[first]) < 100) ++first;
  size_t last = out.size();
  while (last > first && std::abs(out[last - 1]) < 100) --last;
  EXPECT_NEAR(static_cast<double>(last - first), kRate / 5.0, kRate * 0.01);
  int peak = 0;
  for (int v : out) peak = std::max(peak, std::abs(v));
  EXPECT_NEAR(peak, 8000, 400);
}

TEST_F(DiskAudio, ResampledLoopCarriesAcrossItsSeam) {
  // A loud 1 kHz tone, exactly 100 cycles long at the game's 22050 Hz: looped,
  // it is one unbroken sine, and so must be the device's 44100 Hz copy.
  const int rate = 22050;
  const long n = rate / 10;
  const double amp = 16000.0;
  const double w = 2.0 * 3.14159265358979323846 * 1000.0;
  std::vector<int16_t> s(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i)
    s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amp * std::sin(w * i / rate)));
  ax::AudioVoice voice;
  voice.setClip(ax::AudioClip::fromSamples(s, rate, 1, "Construction"));
  voice.setLoop(true);
  voice.play();
  pump(6 * n);
  const std::vector<int> out = capture();
  long firstSound = 0;
  while (firstSound < static_cast<long>(out.size()) && out[firstSound] == 0) ++firstSound;
  const long start = firstSound / kSlack * kSlack;  // plays begin on a mixer buffer
  ASSERT_GT(static_cast<long>(out.size()), start + 4 * n + 100);
  auto error = [&](long j) { return std::fabs(out[static_cast<size_t>(start + j)] - amp * std::sin(w * j / kRate)); };
  double seam = 0, middle = 0;
  for (long k = -60; k < 60; ++k) {
    seam = std::max(seam, error(2 * n + k));  // where the first pass wraps into the second
    middle = std::max(middle, error(3 * n + k));
  }
  EXPECT_LT(seam, 2.0 * middle + 0.002 * amp) << "the loop's seam is audible (middle error " << middle << ")";
}

TEST_F(DiskAudio, SourceMuteFieldSilencesItsLoopWithinTheFrame) {
  ax::World world;
  auto* source = world.createObject("Builder")->addComponent<ax::AudioSource>();
  source->clip = level(4000, 2205, "Construction");
  source->loop = true;
  source->play();
  pump(8820);
  source->mute = true;  // as a settings toggle would
  world.frame(1.0f / 60.0f);
  pump(8820);
  EXPECT_TRUE(source->isPlaying());
  source->stop();
  const std::vector<int> out = capture();
  const std::vector<Stretch> r = runs(out);
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[0].value, 4000);
  EXPECT_EQ(r[1].value, 0);
  EXPECT_EQ(r.size(), 2u) << "sound came back after the mute";
  EXPECT_GE(r[1].length, 8820 - kSlack);
}

// A device that will not open leaves the game silent, and a later open on the same driver
// (and then on another one) still gets its device: the sound system kept up after the failure
// serves the next open.
TEST(DiskAudioDevice, AFailedOpenRunsSilentAndLaterOpensStillGetADevice) {
  AX_NEEDS(axtest::Need::DiskAudio);
  ax::LogCapture log;
  const auto dir = std::filesystem::temp_directory_path() / ("ax_audio_reopen_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (dir / "no-such-folder" / "out.raw").c_str(), 1);
  EXPECT_FALSE(ax::Audio::open(false));
  EXPECT_TRUE(ax::Audio::isSilent());
  EXPECT_TRUE(log.contains(ax::LogLevel::Warning, "running silent"));

  setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
  EXPECT_TRUE(ax::Audio::open(false)) << "the open after the failed one";
  EXPECT_FALSE(ax::Audio::isSilent());
  ax::Audio::close();
  EXPECT_TRUE(ax::Audio::isSilent());

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_DISKAUDIOFILE");
  EXPECT_TRUE(ax::Audio::open(false)) << "another driver asked for";
  ax::Audio::close();
  std::filesystem::remove_all(dir);
}

}  // namespace
