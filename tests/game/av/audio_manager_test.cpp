/*
 * Checks how sound effects, the construction loop and music are loaded, played, muted and saved,
 * against the real assets unless a test swaps in its own. The fixture opens the audio service,
 * clears the play log and fetches the manager; most tests then run the preload task to its end
 * before playing. One group of tests reads the play log and the state of the audio sources while
 * the world is stepped by hand. The disk variant replaces only the way audio is opened and
 * measures the samples the device thread writes to a file, so it waits in real time as well as in
 * game frames.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/assets/asset_store.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/world.h"
#include "game/av/AudioManager.h"
#include "game/core/Const.h"
#include "game/session/GameManager.h"
#include "game/session/UserData.h"
#include "tests/engine/prefs/prefs_test_util.h"
#include "tests/support/platform_needs.h"
#include "tests/support/real_assets.h"
#include "tests/support/temp_assets.h"

using namespace ax;

namespace {

// Indexed by effect number: the preload test compares entry i with the name of the clip in slot i,
// so this order must match the SFX values. Construction, for example, sits where SFX::BUILD
// points.
const char* const kClipNames[Const::TOTAL_SFX] = {
    "Accept",    "Buy",   "Coin",         "Decline",      "Win",          "Lose",  "GetSkin",
    "Random",    "Crash", "Disassemble",  "Finish_Cheer", "Finish_Line",  "Merge", "Punch",
    "PlayerDie", "Axe",   "Construction", "Stomping",     "MonsterScream"};

// The real assets, the store pointed at a scratch profile, and the sound service.
class AudioManagerTest : public ::testing::Test {
 protected:
  // The profile is opened before the audio and the manager, since the mute tests save into it.
  // openAudio is virtual so that a derived fixture can pick another driver, and the play log is
  // cleared after opening so every test counts from zero.
  void SetUp() override {
    ASSERT_TRUE(assets.profileOpen());
    openAudio();
    Audio::resetPlays();
    am = AudioManager::Instance().get();
    ASSERT_NE(am, nullptr);
  }
  // The device is closed here, while the world and its sources still exist; the fixture's members
  // are destroyed only after TearDown returns.
  void TearDown() override { Audio::close(); }
  virtual void openAudio() {
    LogCapture quiet;
    Audio::open(true);
  }
  // Runs the preload to its end; returns the fixed steps it took.
  uint64_t preload() {
    uint64_t start = Time::fixedStepCount();
    TaskHandle h = am->startTask(am->Preload());
    // EXPECT rather than ASSERT, because gtest's fatal checks need a function that returns void.
    // The limit keeps a stuck load from hanging the test.
    EXPECT_TRUE(world.runUntil([&] { return !h.running(); }, 2000));
    return Time::fixedStepCount() - start;
  }
  std::vector<std::string> playedClips() const {
    std::vector<std::string> out;
    for (const AudioPlay& p : Audio::recentPlays()) out.push_back(p.clip);
    return out;
  }

  World world;
  axtest::RealAssets assets;
  // Borrowed from the singleton in SetUp; the fixture never deletes it.
  AudioManager* am = nullptr;
};

TEST_F(AudioManagerTest, PreloadMakesThreeSourcesAndLoadsTheNineteenClipsOneAfterAnother) {
  EXPECT_TRUE(am->SFXClip.empty()) << "nothing before the preload";
  EXPECT_FALSE(am->audioSourceSFX);
  // No frame is run between this call and the checks below, so the task must create the sources
  // and size both clip lists before its first wait.
  TaskHandle h = am->startTask(am->Preload());
  auto sources = am->gameObject()->getComponents<AudioSource>();
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources[0], am->audioSourceSFX.get());
  EXPECT_EQ(sources[1], am->audioSourceBGM.get());
  EXPECT_EQ(sources[2], am->audioSourceBuild.get());
  EXPECT_FALSE(am->audioSourceSFX->playOnAwake);
  EXPECT_FALSE(am->audioSourceBGM->playOnAwake);
  ASSERT_EQ(am->SFXClip.size(), static_cast<size_t>(Const::TOTAL_SFX));
  ASSERT_EQ(am->BGMClip.size(), static_cast<size_t>(Const::TOTAL_BGM));

  // Entries fill strictly in order, each load in its own fixed steps.
  uint64_t start = Time::fixedStepCount();
  LogCapture logs;
  // A load that never ends leaves the loop after 2000 fixed steps, and the checks after it then
  // report the empty slots.
  while (h.running() && Time::fixedStepCount() - start < 2000) {
    world.frame(Time::kFixedDeltaTime);
    // Counts the loaded clips up to the first gap. With slots 0 to 4 full it is 5, and slots 5 to
    // 18 must then still be empty; a clip loaded out of turn shows up behind the gap.
    size_t filled = 0;
    while (filled < am->SFXClip.size() && am->SFXClip[filled]) ++filled;
    for (size_t i = filled; i < am->SFXClip.size(); ++i) EXPECT_FALSE(am->SFXClip[i]) << "slot " << i << " early";
  }
  // At least one fixed step for each of the 19 effects and one more for the music, 20 in all.
  EXPECT_GE(Time::fixedStepCount() - start, static_cast<uint64_t>(Const::TOTAL_SFX) + 1);
  for (int i = 0; i < Const::TOTAL_SFX; ++i) {
    ASSERT_TRUE(am->SFXClip[static_cast<size_t>(i)]) << kClipNames[i];
    EXPECT_EQ(am->SFXClip[static_cast<size_t>(i)]->name(), kClipNames[i]);
    EXPECT_GT(am->SFXClip[static_cast<size_t>(i)]->length(), 0.02f) << kClipNames[i];
  }
  ASSERT_TRUE(am->BGMClip[0]) << "the music loads after the effects";
  EXPECT_EQ(am->BGMClip[0]->name(), "Theme");
  EXPECT_FLOAT_EQ(am->audioSourceBGM->volume, AudioManager::MUSIC_VOLUME);
  EXPECT_EQ(logs.count(LogLevel::Warning), 0u);
  EXPECT_EQ(Audio::playCount(), 0u) << "loading plays nothing";
}

TEST_F(AudioManagerTest, AMissingClipLeavesItsSlotEmptyAndOnlyThatEffectSilent) {
  // Hides the fixture's member of the same name, so the two writes below go into this temporary
  // set. It has to be filled before the preload runs.
  axtest::TempAssets assets;  // only two clips exist here
  // 2205 mono samples at 22050 Hz make a clip of 0.1 seconds.
  std::vector<int16_t> samples(2205, 1000);
  auto wav = encodeWav(samples, 22050, 1);
  assets.write("Audio/SFX/Accept.wav", std::string(wav.begin(), wav.end()));
  assets.write("Audio/SFX/Coin.wav", std::string(wav.begin(), wav.end()));
  LogCapture logs;
  preload();
  EXPECT_TRUE(am->SFXClip[static_cast<size_t>(SFX::ACCEPT)]);
  EXPECT_TRUE(am->SFXClip[static_cast<size_t>(SFX::COIN)]);
  EXPECT_FALSE(am->SFXClip[static_cast<size_t>(SFX::BUY)]);
  // 19 effects less the 2 present give 17 warnings, and the missing music adds one: 18.
  EXPECT_EQ(logs.count(LogLevel::Warning), static_cast<size_t>(Const::TOTAL_SFX - 2 + 1)) << "and the music";
  EXPECT_TRUE(logs.contains(LogLevel::Warning, "This Path: Audio/BGM/Theme may not be found, therefore return null"));
  EXPECT_FALSE(am->BGMClip[0]);
  am->PlayBGM(BGM::THEME);
  EXPECT_FALSE(am->audioSourceBGM->isPlaying()) << "no music to play: silence";
  EXPECT_TRUE(
      logs.contains(LogLevel::Warning, "This Path: Audio/SFX/MonsterScream may not be found, therefore return null"));

  am->PlaySFX(SFX::BUY);
  am->PlayConstruct(true);
  EXPECT_EQ(Audio::playCount(), 0u);
  // A clip that did load still plays after the failed attempts, and it is the only entry in the
  // log.
  am->PlaySFX(SFX::COIN);
  EXPECT_EQ(playedClips(), std::vector<std::string>{"Coin"});
}

TEST_F(AudioManagerTest, BeforeThePreloadNothingSoundsAndNothingBreaks) {
  LogCapture logs;
  // The clip lists have no entries at all here and the sources are unset, which is a different
  // case from a sized list with an empty slot.
  am->PlaySFX(SFX::WIN);
  am->PlayConstruct(true);
  am->PlayConstruct(false);
  am->PlayBGM(BGM{});
  world.frame(1 / 60.f);
  EXPECT_EQ(Audio::playCount(), 0u);
  EXPECT_EQ(logs.count(LogLevel::Error), 0u);
}

TEST_F(AudioManagerTest, TwoEffectsInOneFrameBothPlayInFull) {
  preload();
  am->PlaySFX(SFX::COIN);
  am->PlaySFX(SFX::CRASH);
  EXPECT_EQ(playedClips(), (std::vector<std::string>{"Coin", "Crash"}));
  for (const AudioPlay& p : Audio::recentPlays()) {
    EXPECT_TRUE(p.oneShot);
    EXPECT_FALSE(p.loop);
    EXPECT_FLOAT_EQ(p.volume, 1.0f);
  }
  float coin = am->SFXClip[static_cast<size_t>(SFX::COIN)]->length();
  float crash = am->SFXClip[static_cast<size_t>(SFX::CRASH)]->length();
  // The gap makes the middle window at least 0.1 seconds wide, so its midpoint lies at least 0.05
  // seconds from either clip's end and frame rounding cannot tip the count.
  ASSERT_LT(coin + 0.1f, crash) << "the test needs clips of different lengths";
  // Silent voices time their sounds on the game's clock: ask in the middle of each window.
  const double t0 = Time::unscaledTime();
  struct Window {
    float from, to;
    int sounding;
  };
  // If the clips lasted 0.4 and 1.0 seconds, the checks would fall at 0.2, 0.7 and 1.5 seconds and
  // expect 2, 1 and 0 sounding voices.
  for (Window w : {Window{0, coin, 2}, Window{coin, crash, 1}, Window{crash, crash + 1, 0}}) {
    world.runUntil([&] { return Time::unscaledTime() - t0 >= (w.from + w.to) / 2; }, 100000);
    EXPECT_EQ(am->audioSourceSFX->activeOneShots(), w.sounding) << "at " << Time::unscaledTime() - t0 << " s";
  }
}

TEST_F(AudioManagerTest, TheConstructionLoopRestartsOnASecondStartAndStops) {
  preload();
  am->PlayConstruct(true);
  AudioSource* build = am->audioSourceBuild.get();
  EXPECT_TRUE(build->isPlaying());
  EXPECT_TRUE(build->loop);
  EXPECT_EQ(build->clip, am->SFXClip[static_cast<size_t>(SFX::BUILD)]);
  // Lets the loop get under way, so the second start meets a source that is already playing.
  world.runFor(0.2f);
  am->PlayConstruct(true);
  auto plays = Audio::recentPlays();
  ASSERT_EQ(plays.size(), 2u) << "a second start is a new play from the beginning";
  for (const AudioPlay& p : plays) {
    EXPECT_EQ(p.clip, "Construction");
    EXPECT_TRUE(p.loop);
    EXPECT_FALSE(p.oneShot);
  }
  EXPECT_FALSE(am->audioSourceSFX->isPlaying()) << "effects have their own source";
  am->PlayConstruct(false);
  EXPECT_FALSE(build->isPlaying());
}

TEST_F(AudioManagerTest, MutingCoversEffectsAndTheLoopNotMusicAndIsSaved) {
  preload();
  am->PlayConstruct(true);
  am->MuteSound(true);
  EXPECT_TRUE(am->audioSourceSFX->mute);
  EXPECT_TRUE(am->audioSourceBuild->mute);
  EXPECT_FALSE(am->audioSourceBGM->mute);
  EXPECT_FALSE(GameManager::Instance()->Sound());
  // Loads the data afresh from the store instead of asking the running game, so this fails if the
  // switch changed only in memory.
  EXPECT_FALSE(UserData::Load().sound) << "saved at once";
  // A muted effect is still played and logged, with its muted flag set; muting does not drop the
  // call.
  am->PlaySFX(SFX::ACCEPT);
  EXPECT_TRUE(Audio::recentPlays().back().muted);

  am->MuteSound(false);
  am->PlaySFX(SFX::ACCEPT);
  EXPECT_FALSE(Audio::recentPlays().back().muted) << "new effects sound again at once";
  EXPECT_TRUE(UserData::Load().sound);

  am->MuteBGM(true);
  EXPECT_FALSE(UserData::Load().BGM);
  EXPECT_TRUE(am->audioSourceBGM->mute) << "the music switch silences the music";
  EXPECT_FALSE(am->audioSourceSFX->mute) << "and nothing else";
  EXPECT_FALSE(am->audioSourceBuild->mute);
  am->MuteBGM(false);
  EXPECT_TRUE(UserData::Load().BGM);
  EXPECT_FALSE(am->audioSourceBGM->mute);
}

TEST_F(AudioManagerTest, TheMusicLoopsOnItsOwnSourceUnderTheEffects) {
  preload();
  am->PlayBGM(BGM::THEME);
  AudioSource* music = am->audioSourceBGM.get();
  EXPECT_TRUE(music->isPlaying());
  EXPECT_TRUE(music->loop);
  EXPECT_EQ(music->clip, am->BGMClip[0]);
  ASSERT_EQ(Audio::recentPlays().size(), 1u);
  EXPECT_EQ(Audio::recentPlays().back().clip, "Theme");
  EXPECT_TRUE(Audio::recentPlays().back().loop);
  EXPECT_LT(Audio::recentPlays().back().volume, 1.0f);
  am->PlaySFX(SFX::COIN);
  world.runFor(0.5f);
  EXPECT_TRUE(music->isPlaying()) << "effects play beside it";
  // The stored setting applied at boot: silenced without a save.
  am->ApplyMusicSetting(false);
  // The argument means music on, the opposite sense of MuteBGM: false mutes the source and true
  // unmutes it.
  EXPECT_TRUE(music->mute);
  EXPECT_TRUE(UserData::Load().BGM) << "nothing saved";
  am->ApplyMusicSetting(true);
  EXPECT_FALSE(music->mute);
}

// The same service on SDL's disk audio driver: what it writes is what a player would hear.
class AudioManagerDiskTest : public AudioManagerTest {
 protected:
  void openAudio() override {
    // The process id keeps test processes running side by side from writing to the same file.
    path = std::filesystem::temp_directory_path() / ("ax_av_" + std::to_string(getpid()) + ".raw");
    // SDL reads these variables when the audio device is opened, so they must be set before
    // Audio::open.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "4", 1);
    LogCapture quiet;
    opened = Audio::open(false);
  }
  void TearDown() override {
    // Closing the device comes first, so nothing is writing to the file when it is removed. The
    // driver is then set to dummy rather than left on disk for whatever opens audio next in this
    // process.
    AudioManagerTest::TearDown();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  size_t bytes() const {
    // The error code overload does not throw; a file that does not exist yet counts as 0 bytes.
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<size_t>(n);
  }
  // Lets the device write at least n more bytes.
  void pump(size_t n) {
    // Only real time passes here: the device thread goes on mixing while the game's clock stands
    // still. After 20 seconds the wait gives up and returns with whatever was written.
    size_t target = bytes() + n;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (bytes() < target && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Largest absolute sample in the file from byte `from` on.
  int loudest(size_t from) const {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int peak = 0;
    // Clearing the lowest bit starts on a whole 16-bit sample, so 16385 becomes 16384. An odd byte
    // at the end is ignored, and the result is 0 if no sample follows the start.
    for (size_t i = from & ~size_t(1); i + 1 < all.size(); i += 2) {
      // Joins two bytes, low byte first: 0x34 then 0x12 gives 4660, and 0xFF twice gives -1. The
      // unsigned casts keep a low byte above 127 from spreading its sign into the high one.
      int16_t s = static_cast<int16_t>(static_cast<uint8_t>(all[i]) | (static_cast<uint8_t>(all[i + 1]) << 8));
      // Widened to int because the absolute value of -32768 does not fit in 16 bits.
      peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
  }

  std::filesystem::path path;
  bool opened = false;
};

TEST_F(AudioManagerDiskTest, MuteSilencesARunningConstructionLoopAndUnmuteBringsItBack) {
  AX_NEEDS(axtest::Need::DiskAudio);
  ASSERT_TRUE(opened) << "the disk audio driver did not open";
  preload();
  const size_t chunk = 16384;       // a few mixer buffers
  const size_t listen = 6 * chunk;  // longer than the quiet gaps between the hammer blows
  am->PlayConstruct(true);
  world.frame(1 / 60.f);
  pump(chunk);
  // Measuring starts only after a first chunk has been written, so output from before the loop
  // began is left out.
  size_t mark = bytes();
  pump(listen);
  EXPECT_GT(loudest(mark), 500) << "the loop is heard";

  am->MuteSound(true);
  world.frame(1 / 60.f);  // sources take their switches within the frame
  pump(chunk);            // what was mixed before the switch
  mark = bytes();
  pump(listen);
  EXPECT_EQ(loudest(mark), 0) << "muted: silence";
  EXPECT_TRUE(am->audioSourceBuild->isPlaying()) << "muted, not stopped";

  am->MuteSound(false);
  world.frame(1 / 60.f);
  pump(chunk);
  mark = bytes();
  pump(listen);
  // PlayConstruct is not called again after the unmute, so the sound can only come from the loop
  // started at the top.
  EXPECT_GT(loudest(mark), 500) << "the loop kept running and is heard again";
}

}  // namespace
