// The checked-in sound effects and music: the generator still writes exactly these bytes,
// and every clip is fit to play.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "tests/support/platform_needs.h"

namespace {

namespace fs = std::filesystem;

// In sound-slot order.
const std::vector<std::string> kNames = {
    "Accept",    "Buy",   "Coin",         "Decline",      "Win",           "Lose",  "GetSkin",
    "Random",    "Crash", "Disassemble",  "Finish_Cheer", "Finish_Line",   "Merge", "Punch",
    "PlayerDie", "Axe",   "Construction", "Stomping",     "MonsterScream",
};

// The two folders below are built from this one when the program starts, in the order written, so
// it must stay above them.
const fs::path kAudio = fs::path(AX_ASSETS_DIR) / "Audio";
const fs::path kDir = kAudio / "SFX";
const fs::path kMusicDir = kAudio / "BGM";

// A file that cannot be opened gives an empty vector, not an error, so callers must check for
// empty before they compare two results.
std::vector<uint8_t> readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Directory order is unspecified, so the names go into a set. Files with another extension are
// ignored, and a missing folder throws.
std::set<std::string> wavStems(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".wav") out.insert(e.path().stem().string());
  return out;
}

std::shared_ptr<ax::AudioClip> load(const std::string& name) {
  return ax::AudioClip::fromFile((kDir / (name + ".wav")).string());
}

// Runs the generator into a temporary folder of this process, compares the sets of names, then
// compares each file byte for byte.
TEST(SfxAssets, GeneratorReproducesTheCheckedInClips) {
  AX_NEEDS(axtest::Need::Generators);
  const fs::path out = fs::temp_directory_path() / ("ax_sfxgen_" + std::to_string(getpid()));
  // Files left by an earlier run with the same process id would show up as extra names.
  fs::remove_all(out);
  const std::string cmd = std::string(AX_BINARY_DIR) + "/tools/sfxgen " + out.string() + " > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::set<std::string> expected(kNames.begin(), kNames.end());
  // Comparing whole sets catches an extra file as well as a missing one, in the fresh output and
  // in the assets alike.
  EXPECT_EQ(wavStems(out / "SFX"), expected);
  EXPECT_EQ(wavStems(kDir), expected);
  EXPECT_EQ(wavStems(out / "BGM"), std::set<std::string>{"Theme"});
  EXPECT_EQ(wavStems(kMusicDir), std::set<std::string>{"Theme"});
  std::vector<fs::path> files;
  for (const std::string& name : kNames) files.push_back(fs::path("SFX") / (name + ".wav"));
  files.push_back(fs::path("BGM") / "Theme.wav");
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const auto fresh = readAll(out / file);
    const auto stored = readAll(kAudio / file);
    // Without this, two unreadable files would both be empty and count as equal.
    ASSERT_FALSE(fresh.empty());
    EXPECT_TRUE(fresh == stored) << "assets/Audio/" << file.string()
                                 << " differs from the generator's output; rerun tools/sfxgen assets/Audio";
  }
  fs::remove_all(out);
}

TEST(SfxAssets, EveryClipIsShortMonoAndNeitherSilentNorClipped) {
  uintmax_t total = 0;
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    // A new capture for each clip, so a warning is reported under the name that caused it.
    ax::LogCapture log;
    auto clip = load(name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(log.count(ax::LogLevel::Warning), 0u);
    EXPECT_EQ(clip->name(), name);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->sampleRate(), 22050);
    EXPECT_GT(clip->length(), 0.04f);
    EXPECT_LE(clip->length(), 2.0f);
    int peak = 0;
    // Widened to int, a sample of -32768 gives a peak of 32768 and fails the upper bound below.
    for (int16_t s : clip->samples()) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // At least a third of full scale, 10922 after integer division.
    EXPECT_GT(peak, 32767 / 3);
    EXPECT_LT(peak, 32767);
    total += fs::file_size(kDir / (name + ".wav"));
  }
  // One megabyte is the budget for all the effects together, not for each.
  EXPECT_LT(total, 1024u * 1024u);
}

TEST(SfxAssets, OneShotsStartAndEndAtRest) {
  for (const std::string& name : kNames) {
    // This one is played as a loop, so its ends must meet each other rather than rest near zero;
    // expectSeamless checks that.
    if (name == "Construction") continue;
    SCOPED_TRACE(name);
    auto clip = load(name);
    ASSERT_NE(clip, nullptr);
    // A clip that begins or ends far from zero makes the output jump, which is heard as a click.
    EXPECT_LT(std::abs(clip->samples().front()), 64);
    EXPECT_LT(std::abs(clip->samples().back()), 64);
  }
}

// The jump from a loop's last sample back to its first is no bigger than the steps beside it.
void expectSeamless(const std::shared_ptr<ax::AudioClip>& clip) {
  // A failed ASSERT leaves only this helper, not the test that called it, so a caller that goes on
  // to use the clip must check for null itself.
  ASSERT_NE(clip, nullptr);
  const auto& s = clip->samples();
  const size_t n = s.size();
  const size_t window = 220;  // 10 ms each side of the seam
  // Keeps the indexes below in range and the two windows apart: the clip needs more than 880
  // samples.
  ASSERT_GT(n, 4 * window);
  int local = 0;
  for (size_t i = 1; i < window; ++i) {
    // The largest step between neighbours near either end is the yardstick. If it is 900, a seam
    // of 850 passes and one of 1000 fails.
    local = std::max(local, std::abs(s[i] - s[i - 1]));
    local = std::max(local, std::abs(s[n - i] - s[n - i - 1]));
  }
  const int seam = std::abs(s[0] - s[n - 1]);
  EXPECT_LE(seam, local) << "the jump from the last sample back to the first is a click";
  // The loop is not just silence at the seam either: the sound carries across it.
  EXPECT_GT(local, 0);
}

TEST(SfxAssets, ConstructionLoopsWithoutAClick) { expectSeamless(load("Construction")); }

TEST(SfxAssets, TheMusicIsASmallSeamlessLoopThatStaysUnderTheEffects) {
  ax::LogCapture log;
  auto music = ax::AudioClip::fromFile((kMusicDir / "Theme.wav").string());
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(log.count(ax::LogLevel::Warning), 0u);
  EXPECT_EQ(music->channels(), 1);
  EXPECT_EQ(music->sampleRate(), 22050);
  EXPECT_GE(music->length(), 16.0f);
  EXPECT_LE(music->length(), 30.0f);
  EXPECT_LT(fs::file_size(kMusicDir / "Theme.wav"), 1400u * 1024u);
  expectSeamless(music);
  // Never silent for long (every bar has its beat and tune), and softer than the effects.
  const auto& s = music->samples();
  // Two seconds, or 44100 samples. The loop below checks whole bars only and skips a shorter rest
  // at the end.
  const size_t bar = 22050 * 2;
  int musicPeak = 0;
  for (size_t from = 0; from + bar <= s.size(); from += bar) {
    double energy = 0;
    // Summed as double because a loud bar's squares go far beyond the range of an int.
    for (size_t i = from; i < from + bar; ++i) energy += double(s[i]) * s[i];
    // The root mean square of each bar must exceed 5% of full scale, about 1638.
    EXPECT_GT(std::sqrt(energy / bar), 32767 * 0.05) << "a quiet stretch at " << from / 22050.0 << " s";
  }
  for (int16_t v : s) musicPeak = std::max(musicPeak, std::abs(static_cast<int>(v)));
  int quietestEffect = 32767;
  for (const std::string& name : kNames) {
    int peak = 0;
    // The clip is held while its samples are read: a range-for over load(name)->samples() would
    // read them after the temporary that owns the clip is gone.
    const auto clip = load(name);
    for (int16_t v : clip->samples()) peak = std::max(peak, std::abs(static_cast<int>(v)));
    quietestEffect = std::min(quietestEffect, peak);
  }
  // Peaks are compared with a margin of a tenth of full scale, 3276: if the quietest effect peaks
  // at 12000, the music must stay below 15276.
  EXPECT_LT(musicPeak, quietestEffect + 32767 / 10) << "the track itself is no louder than an effect";
}

}  // namespace
