/*
 * Drives the AudioSource component through a scene and judges it by Audio's record of plays and
 * the source's own state, not by captured output. The fixture opens audio, empties the record and
 * offers a world with one object; tests add a source to it, set its fields and call play or
 * playOneShot. Other tests reach playback through activation or a loaded template, where
 * playOnAwake does the starting.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "tests/support/temp_assets.h"

namespace {

// The frame count is truncated: 0.05 s is 1102.5 frames, so 1102 are made.
std::shared_ptr<ax::AudioClip> tone(const std::string& name, double seconds) {
  std::vector<int16_t> s(static_cast<size_t>(seconds * 22050), 1200);
  return ax::AudioClip::fromSamples(std::move(s), 22050, 1, name);
}

// The world and speaker are built before SetUp and destroyed after TearDown, so sources left in
// the world outlive the open audio device. speaker is initialised from world and must stay
// declared after it.
class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ax::LogCapture quiet;
    ax::Audio::open(true);
    // Tests compare absolute play counts and index the record from 0, so it has to start empty.
    ax::Audio::resetPlays();
  }
  void TearDown() override { ax::Audio::close(); }

  ax::World world;
  ax::GameObject* speaker = world.createObject("Speaker");
};

TEST_F(AudioSourceTest, IsRegisteredWithItsDesignerFields) {
  const ax::ComponentType* type = ax::Registry::find("AudioSource");
  ASSERT_NE(type, nullptr);
  for (const char* f : {"clip", "loop", "mute", "playOnAwake", "volume"}) EXPECT_NE(type->field(f), nullptr) << f;
  auto fresh = type->create();
  auto* source = dynamic_cast<ax::AudioSource*>(fresh.get());
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->playOnAwake);
  EXPECT_FALSE(source->loop);
  EXPECT_FALSE(source->mute);
  EXPECT_FLOAT_EQ(source->volume, 1.0f);
}

// The plays are recorded in call order: Coin, Crash, then Construction twice. Four entries mean
// that a restart counts as a new play while a loop's repeated passes do not.
TEST_F(AudioSourceTest, OneShotsOverlapAndPlayRestartsTheLoop) {
  auto* source = speaker->addComponent<ax::AudioSource>();
  EXPECT_FALSE(source->isPlaying());  // nothing plays on its own
  source->playOneShot(tone("Coin", 0.5));
  source->playOneShot(tone("Crash", 0.5));
  EXPECT_EQ(source->activeOneShots(), 2);
  source->clip = tone("Construction", 0.05);
  source->loop = true;
  source->play();
  // Four times the clip's 0.05 s, so only looping explains a source that is still playing.
  world.runFor(0.2f);
  EXPECT_TRUE(source->isPlaying());
  source->play();
  EXPECT_TRUE(source->isPlaying());
  const auto plays = ax::Audio::recentPlays();
  ASSERT_EQ(plays.size(), 4u);
  EXPECT_EQ(plays[2].clip, "Construction");
  EXPECT_TRUE(plays[3].loop);
  source->stop();
  EXPECT_FALSE(source->isPlaying());
  // stop() ends the one-shots as well as the loop.
  EXPECT_EQ(source->activeOneShots(), 0);
}

// No frame runs between setting mute and playing, so the field must be read at the play call
// itself. A muted play is still recorded, with its muted flag set.
TEST_F(AudioSourceTest, MuteFieldAppliesToTheNextPlays) {
  auto* source = speaker->addComponent<ax::AudioSource>();
  source->mute = true;
  source->playOneShot(tone("Coin", 0.1));
  source->mute = false;
  source->playOneShot(tone("Coin", 0.1));
  const auto plays = ax::Audio::recentPlays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_TRUE(plays[0].muted);
  EXPECT_FALSE(plays[1].muted);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsTheClipWhenTheObjectComesAlive) {
  // Keeps the object inactive while the fields are filled in, so playOnAwake and the clip are
  // already set when activation comes.
  speaker->setActive(false);
  auto* source = speaker->addComponent<ax::AudioSource>();
  source->clip = tone("Construction", 0.05);
  source->loop = true;
  source->playOnAwake = true;
  EXPECT_FALSE(source->isPlaying());
  speaker->setActive(true);
  EXPECT_TRUE(source->isPlaying());
  // Deactivating silences it; activating again plays it again.
  speaker->setActive(false);
  EXPECT_FALSE(source->isPlaying());
  speaker->setActive(true);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(ax::Audio::playCount(), 2u);
}

TEST_F(AudioSourceTest, DisabledSourceRefusesToPlay) {
  auto* source = speaker->addComponent<ax::AudioSource>();
  source->clip = tone("Win", 0.3);
  source->setEnabled(false);
  // Starts capturing after setEnabled, so the two warnings counted belong to the two refused
  // plays.
  ax::LogCapture log;
  source->play();
  source->playOneShot(source->clip);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(ax::Audio::playCount(), 0u);
  EXPECT_EQ(log.count(ax::LogLevel::Warning), 2u);
  EXPECT_TRUE(log.contains(ax::LogLevel::Warning, "'Speaker'"));
}

TEST_F(AudioSourceTest, DestroyingTheObjectLetsGoOfItsSounds) {
  auto clip = tone("Construction", 0.05);
  auto* source = speaker->addComponent<ax::AudioSource>();
  source->clip = clip;
  source->loop = true;
  source->play();
  source->playOneShot(clip);
  // The local variable and the source's clip field account for two references; anything above that
  // is held by playback.
  EXPECT_GT(clip.use_count(), 2);
  world.destroy(speaker);
  world.frame(1.0f / 60.0f);
  // Only the local reference remains, so both the component and its playing sounds have released
  // the clip.
  EXPECT_EQ(clip.use_count(), 1);
}

TEST_F(AudioSourceTest, TemplatesSetTheFieldsAndPlayOnAwakeFires) {
  axtest::TempAssets assets;
  std::vector<int16_t> samples(2205, 900);
  const std::vector<uint8_t> wav = ax::encodeWav(samples, 22050, 1);
  // Building the string from a byte range keeps the zero bytes inside the WAV data.
  assets.write("Audio/SFX/Hum.wav", std::string(wav.begin(), wav.end()));
  assets.write("Prefabs/Speaker.json", R"({"kind": "template", "root": {"name": "Speaker",
      "components": [{"type": "AudioSource", "clip": "Audio/SFX/Hum", "loop": true,
                      "playOnAwake": true, "volume": 0.5}]}})");
  ax::GameObject* tpl = ax::AssetStore::loadTemplate("Prefabs/Speaker");
  ASSERT_NE(tpl, nullptr);
  EXPECT_EQ(ax::Audio::playCount(), 0u);  // templates never play
  ax::GameObject* copy = world.instantiate(tpl);
  auto* source = copy->getComponent<ax::AudioSource>();
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->clip, nullptr);
  EXPECT_EQ(source->clip->frames(), 2205u);
  EXPECT_TRUE(source->loop);
  EXPECT_FLOAT_EQ(source->volume, 0.5f);
  EXPECT_TRUE(source->isPlaying());
  // The single play comes from instantiate, and it shows that the template's volume was applied
  // before the sound started. The clip is named Hum, without its folder.
  const auto plays = ax::Audio::recentPlays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].clip, "Hum");
  EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
}

}  // namespace
