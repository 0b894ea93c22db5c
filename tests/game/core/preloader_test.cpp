/*
 * Drives the loading tasks of PreLoader in a live World over a temporary asset folder, and checks
 * when each callback runs and what it receives. A test writes the assets it needs, starts the task
 * on the host component and then steps frames until the callback sets a flag. The callbacks store
 * their results in the test's locals by reference, so the checks read those locals once the frames
 * have run.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/registry_fields.h"
#include "game/core/PreLoader.h"
#include "tests/support/temp_assets.h"

using namespace ax;

namespace {
class Screen : public Component {
  AX_COMPONENT(Screen)
  int awoke = 0;
  void onAwake() override { ++awoke; }
};
class Runner : public Component {};
}  // namespace
AX_REGISTER(Screen)

namespace {
class PreLoaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerComponent<Screen>(); }
  World world;
  axtest::TempAssets assets;
  // Must stay declared below world, because members are initialised in declaration order. It lends
  // its startTask to every load, so its life bounds theirs.
  Component* host = world.createObject("host")->addComponent<Screen>();
  // Runs frames until the flag is set; returns the fixed steps that passed.
  uint64_t until(const bool& flag) {
    uint64_t start = Time::fixedStepCount();
    // The limit of 600 turns a callback that never comes into a failed check instead of a hang.
    // The result is not reported, so callers check the flag or the delivered value.
    world.runUntil([&] { return flag; }, 600);
    return Time::fixedStepCount() - start;
  }
};
}  // namespace

TEST_F(PreLoaderTest, APathThatNamesNothingWarnsAndDeliversNone) {
  LogCapture logs;
  bool called = false;
  // A non-null dummy that is never dereferenced. Starting from null, the check below would pass
  // even if nothing had been delivered.
  GameObject* got = reinterpret_cast<GameObject*>(1);
  host->startTask(PreLoader::Load("Prefabs/UI/Nothing", [&](GameObject* g) {
    called = true;
    got = g;
  }));
  EXPECT_FALSE(called) << "never inside the start";
  EXPECT_GE(until(called), 1u) << "at least one fixed step first";
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(logs.texts(LogLevel::Warning),
            std::vector<std::string>{"This Path: Prefabs/UI/Nothing may not be found, therefore return null"});
}

TEST_F(PreLoaderTest, LoadUnderAParentSwitchedOffAfterTheCallback) {
  assets.write("Prefabs/UI/Menu.json",
               R"({"root": {"name": "Menu", "position": [0, 3, 0], "components": [{"type": "Screen"}]}})");
  auto* canvas = world.createObject("Canvas");
  // The offset tells the two ways of parenting apart: keeping the world position would give a
  // local x of -100 instead of 0.
  canvas->transform()->setLocalPosition({100, 0, 0});
  bool called = false, activeInCallback = false;
  GameObject* got = nullptr;
  host->startTask(PreLoader::Load(
      "Prefabs/UI/Menu",
      [&](GameObject* g) {
        called = true;
        got = g;
        // Sampled inside the callback, because the object is already switched off when until()
        // returns.
        activeInCallback = g->activeInHierarchy();
      },
      canvas->transform(), false));
  until(called);
  ASSERT_NE(got, nullptr);
  EXPECT_TRUE(activeInCallback);
  EXPECT_FALSE(got->activeSelf()) << "switched off right after the callback";
  EXPECT_EQ(got->transform()->parent(), canvas->transform());
  EXPECT_EQ(got->transform()->localPosition(), (Vec3{0, 3, 0})) << "local placement kept under the parent";
  EXPECT_EQ(PreLoader::Get<Screen>(got)->awoke, 1) << "it came to life before the callback";
  EXPECT_EQ(PreLoader::Get<Runner>(got), nullptr);
  EXPECT_EQ(PreLoader::Get<Screen>(nullptr), nullptr);
}

TEST_F(PreLoaderTest, LoadRawHandsOverTheStoredTemplate) {
  assets.write("Prefabs/VFX/Puff.json", R"({"root": {"name": "Puff"}})");
  size_t before = world.objectCount();
  bool called = false;
  GameObject* got = nullptr;
  host->startTask(PreLoader::LoadRaw("Prefabs/VFX/Puff", [&](GameObject* g) {
    called = true;
    got = g;
  }));
  until(called);
  ASSERT_NE(got, nullptr);
  EXPECT_TRUE(got->isTemplate());
  EXPECT_EQ(got, AssetStore::loadTemplate("Prefabs/VFX/Puff"));
  EXPECT_EQ(world.objectCount(), before) << "no instance";
}

TEST_F(PreLoaderTest, LoadAudioIsTypedAndDiesWithItsComponent) {
  // 2205 mono samples at 22050 per second last 0.1 s, the length expected below.
  std::vector<int16_t> samples(2205, 1000);
  auto wav = encodeWav(samples, 22050, 1);
  assets.write("Audio/SFX/Ding.wav", std::string(wav.begin(), wav.end()));
  assets.write("Audio/SFX/NotAClip.json", R"({"root": {}})");
  bool called = false;
  std::shared_ptr<AudioClip> clip;
  host->startTask(PreLoader::LoadAudio("Audio/SFX/Ding", [&](std::shared_ptr<AudioClip> c) {
    called = true;
    clip = std::move(c);
  }));
  until(called);
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->length(), 0.1f, 1e-3f);

  // Capturing starts after the good load, so the single warning counted below belongs to the wrong
  // type alone.
  LogCapture logs;
  bool wrongCalled = false;
  std::shared_ptr<AudioClip> wrong;
  host->startTask(PreLoader::LoadAudio("Audio/SFX/NotAClip", [&](std::shared_ptr<AudioClip> c) {
    wrongCalled = true;
    wrong = std::move(c);
  }));
  until(wrongCalled);
  EXPECT_EQ(wrong, nullptr) << "a template is not a clip";
  EXPECT_EQ(logs.count(LogLevel::Warning), 1u);

  bool late = false;
  host->startTask(PreLoader::LoadAudio("Audio/SFX/Ding", [&](std::shared_ptr<AudioClip>) { late = true; }));
  // No frame has run since the start, so the load is still pending when its host goes.
  world.destroy(host->gameObject());
  world.runFor(1);
  EXPECT_FALSE(late) << "the callback of a dead task never runs";
}
