// Voices without a sound device: the state and the play log behave as they
// would with one.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_voice.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace {

// Gives a mono clip of seconds * 22050 samples, cut to a whole number, so 0.5 s is 11025. The
// level is constant because these tests check time and the log, not the samples.
std::shared_ptr<ax::AudioClip> tone(const std::string& name, double seconds) {
  const int rate = 22050;
  std::vector<int16_t> s(static_cast<size_t>(seconds * rate), 1000);
  return ax::AudioClip::fromSamples(std::move(s), rate, 1, name);
}

std::vector<std::string> names(const std::vector<ax::AudioPlay>& plays) {
  std::vector<std::string> out;
  for (const auto& p : plays) out.push_back(p.clip);
  return out;
}

// Each test starts with a silent open and an empty play log, and ends with a close. Sounds end
// only as the world's frames run, so a test that runs none sees its plays stay active.
class SilentAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    ax::LogCapture quiet;
    // False is the expected answer here: asking for silence opens no device.
    EXPECT_FALSE(ax::Audio::open(true));
    // The log belongs to ax::Audio, not to a voice, so plays from an earlier test in the same
    // process would upset the counts.
    ax::Audio::resetPlays();
  }
  void TearDown() override { ax::Audio::close(); }
  // Silent sounds last their length on the game's clock: the world's frames advance it.
  ax::World world;
};

TEST_F(SilentAudio, HeadlessOpensNoDevice) {
  EXPECT_TRUE(ax::Audio::isSilent());
  EXPECT_EQ(ax::Audio::deviceRate(), 0);
  EXPECT_EQ(ax::Audio::deviceChannels(), 0);
  EXPECT_EQ(ax::Audio::mixerChannels(), 0);
}

TEST_F(SilentAudio, OneShotsOverlapAndEveryPlayIsLogged) {
  ax::AudioVoice voice;
  auto coin = tone("Coin", 0.5);
  auto crash = tone("Crash", 0.5);
  voice.playOneShot(coin);
  voice.playOneShot(crash, 0.5f);
  voice.playOneShot(coin);
  // Plays are counted, not clips: the coin is active twice.
  EXPECT_EQ(voice.activeOneShots(), 3);
  EXPECT_FALSE(voice.isPlaying());  // one-shots are not the main clip
  EXPECT_EQ(ax::Audio::playCount(), 3u);
  const auto plays = ax::Audio::recentPlays();
  EXPECT_EQ(names(plays), (std::vector<std::string>{"Coin", "Crash", "Coin"}));
  EXPECT_TRUE(plays[1].oneShot);
  EXPECT_FLOAT_EQ(plays[1].volume, 0.5f);

  // stop() ends the one-shots as well as the main clip.
  voice.stop();
  EXPECT_EQ(voice.activeOneShots(), 0);
  ax::Audio::resetPlays();
  EXPECT_EQ(ax::Audio::playCount(), 0u);
  EXPECT_TRUE(ax::Audio::recentPlays().empty());
}

TEST_F(SilentAudio, EmptyClipPlaysNothing) {
  ax::AudioVoice voice;
  voice.playOneShot(nullptr);
  voice.play();
  EXPECT_FALSE(voice.isPlaying());
  EXPECT_EQ(voice.activeOneShots(), 0);
  EXPECT_EQ(ax::Audio::playCount(), 0u);
}

TEST_F(SilentAudio, LoopRunsUntilStoppedAndReplayRestarts) {
  ax::AudioVoice voice;
  voice.setClip(tone("Construction", 0.02));
  voice.setLoop(true);
  voice.play();
  // Three lengths of the 0.02 s clip, so a play without loop would have ended.
  world.runFor(0.06f);
  EXPECT_TRUE(voice.isPlaying());  // well past the clip's length
  voice.play();
  EXPECT_TRUE(voice.isPlaying());
  // Two entries for two play() calls: the loop's own passes add none.
  const auto plays = ax::Audio::recentPlays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_TRUE(plays[1].loop);
  EXPECT_FALSE(plays[1].oneShot);
  voice.stop();
  EXPECT_FALSE(voice.isPlaying());
}

TEST_F(SilentAudio, ClipWithoutLoopEndsAfterItsLength) {
  ax::AudioVoice voice;
  voice.setClip(tone("Win", 0.2));
  voice.play();
  // The same clip runs as main sound and one-shot, each tracked separately.
  voice.playOneShot(voice.clip());
  EXPECT_TRUE(voice.isPlaying());
  EXPECT_EQ(voice.activeOneShots(), 1);
  world.runFor(0.15f);
  EXPECT_TRUE(voice.isPlaying()) << "three quarters of the way";
  world.runFor(0.15f);
  EXPECT_FALSE(voice.isPlaying());
  EXPECT_EQ(voice.activeOneShots(), 0);
}

TEST_F(SilentAudio, MutedPlaysStillRunAndAreLoggedAsMuted) {
  ax::AudioVoice voice;
  voice.setClip(tone("Construction", 0.1));
  voice.setLoop(true);
  voice.setMute(true);
  voice.play();
  voice.playOneShot(tone("Coin", 0.1));
  EXPECT_TRUE(voice.isPlaying());
  // Unmuting does not rewrite the log: the first two entries keep the mute state of the moment
  // they were played.
  voice.setMute(false);
  voice.playOneShot(tone("Coin", 0.1));
  const auto plays = ax::Audio::recentPlays();
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_TRUE(plays[0].muted);
  EXPECT_TRUE(plays[1].muted);
  EXPECT_FALSE(plays[2].muted);
  EXPECT_TRUE(voice.isPlaying());
}

TEST_F(SilentAudio, VolumeIsClampedAndScalesOneShots) {
  ax::AudioVoice voice;
  struct Case {
    float set;
    float expect;
  };
  // NAN needs its own case because every ordered comparison with it is false, so a plain min/max
  // clamp can let it through.
  for (Case c : {Case{0.25f, 0.25f}, Case{2.0f, 1.0f}, Case{-1.0f, 0.0f}, Case{NAN, 0.0f}}) {
    voice.setVolume(c.set);
    EXPECT_FLOAT_EQ(voice.volume(), c.expect);
  }
  voice.setVolume(0.5f);
  voice.playOneShot(tone("Axe", 0.05), 0.5f);
  // The log holds the product of voice and one-shot volume: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(ax::Audio::recentPlays().back().volume, 0.25f);
}

TEST_F(SilentAudio, ClosingTheDeviceEndsWhatWasPlaying) {
  ax::AudioVoice voice;
  voice.setClip(tone("Construction", 0.1));
  voice.setLoop(true);
  voice.play();
  voice.playOneShot(voice.clip());
  ax::Audio::close();
  EXPECT_FALSE(voice.isPlaying());
  EXPECT_EQ(voice.activeOneShots(), 0);
  // A fresh silent stretch does not bring the old sounds back, but new ones play.
  ax::LogCapture quiet;
  ax::Audio::open(true);
  EXPECT_FALSE(voice.isPlaying());
  // The voice keeps its clip across the close, so play() needs no new setClip().
  voice.play();
  EXPECT_TRUE(voice.isPlaying());
}

TEST_F(SilentAudio, PlayLogKeepsOnlyTheMostRecentPlays) {
  ax::AudioVoice voice;
  auto a = tone("A", 0.01);
  auto b = tone("B", 0.01);
  for (int i = 0; i < 600; ++i) voice.playOneShot(a);
  voice.playOneShot(b);
  // The count goes on past the log's limit: of 601 plays the log keeps 512, so the oldest 89 are
  // dropped.
  EXPECT_EQ(ax::Audio::playCount(), 601u);
  const auto plays = ax::Audio::recentPlays();
  EXPECT_EQ(plays.size(), 512u);
  EXPECT_EQ(plays.back().clip, "B");
}

}  // namespace
