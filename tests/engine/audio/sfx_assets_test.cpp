// The checked-in sound effects: the generator still writes exactly these bytes,
// and every clip is fit to play.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;

// In sound-slot order.
const std::vector<std::string> kNames = {
    "Accept",    "Buy",   "Coin",         "Decline",      "Win",           "Lose",  "GetSkin",
    "Random",    "Crash", "Disassemble",  "Finish_Cheer", "Finish_Line",   "Merge", "Punch",
    "PlayerDie", "Axe",   "Construction", "Stomping",     "MonsterScream",
};

// Built from a path fixed at compile time, so the tests find the clips from whatever directory
// they are run in.
const fs::path kDir = fs::path(AX_ASSETS_DIR) / "Audio" / "SFX";

// Reads through stream buffer iterators, which skip no whitespace, so the bytes arrive unchanged.
// A file that can't be opened gives an empty vector, not an error.
std::vector<uint8_t> readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns a set because directory order is unspecified; files with other extensions are ignored.
std::set<std::string> wavStems(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".wav") out.insert(e.path().stem().string());
  return out;
}

std::shared_ptr<ax::AudioClip> load(const std::string& name) {
  return ax::AudioClip::fromFile((kDir / (name + ".wav")).string());
}

TEST(SfxAssets, GeneratorReproducesTheCheckedInClips) {
  // The process id keeps test runs going on at the same time out of each other's directory, and
  // the removal below clears leftovers from an earlier process with the same id.
  const fs::path out = fs::temp_directory_path() / ("ax_sfxgen_" + std::to_string(getpid()));
  fs::remove_all(out);
  const std::string cmd = std::string(AX_BINARY_DIR) + "/tools/sfxgen " + out.string() + " > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::set<std::string> expected(kNames.begin(), kNames.end());
  // Both directories are held against the list, so a clip that is missing or extra on either side
  // fails here before any bytes are compared.
  EXPECT_EQ(wavStems(out), expected);
  EXPECT_EQ(wavStems(kDir), expected);
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    const auto fresh = readAll(out / (name + ".wav"));
    const auto stored = readAll(kDir / (name + ".wav"));
    // Without this, two unreadable files would both read as empty and pass as equal.
    ASSERT_FALSE(fresh.empty());
    EXPECT_TRUE(fresh == stored) << "assets/Audio/SFX/" << name
                                 << ".wav differs from the generator's output; rerun tools/sfxgen";
  }
  fs::remove_all(out);
}

TEST(SfxAssets, EveryClipIsShortMonoAndNeitherSilentNorClipped) {
  uintmax_t total = 0;
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    // Must exist before the load, so that a warning logged while reading the file is counted
    // below.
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
    // Widened to int first, so the lowest sample, -32768, gives 32768 and fails the upper bound
    // instead of overflowing.
    for (int16_t s : clip->samples()) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // The loudest sample must exceed 10922, a third of full scale, and stay short of 32767, where
    // clipping would flatten it.
    EXPECT_GT(peak, 32767 / 3);
    EXPECT_LT(peak, 32767);
    total += fs::file_size(kDir / (name + ".wav"));
  }
  // One megabyte is the budget for the 19 files together, headers included.
  EXPECT_LT(total, 1024u * 1024u);
}

TEST(SfxAssets, OneShotsStartAndEndAtRest) {
  for (const std::string& name : kNames) {
    // This one is played as a loop, so what matters is the join of its end to its start, which the
    // next test measures.
    if (name == "Construction") continue;
    SCOPED_TRACE(name);
    auto clip = load(name);
    ASSERT_NE(clip, nullptr);
    // 64 is about 0.2 % of full scale, small enough that starting or ending there makes no audible
    // step.
    EXPECT_LT(std::abs(clip->samples().front()), 64);
    EXPECT_LT(std::abs(clip->samples().back()), 64);
  }
}

TEST(SfxAssets, ConstructionLoopsWithoutAClick) {
  auto clip = load("Construction");
  ASSERT_NE(clip, nullptr);
  const auto& s = clip->samples();
  const size_t n = s.size();
  const size_t window = 220;  // 10 ms each side of the seam
  // More than 880 samples, so the windows at the two ends can't overlap.
  ASSERT_GT(n, 4 * window);
  int local = 0;
  // Finds the largest step between neighbouring samples near either end. At i = 1 that is s[0] to
  // s[1] and s[n-2] to s[n-1]; the wrap itself is left out.
  for (size_t i = 1; i < window; ++i) {
    local = std::max(local, std::abs(s[i] - s[i - 1]));
    local = std::max(local, std::abs(s[n - i] - s[n - i - 1]));
  }
  // The step heard when the loop wraps. It passes if it is no larger than the steps the sound
  // makes anyway around it.
  const int seam = std::abs(s[0] - s[n - 1]);
  EXPECT_LE(seam, local) << "the jump from the last sample back to the first is a click";
  // The loop is not just silence at the seam either: the sound carries across it.
  EXPECT_GT(local, 0);
}

}  // namespace
