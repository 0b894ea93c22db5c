#include "game/session/GameManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "game/av/AudioManager.h"
#include "game/av/HouseRise.h"
#include "game/core/Const.h"
#include "game/core/SFX.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/session/PrefStoreExt.h"
#include "game/ui/UIManager.h"
#include "tests/game/session/session_fixture.h"

using ax::Time;

// --- the rules of a stage load

TEST(SessionRules, StagesUpToTheLastLayoutFollowTheLevel) {
  // Level 20 is the last one that maps to itself; the next test covers the draw that starts at 21.
  for (int level : {1, 2, 7, 19, 20}) EXPECT_EQ(GameManager::ChooseStage(level), level);
}

TEST(SessionRules, PastTheLastLayoutAStageFromOneToNineteenIsDrawn) {
  ax::Random::seed(7);
  std::set<int> seen;
  // This makes 8000 draws over 19 possible stages, so a missing one means the range is wrong and
  // not bad luck; the seed keeps the outcome repeatable.
  for (int i = 0; i < 2000; ++i)
    for (int level : {21, 22, 57, 1000000}) seen.insert(GameManager::ChooseStage(level));
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 19) << "the last layout is never drawn";
  EXPECT_EQ(seen.size(), 19u) << "every other layout can come up";
}

TEST(SessionRules, LightingBandsChangeEveryFiveLevels) {
  struct Case {
    int level, band;
  };
  // The bands fit (level - 1) / 5 % 5 in whole numbers: level 21 gives 4, level 26 gives 5 and so
  // wraps to band 0, and level 31 gives band 1.
  for (Case c : {Case{1, 0}, Case{5, 0}, Case{6, 1}, Case{10, 1}, Case{11, 2}, Case{15, 2}, Case{16, 3}, Case{20, 3},
                 Case{21, 4}, Case{25, 4}, Case{26, 0}, Case{31, 1}})
    EXPECT_EQ(GameManager::LightingBand(c.level), c.band) << "level " << c.level;
}

TEST(SessionRules, HousesAreBuiltInOrderThenDrawnFromTheEight) {
  // House 8 is reached only in order, by a count of exactly 8. From 9 on the draw covers 0 to 7,
  // so 8 must not turn up in the set below.
  for (int h = 0; h <= 8; ++h) EXPECT_EQ(GameManager::ChooseHouse(h), h);
  ax::Random::seed(11);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i)
    for (int h : {9, 10, 500}) seen.insert(GameManager::ChooseHouse(h));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(SessionRules, TheVerticalViewKeepsThirtyDegreesAcross) {
  struct Case {
    float aspect, vertical;
  };
  // The horizontal angle is fixed and the vertical one follows as 2 * atan(tan(15°) / aspect), so
  // a narrower screen needs a taller view: aspect 0.5 gives 56.37, a square one 30.
  for (Case c : {Case{9.0f / 16.0f, 50.94f}, Case{0.5f, 56.37f}, Case{1.0f, 30.0f}, Case{16.0f / 9.0f, 17.14f}})
    EXPECT_NEAR(GameManager::CalcVertivalFOV(30, c.aspect), c.vertical, 0.01f) << "aspect " << c.aspect;
}

// --- profile properties and flags

TEST_F(SessionTest, EveryProfileSetterWritesTheWholeProfileToDisk) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<bool(const UserData&)> check;
  };
  std::vector<Case> cases = {
      {"Sound", [&] { gm->SetSound(false); }, [](const UserData& d) { return !d.sound; }},
      {"BGM", [&] { gm->SetBGM(false); }, [](const UserData& d) { return !d.BGM; }},
      {"Vibrate", [&] { gm->SetVibrate(false); }, [](const UserData& d) { return !d.vibrate; }},
      {"Money", [&] { gm->SetMoney(4321); }, [](const UserData& d) { return d.money == 4321; }},
      {"Level", [&] { gm->SetLevel(12); }, [](const UserData& d) { return d.level == 12; }},
      {"SavedWood", [&] { gm->SetSavedWood(45); }, [](const UserData& d) { return d.savedWood == 45; }},
      {"RandomHouse", [&] { gm->SetRandomHouse(3); }, [](const UserData& d) { return d.randomHouse == 3; }},
      {"SkinUsed", [&] { gm->SetSkinUsed(4); }, [](const UserData& d) { return d.skinUsed == 4; }},
      {"TotalSkin", [&] { gm->SetTotalSkin(2); }, [](const UserData& d) { return d.totalSkin == 2; }},
      {"CompletedHouse", [&] { gm->SetCompletedHouse(5); }, [](const UserData& d) { return d.completedHouse == 5; }},
      {"LatestFill", [&] { gm->SetLatestFill(37.5f); }, [](const UserData& d) { return d.latestFill == 37.5f; }},
  };
  // The cases run on one profile without a reset, so the full comparison also shows that a later
  // setter does not drop what an earlier one saved.
  for (auto& c : cases) {
    c.set();
    UserData disk = onDisk();
    EXPECT_TRUE(c.check(disk)) << c.name << " is not on disk after its setter";
    EXPECT_EQ(disk, gm->Profile()) << c.name << ": the whole record is written";
  }
}

TEST_F(SessionTest, RunValuesStayInMemory) {
  // Writes the profile once so that there is a stored row to compare with after the run values
  // change.
  gm->SetMoney(100);
  std::string before = axtest::sqliteShell(dir / "prefs.sqlite", "SELECT value FROM prefs WHERE key='_data';");
  gm->SetTempMoney(300);
  gm->SetIsGameplay(true);
  gm->SetTempSavedWood(20);
  EXPECT_EQ(axtest::sqliteShell(dir / "prefs.sqlite", "SELECT value FROM prefs WHERE key='_data';"), before);
  EXPECT_EQ(gm->TempMoney(), 300);
  EXPECT_TRUE(gm->IsGameplay());
}

TEST_F(SessionTest, FlagSetsRoundTripOneKeyPerFlagAndMissingKeysKeepTheFlag) {
  gm->skinBought = {true, false, false, true, false, false};
  gm->SaveSkinBought();
  gm->houseCollected[0] = true;
  gm->SaveHouseCollected();
  EXPECT_EQ(ax::PrefStore::main().getInt("SaveSkinBought3", -1), 1);
  EXPECT_EQ(ax::PrefStore::main().getInt("SaveSkinBought4", -1), 0);
  EXPECT_EQ(ax::PrefStore::main().getInt("SaveHouseCollected0", -1), 1);
  // Flag 7 was saved as 0. With its key gone the load has nothing to read for it, so it keeps the
  // true that the fill below puts in memory.
  ax::PrefStore::main().deleteKey("SaveHouseCollected7");
  // Memory is set to values that differ from the saved ones, so a load that did nothing would be
  // noticed: skins all false, houses all true.
  gm->skinBought.fill(false);
  gm->houseCollected.fill(true);
  gm->LoadSkinBought();
  gm->LoadHouseCollected();
  EXPECT_EQ(gm->skinBought, (PrefStoreExt::SkinFlags{true, false, false, true, false, false}));
  EXPECT_EQ(gm->houseCollected, (PrefStoreExt::HouseFlags{true, false, false, false, false, false, false, true}))
      << "the removed key leaves flag 7 as it was";
}

// --- boot and stage load

TEST_F(SessionTest, TheBootSetsThePlatformLoadsTheProfileAndBuildsTheFirstStage) {
  // Turned on first, so the check below proves that the boot turns it off.
  ax::Input::setMultiTouch(true);
  uint64_t start = Time::fixedStepCount();
  // The task runs up to its first wait inside this call, which is why the platform settings and
  // skin flags can be checked before any frame.
  ax::TaskHandle preload = gm->startTask(gm->Preload());
  EXPECT_EQ(Time::targetFrameRate(), 60);
  EXPECT_FALSE(ax::Input::multiTouch());
  EXPECT_LT(Time::sleepTimeout(), 0) << "the screen never sleeps";
  EXPECT_EQ(gm->skinBought, (PrefStoreExt::SkinFlags{true, false, false, false, false, false}));
  ASSERT_TRUE(world.runUntil([&] { return !preload.running(); }, 10));
  EXPECT_EQ(Time::fixedStepCount() - start, 1u) << "the preload ends after one fixed step";
  EXPECT_EQ(gm->LevelController(), nullptr) << "its stage load goes on by itself";
  ASSERT_TRUE(world.runUntil([&] { return gm->LevelController() != nullptr; }, 10));
  // The preload does not wait for the stage load it starts. Code that needs the stage must wait
  // for LevelController(), not for the preload's end.
  EXPECT_EQ(Time::fixedStepCount() - start, 2u) << "the stage is bound two fixed steps after the preload began";

  // First start: the table's profile, saved by the stage load's Level write; the skin keys are
  // flushed with it; no house key exists.
  EXPECT_EQ(onDisk(), UserData{});
  // Skin 0 is owned from the start, so its key is 1 and the other five are 0. House keys appear
  // only once the house flags are saved.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(intOnDisk("SaveSkinBought" + std::to_string(i)), i == 0 ? "1" : "0");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(intOnDisk("SaveHouseCollected" + std::to_string(i)), "");
  EXPECT_EQ(intOnDisk(PrefStoreExt::PAYOUT_KEY), "") << "nothing owed, no key";
}

TEST_F(SessionTest, ASecondStartReadsTheFlagsBack) {
  gm->skinBought = {true, false, false, true, false, false};
  gm->SaveSkinBought();
  gm->houseCollected[0] = true;
  gm->SaveHouseCollected();
  gm->SetMoney(777);
  // Closing and reopening makes the store read its file again, so the values below come from disk
  // and not from memory.
  ax::PrefStore::closeMain();
  ASSERT_TRUE(ax::PrefStore::openMain(dir.str()));
  // The same gm lives on through this simulated restart, so its flags are cleared by hand to show
  // that the boot fills them.
  gm->skinBought.fill(false);
  gm->houseCollected.fill(false);
  boot();
  EXPECT_EQ(gm->skinBought, (PrefStoreExt::SkinFlags{true, false, false, true, false, false}));
  EXPECT_TRUE(gm->houseCollected[0]);
  EXPECT_EQ(gm->Money(), 777);
}

TEST_F(SessionTest, TheFirstLoadMakesAndDropsAnEmptyEnvironmentThenBuildsTheStage) {
  gm->startTask(gm->Preload());
  ax::GameObject* placeholder = world.findByName("Environment");
  ASSERT_NE(placeholder, nullptr) << "no stage controller yet: an empty stand-in";
  EXPECT_EQ(placeholder->transform()->childCount(), 0);
  // A Ref turns false once its object is destroyed, which a raw pointer could not show.
  ax::Ref<ax::GameObject> ref(placeholder);
  world.runUntil([&] { return !ref; }, 10);
  EXPECT_FALSE(ref) << "dropped by step 2";
  ASSERT_TRUE(world.runUntil([&] { return gm->LevelController() != nullptr; }, 10));
  EXPECT_EQ(gm->environment->name(), "Stage1");
  EXPECT_EQ(gm->environment->transform()->parent(), stages->transform()) << "built under the stage parent";
  EXPECT_EQ(gm->LevelController()->gameObject(), gm->environment.get());
}

TEST_F(SessionTest, AStageLoadBindsTheRunnerAndPutsTheOutlineBehindTheFinish) {
  // Set before the boot because a stage load copies the saved wood into TempSavedWood, checked at
  // the end.
  gm->SetSavedWood(33);
  boot();
  LevelController* lc = gm->LevelController();
  ASSERT_NE(lc, nullptr);
  ASSERT_NE(gm->Player(), nullptr);
  EXPECT_EQ(gm->Player()->gameObject()->name(), "Runner");
  ASSERT_TRUE(lc->finish);
  EXPECT_EQ(lc->finish->gameObject()->name(), "Finish") << "the root's last child";
  ASSERT_TRUE(gm->silhouetteHouse);
  EXPECT_EQ(gm->silhouetteHouse->name(), "House_01") << "CompletedHouse 1 outlines house 1";
  ax::Vec3 p = gm->silhouetteHouse->transform()->position();
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_FLOAT_EQ(p.y, 0.5f);
  // The outline stands 5 units behind the finish line, the same place where a built house goes up
  // later.
  EXPECT_FLOAT_EQ(p.z, kFinishZ + 5);
  EXPECT_EQ(gm->TempSavedWood(), 33);
  EXPECT_FALSE(gm->IsGameplay());
}

TEST_F(SessionTest, TheCameraIsPutBackAtTheStartOfTheTrack) {
  camera->transform()->setPosition({4, 2, 80});
  // No frame is run, so the reset is seen within the load's first step, before the camera follow
  // could move it.
  gm->startTask(gm->LoadLevel(false));
  ax::Vec3 p = camera->transform()->position();
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_FLOAT_EQ(p.y, 11.56f);
  EXPECT_FLOAT_EQ(p.z, -100);
}

TEST_F(SessionTest, LevelTwentyLoadsTheLastStageAndLevelTwentyOneDrawsAnother) {
  gm->SetLevel(20);
  boot();
  EXPECT_EQ(gm->environment->name(), "Stage20");
  EXPECT_EQ(gm->Level(), 20);

  // Seeded right before the load that draws, so the same stage comes up on each run.
  ax::Random::seed(3);
  gm->SetLevel(21);
  reload();
  int drawn = gm->Level();
  EXPECT_GE(drawn, 1);
  EXPECT_LE(drawn, 19);
  EXPECT_EQ(gm->environment->name(), "Stage" + std::to_string(drawn));
  // The drawn number replaces 21 in the profile. If 8 is drawn, the player is on level 8 from
  // here, and a win leads to 9.
  EXPECT_EQ(onDisk().level, drawn) << "the level counter goes on from the drawn stage";

  // The drawn level is at most 19 and maps to itself, so a retry does not draw again and brings
  // back the same stage.
  reload();  // a retry of the same level
  EXPECT_EQ(gm->Level(), drawn);
  EXPECT_EQ(gm->environment->name(), "Stage" + std::to_string(drawn));
}

TEST_F(SessionTest, AReloadReplacesTheStageTheOutlineAndTheBuiltHouse) {
  boot();
  ax::Ref<ax::GameObject> oldStage = gm->environment;
  ax::Ref<ax::GameObject> oldOutline = gm->silhouetteHouse;
  gm->SetSavedWood(100);
  gm->FinishGame(true, 0, true);
  ASSERT_TRUE(gm->LevelController()->house);
  // The finished house hangs under the stage parent and not under the stage itself, so the reload
  // has to remove it separately. The child count at the end would be 3 if it stayed.
  ax::Ref<ax::GameObject> built(gm->LevelController()->house->gameObject());
  reload();
  EXPECT_FALSE(oldStage);
  EXPECT_FALSE(oldOutline);
  EXPECT_FALSE(built);
  EXPECT_TRUE(gm->environment);
  EXPECT_NE(gm->environment, oldStage);
  EXPECT_EQ(world.countObjectsOfType<LevelController>(), 1);
  EXPECT_EQ(stages->transform()->childCount(), 2) << "one stage and one outline";
}

TEST_F(SessionTest, WithEveryHouseBuiltTheOutlineIsDrawnFromTheEight) {
  // A count of 9 is past the ordered houses, so each load draws one from 0 to 7.
  gm->SetCompletedHouse(9);
  ax::Random::seed(5);
  std::set<std::string> seen;
  boot();
  for (int i = 0; i < 40; ++i) {
    seen.insert(gm->silhouetteHouse->name());
    reload();
  }
  EXPECT_GT(seen.size(), 3u);
  for (const std::string& n : seen) {
    ASSERT_EQ(n.rfind("House_0", 0), 0u) << n;
    // Skips the seven characters of "House_0" and leaves the house number, so "House_05" gives 5.
    int h = std::stoi(n.substr(7));
    EXPECT_GE(h, 0);
    EXPECT_LE(h, 7) << n;
  }
}

TEST_F(SessionTest, AStageLoadNamesTheStagesPathInTheLog) {
  gm->SetLevel(7);
  ax::LogCapture logs;
  boot();
  auto warnings = logs.texts(ax::LogLevel::Warning);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Prefabs/Stages/Stage7"), 1)
      << "the path alone, once per load";
}

TEST_F(SessionTest, AMissingStageIsLoggedAndNothingIsBuilt) {
  gm->SetLevel(21);
  std::filesystem::remove_all(assets.dir() + "/Prefabs/Stages");
  ax::LogCapture logs;
  // The error is expected for whichever stage the draw picks, so the check looks only for the
  // common start of the path.
  gm->startTask(gm->Preload());
  world.runFor(0.5f);
  EXPECT_EQ(gm->LevelController(), nullptr);
  EXPECT_EQ(stages->transform()->childCount(), 0);
  EXPECT_TRUE(logs.contains(ax::LogLevel::Error, "Prefabs/Stages/Stage"));
}

TEST_F(SessionTest, EachStageLoadLightsTheSceneWithItsLevelsBand) {
  struct Case {
    int level, band;
  };
  bool booted = false;
  // Levels 1 and 5 share a band and 6 starts the next, which pins the edge of the first one. The
  // first case boots and the rest reload, since the manager is already running by then.
  for (Case c : {Case{1, 0}, Case{5, 0}, Case{6, 1}, Case{15, 2}, Case{20, 3}}) {
    gm->SetLevel(c.level);
    if (!booted) {
      boot();
      booted = true;
    } else {
      reload();
    }
    const ax::RenderSettings& scene = ax::RenderSettings::scene();
    EXPECT_EQ(scene.ambientLight, gm->lightingColor[c.band]) << "level " << c.level;
    EXPECT_EQ(scene.fogColor, gm->fogColor[c.band]) << "level " << c.level;
    EXPECT_EQ(scene.skybox, gm->skybox[c.band]) << "level " << c.level;
  }
}

TEST_F(SessionTest, AMissingBandIsReportedAndLeavesTheLookAsItWas) {
  // Leaves entries 0 to 2. Level 18 needs band (18 - 1) / 5 = 3, so the sky is missing while the
  // ambient colour for that band still exists and is applied.
  gm->skybox.resize(3);
  gm->SetLevel(18);
  ax::LogCapture logs;
  boot();
  const ax::RenderSettings& scene = ax::RenderSettings::scene();
  EXPECT_EQ(scene.ambientLight, gm->lightingColor[3]);
  EXPECT_EQ(scene.skybox, nullptr);
  EXPECT_TRUE(logs.contains(ax::LogLevel::Error, "skybox has no entry for lighting band 3"));
  EXPECT_NE(gm->LevelController(), nullptr) << "the stage is still built";
}

TEST_F(SessionTest, TheOutlineWearsTheOutlineMaterialOnItsFirstRenderer) {
  gm->silhouetteHouseMaterial = ax::Material::outline();
  boot();
  auto renderers = gm->silhouetteHouse->getComponentsInChildren<ax::MeshRenderer>();
  // The second renderer is what makes this test meaningful: without it, a material put on all of
  // them would look the same.
  ASSERT_EQ(renderers.size(), 2u);
  EXPECT_EQ(renderers[0]->material, gm->silhouetteHouseMaterial);
  EXPECT_EQ(renderers[1]->material, nullptr) << "only the first renderer";
  gm->FinishGame(true, 0, true);
  auto built = gm->LevelController()->house->gameObject()->getComponentsInChildren<ax::MeshRenderer>();
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(built[0]->material, nullptr) << "the built house keeps its own look";
}

// --- the finish

namespace {
// Watches a finish sequence frame by frame and notes when each of its steps showed.
struct FinishWatch {
  // Seconds from the start of the watch until each step was first seen; -1 means it was not seen
  // at all.
  double payout = -1, event = -1, screen = -1, levelUp = -1;
};
}  // namespace

class FinishTest : public SessionTest {
 protected:
  // Runs the given time frame by frame and notes changes against the values at entry. A payout
  // made inside FinishGame, before this call, is already in the starting value and leaves w.payout
  // at -1.
  FinishWatch watch(int startLevel, float seconds) {
    FinishWatch w;
    UIManager* ui = UIManager::Instance().get();
    double t0 = Time::time();
    int tempBefore = gm->TempMoney();
    size_t eventsBefore = analytics().size();
    int switchesBefore = ui->CompletedSwitches();
    // Keeps the first time only: once a moment is set, later frames where the condition still
    // holds do not move it.
    auto note = [&](double& at, bool now) {
      if (at < 0 && now) at = Time::time() - t0;
    };
    note(w.payout, gm->TempMoney() != tempBefore);
    for (int f = 0; f < static_cast<int>(seconds / kFrame); ++f) {
      world.frame(kFrame);
      note(w.payout, gm->TempMoney() != tempBefore);
      note(w.event, analytics().size() > eventsBefore);
      note(w.screen, ui->CompletedSwitches() > switchesBefore);
      note(w.levelUp, gm->Level() != startLevel);
    }
    return w;
  }
};

TEST_F(FinishTest, ALostRunPaysFiftyLosesTheSavedWoodAndShowsTheLoseScreenAfterItsDelay) {
  boot();
  gm->SetSavedWood(60);
  gm->SetIsGameplay(true);
  gm->FinishGame(false, 3, false);
  EXPECT_FALSE(gm->IsGameplay());
  EXPECT_EQ(gm->TempMoney(), 50);
  // The wood is gone on disk within the call, before the three seconds of delay, so quitting
  // during the delay does not bring it back.
  EXPECT_EQ(onDisk().savedWood, 0) << "saved at once";
  FinishWatch w = watch(1, 6);
  EXPECT_NEAR(w.event, 3.0, 2 * kFrame);
  // Event and screen may fall in the same frame; the tiny margin lets equal times pass.
  EXPECT_GT(w.screen, w.event - 1e-9) << "the screen is asked for after the event";
  EXPECT_NEAR(w.screen, 3.0, 3 * kFrame);
  EXPECT_LT(w.levelUp, 0) << "a loss never advances the level";
  EXPECT_EQ(UIManager::Instance()->currState, UISTATE::LOSE);
  auto events = analytics();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["name"], "level_fail");
  EXPECT_EQ(events[0]["params"], nlohmann::json({{"level", "1"}}));
}

TEST_F(FinishTest, AFallWithoutDelayShowsTheLoseScreenOnALaterFrame) {
  boot();
  gm->FinishGame(false, 0, false);
  EXPECT_TRUE(analytics().empty()) << "not within the call";
  // Even with no delay the event waits for the next frame, and the screen may take one more, which
  // is why the state is read only after the second.
  world.frame(kFrame);
  EXPECT_EQ(analytics().size(), 1u);
  world.frame(kFrame);
  EXPECT_EQ(UIManager::Instance()->currState, UISTATE::LOSE);
}

TEST_F(FinishTest, AWinWithoutABuildFollowsItsTimeline) {
  boot();
  ax::Random::seed(1);
  gm->FinishGame(true, 0, false);
  // Without a build the payout is drawn inside FinishGame, so it can be read before any frame
  // runs.
  int pay = gm->TempMoney();
  EXPECT_GE(pay, 200);
  EXPECT_LE(pay, 499);
  FinishWatch w = watch(1, 6);
  EXPECT_NEAR(w.event, 3.5, 2 * kFrame);
  EXPECT_NEAR(w.screen, 3.5, 3 * kFrame);
  // The level on show advances one second after the win screen, although the store already has it
  // from the finish.
  EXPECT_NEAR(w.levelUp, 4.5, 2 * kFrame);
  EXPECT_EQ(gm->Level(), 2);
  EXPECT_EQ(onDisk().level, 2);
  EXPECT_EQ(onDisk().completedHouse, 1) << "no house built";
  EXPECT_EQ(UIManager::Instance()->currState, UISTATE::WIN);
  auto events = analytics();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["name"], "level_end");
  EXPECT_EQ(events[0]["params"]["level"], "1") << "the level just played, before it advances";
}

TEST_F(FinishTest, AWinWithABuildPutsTheHouseUpFirst) {
  boot();
  ax::Ref<ax::GameObject> outline = gm->silhouetteHouse;
  // Saved wood was not raised here: the third argument alone makes the house go up.
  gm->FinishGame(true, 0, true);
  EXPECT_FALSE(outline->activeSelf()) << "the outline gives way to the house";
  LevelController* lc = gm->LevelController();
  ASSERT_TRUE(lc->house);
  EXPECT_EQ(lc->house->gameObject()->name(), "Finish_House_01");
  EXPECT_EQ(lc->house->parent(), stages->transform());
  ax::Vec3 p = lc->house->position();
  EXPECT_FLOAT_EQ(p.y, 0.5f);
  EXPECT_FLOAT_EQ(p.z, kFinishZ + 5);
  auto* rise = lc->house->gameObject()->getComponent<HouseRise>();
  ASSERT_NE(rise, nullptr) << "shown going up, not popping in";
  // The house starts its rise away from its final place, so the resting position is what has to
  // match the spot behind the finish line.
  EXPECT_TRUE(ax::nearlyEqual(rise->restPosition(), p)) << "and it goes up to where it was put";
  EXPECT_EQ(onDisk().completedHouse, 2);
  EXPECT_EQ(gm->TempMoney(), 0) << "the payout waits for the build";
  FinishWatch w = watch(1, 10);
  // The build takes 4 seconds and pushes back the whole timeline of a plain win: the payout comes
  // at 4, the event at 4 + 3.5 = 7.5 and the level at 4 + 4.5 = 8.5.
  EXPECT_NEAR(w.payout, 4.0, 2 * kFrame);
  EXPECT_NEAR(w.event, 7.5, 2 * kFrame);
  EXPECT_NEAR(w.levelUp, 8.5, 2 * kFrame);
  EXPECT_GE(gm->TempMoney(), 200);
  EXPECT_LE(gm->TempMoney(), 499);
}

TEST_F(FinishTest, TheBuildSoundLoopsWhileTheHouseGoesUpAndStopsAfterFourSeconds) {
  {
    ax::LogCapture quiet;
    ax::Audio::open(true);  // silent, but sources still keep time
  }
  AudioManager* am = AudioManager::Instance().get();
  {
    ax::LogCapture quiet;  // this asset root has no clips: the preload only makes the sources
    ax::TaskHandle h = am->startTask(am->Preload());
    ASSERT_TRUE(world.runUntil([&] { return !h.running(); }, 200));
  }
  ASSERT_EQ(am->SFXClip.size(), static_cast<size_t>(Const::TOTAL_SFX));
  // The clip holds 4410 samples at 44100 per second, a tenth of a second. Still playing at 3.8
  // seconds is therefore possible only because the source loops.
  am->SFXClip[static_cast<size_t>(SFX::BUILD)] =
      ax::AudioClip::fromSamples(std::vector<int16_t>(4410, 0), 44100, 1, "Construction");
  boot();
  gm->FinishGame(true, 0, true);
  ax::AudioSource* build = am->audioSourceBuild.get();
  ASSERT_NE(build, nullptr);
  EXPECT_TRUE(build->isPlaying());
  EXPECT_TRUE(build->loop);
  world.runFor(3.8f);
  EXPECT_TRUE(build->isPlaying()) << "still building";
  // Together with the 3.8 seconds above this reaches 4.1, just past the 4 second build.
  world.runFor(0.3f);
  EXPECT_FALSE(build->isPlaying()) << "stopped when the house stands, before the payout";
  // Audio is engine-wide, so it is closed again for the tests that follow.
  ax::Audio::close();
}

TEST_F(FinishTest, WithEveryHouseBuiltTheBuiltHouseIsDrawnFromTheEight) {
  gm->SetCompletedHouse(9);
  boot();
  ax::Random::seed(4);
  std::set<int> seen;
  for (int i = 0; i < 30; ++i) {
    gm->FinishGame(true, 0, true);
    ASSERT_TRUE(gm->LevelController()->house);
    std::string n = gm->LevelController()->house->gameObject()->name();
    ASSERT_EQ(n.rfind("Finish_House_0", 0), 0u) << n;
    // "Finish_House_0" has 14 characters, so the rest of the name is the house number.
    seen.insert(std::stoi(n.substr(14)));
    // A second FinishGame on the same run does nothing, so each draw needs a freshly loaded stage.
    reload();
  }
  EXPECT_GT(seen.size(), 3u);
  EXPECT_GE(*seen.begin(), 0);
  EXPECT_LE(*seen.rbegin(), 7) << "house 8 is never drawn";
}

TEST_F(FinishTest, WinPayoutsCoverTheirWholeRange) {
  ax::Random::seed(9);
  std::set<int> pays;
  for (int i = 0; i < 3000; ++i) {
    // GetMoney leaves its draw in TempMoney. 3000 draws over the 300 values from 200 to 499 are
    // enough for both ends to turn up with this seed.
    gm->GetMoney();
    pays.insert(gm->TempMoney());
  }
  EXPECT_EQ(*pays.begin(), 200);
  EXPECT_EQ(*pays.rbegin(), 499);
}

TEST_F(FinishTest, ARunFinishesOnce) {
  boot();
  gm->SetSavedWood(10);
  gm->FinishGame(false, 3, false);
  world.runFor(1);
  gm->SetSavedWood(40);             // wood banked after the loss stays: a repeated loss must not clear it
  gm->FinishGame(false, 3, false);  // a dead runner struck again
  // Had this call counted, it would have added a house, reported a win and advanced the level; the
  // checks below rule these out.
  gm->FinishGame(true, 0, true);    // or touching the finish line
  world.runFor(8);
  auto events = analytics();
  ASSERT_EQ(events.size(), 1u) << "a lost run is reported once";
  EXPECT_EQ(events[0]["name"], "level_fail");
  EXPECT_EQ(gm->SavedWood(), 40);
  EXPECT_EQ(gm->CompletedHouse(), 1);
  EXPECT_EQ(UIManager::Instance()->currState, UISTATE::LOSE);
  EXPECT_TRUE(gm->RunFinished());

  reload();  // the next run finishes again
  EXPECT_FALSE(gm->RunFinished());
  gm->FinishGame(true, 0, false);
  // Longer than the 4.5 seconds a win without a build needs until its level shows.
  world.runFor(5);
  EXPECT_EQ(analytics().size(), 2u);
  EXPECT_EQ(gm->Level(), 2);
}

// --- a finished run is one step in the store

TEST_F(FinishTest, AWinIsSavedWholeAtTheFinishLineWhileTheScreensKeepTheirTimeline) {
  boot();
  gm->SetMoney(1000);
  gm->SetSavedWood(60);
  // The runner crosses the finish line with 15 units: 75 of 70 builds the house.
  EXPECT_TRUE(gm->BuildsHouseWith(15));
  EXPECT_FALSE(gm->BuildsHouseWith(9));
  gm->FinishAtLine(15);
  const int owed = gm->PayoutOwed();
  EXPECT_GE(owed, 200);
  EXPECT_LE(owed, 499);
  UserData disk = onDisk();
  EXPECT_EQ(disk.completedHouse, 2);
  EXPECT_EQ(disk.level, 2) << "the level the win earned";
  EXPECT_EQ(disk.money, 1000) << "the payout is owed until a coin fly credits it";
  EXPECT_EQ(intOnDisk(PrefStoreExt::PAYOUT_KEY), std::to_string(owed));
  // 75 of 70 fills the progress bar: the house it adds to the collection is stored with the win.
  EXPECT_EQ(disk.savedWood, 5);
  EXPECT_EQ(disk.randomHouse, 1);
  EXPECT_EQ(disk.latestFill, 0.0f);
  EXPECT_EQ(intOnDisk("SaveHouseCollected0"), "1");
  EXPECT_EQ(intOnDisk("SaveHouseCollected1"), "0");
  EXPECT_EQ(gm->HouseAhead(), 0);
  EXPECT_EQ(gm->SavedWood(), 75) << "the progress screen still has to count up to it";
  EXPECT_EQ(gm->RandomHouse(), 0);
  EXPECT_FALSE(gm->houseCollected[0]);

  // What is shown keeps the finish sequence's timeline.
  EXPECT_EQ(gm->Level(), 1);
  EXPECT_EQ(gm->TempMoney(), 0);
  world.runFor(4.1f);
  EXPECT_EQ(gm->TempMoney(), owed) << "the payout shows once the house stands";
  // A save while the level on show lags writes the level earned, not the one shown.
  gm->SetSound(false);
  EXPECT_EQ(onDisk().level, 2);
  EXPECT_FALSE(onDisk().sound);
  EXPECT_EQ(gm->Level(), 1);
  world.runFor(4.5f);
  EXPECT_EQ(gm->Level(), 2);
  EXPECT_EQ(onDisk().level, 2) << "showing the advance does not add a second level";
  // The progress screen's full bar shows the house; the store already holds it.
  gm->CollectHouse(0);
  EXPECT_EQ(gm->StoredProfile(), gm->Profile());
  EXPECT_EQ(onDisk(), gm->Profile());
  EXPECT_TRUE(gm->houseCollected[0]);
  EXPECT_EQ(gm->HouseAhead(), -1);
  EXPECT_EQ(intOnDisk("SaveHouseCollected0"), "1");
}

// The progress bar fills at the finish line's wood test: a house is stored with the win only when
// the saved wood reaches woodNeeded and the collection has a house left.
TEST_F(FinishTest, AWinStoresTheHouseItsWoodEarnsAndNothingMore) {
  struct Case {
    const char* name;
    int wood;
    std::vector<int> built;  // flags set before the win
    // The counter is only a starting point, since it may point at a built house or past the last.
    // With 0 to 4 built, a counter of 2 leads to house 5; with 0 and 2 built, a counter of 8 leads
    // to house 1.
    int randomHouse;
    int ahead;  // the house stored with the win, -1 none
    // What the disk holds after the win. At most one house is taken per win, so 150 leaves 150 -
    // 70 = 80 even though that would pay for another.
    int woodAfter;
  } cases[] = {
      {"ShortOfAHouse", 69, {}, 0, -1, 69},
      {"ExactlyAHouse", 70, {}, 0, 0, 0},
      {"TwoHousesWorth", 150, {}, 0, 0, 80},
      {"TheNextInOrder", 90, {0, 1, 2}, 3, 3, 20},
      {"CounterOnABuiltHouse", 90, {0, 1, 2, 3, 4}, 2, 5, 20},
      {"CounterPastTheEnd", 90, {0, 2}, 8, 1, 20},
      {"CollectionComplete", 90, {0, 1, 2, 3, 4, 5, 6, 7}, 8, -1, 90},
  };
  boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one manager, so flags, counter, fill and wood are set anew for each one
    // before its win.
    gm->houseCollected.fill(false);
    for (int b : c.built) gm->houseCollected[static_cast<size_t>(b)] = true;
    gm->SaveHouseCollected();
    gm->SetRandomHouse(c.randomHouse);
    gm->SetLatestFill(30);
    gm->SetSavedWood(c.wood);
    gm->FinishGame(true, 0, c.ahead >= 0);
    EXPECT_EQ(gm->HouseAhead(), c.ahead);
    if (c.ahead >= 0) {
      // Asked of the state still on show, this must give the same house the win stored; otherwise
      // the progress screen would show a different one from the one on disk.
      EXPECT_EQ(gm->NextCollectionHouse(), c.ahead) << "the progress screen adds that one";
    }
    UserData disk = onDisk();
    EXPECT_EQ(disk.savedWood, c.woodAfter);
    EXPECT_EQ(gm->SavedWood(), c.wood) << "shown as it was until the progress screen";
    if (c.ahead >= 0) {
      // The counter moves to just after the house taken, not one up from where it was: in the case
      // with counter 2 and house 5 it becomes 6.
      EXPECT_EQ(disk.randomHouse, c.ahead + 1);
      EXPECT_EQ(disk.latestFill, 0.0f);
      EXPECT_EQ(intOnDisk("SaveHouseCollected" + std::to_string(c.ahead)), "1");
    } else {
      EXPECT_EQ(disk.randomHouse, c.randomHouse);
      EXPECT_EQ(disk.latestFill, 30.0f);
    }
    // A win with a build needs 8.5 seconds to advance its level, so this lets the sequence end
    // before the next case starts.
    world.runFor(9);
    reload();
  }
}

// Continue pressed at once, or the screen hidden before its bar filled: the next stage load shows
// the house the win stored, and the progress screen's late full bar then changes nothing.
TEST_F(FinishTest, AStageLoadShowsAStoredHouseOnceAndTheNextShortWinAddsNone) {
  boot();
  // One house's worth of 70 and 10 over; that 10 is what the next stage must start with.
  gm->SetSavedWood(80);
  gm->FinishGame(true, 0, true);
  world.runFor(9);
  ASSERT_EQ(gm->HouseAhead(), 0);
  reload();
  EXPECT_EQ(gm->HouseAhead(), -1);
  EXPECT_TRUE(gm->houseCollected[0]);
  EXPECT_EQ(gm->RandomHouse(), 1);
  EXPECT_EQ(gm->SavedWood(), 10);
  EXPECT_EQ(gm->TempSavedWood(), 10) << "the new stage starts from the wood left";
  EXPECT_EQ(onDisk(), gm->Profile());
  // The house is already shown as built by the reload, so this late call has to leave wood and
  // counter alone. Taking 70 again would turn 10 into a negative count.
  gm->CollectHouse(0);
  EXPECT_EQ(gm->SavedWood(), 10) << "the wood is taken once";
  EXPECT_EQ(gm->RandomHouse(), 1);

  // 10 + 30 = 40 stays short of 70, so this win must not store a house.
  gm->SetSavedWood(gm->SavedWood() + 30);
  gm->FinishGame(true, 0, false);
  EXPECT_EQ(gm->HouseAhead(), -1);
  EXPECT_EQ(onDisk().savedWood, 40);
  EXPECT_EQ(onDisk().randomHouse, 1);
  EXPECT_EQ(intOnDisk("SaveHouseCollected1"), "0");
}

// A progress screen shown without a win behind it (nothing stored ahead) records its house itself.
TEST_F(SessionTest, CollectingAHouseWithNothingStoredAheadSavesItInOneFlush) {
  boot();
  gm->SetSavedWood(100);
  gm->SetLatestFill(55);
  gm->SetRandomHouse(2);
  // With no win stored ahead, the call does the whole exchange itself: 100 - 70 = 30 wood, the
  // counter moves to 3 and the fill goes back to 0.
  gm->CollectHouse(2);
  UserData disk = onDisk();
  EXPECT_EQ(disk.savedWood, 30);
  EXPECT_EQ(disk.randomHouse, 3);
  EXPECT_EQ(disk.latestFill, 0.0f);
  EXPECT_EQ(intOnDisk("SaveHouseCollected2"), "1");
  gm->CollectHouse(2);
  EXPECT_EQ(gm->SavedWood(), 30) << "a house shown built is not collected again";
  // Numbers just outside 0 to 7 on both sides are ignored, so a caller may pass the -1 that stands
  // for no house.
  gm->CollectHouse(8);
  gm->CollectHouse(-1);
  EXPECT_EQ(gm->Profile(), disk) << "no house outside the eight";
}

TEST_F(FinishTest, ALossOwesItsConsolationInTheFlushThatDropsTheWood) {
  boot();
  gm->SetSavedWood(60);
  gm->FinishGame(false, 3, false);
  EXPECT_EQ(onDisk().savedWood, 0);
  // The 50 is owed in the store right away, so the consolation is not lost if the app ends before
  // its coins are credited.
  EXPECT_EQ(intOnDisk(PrefStoreExt::PAYOUT_KEY), "50");
  EXPECT_EQ(onDisk().level, 1);
}

// The coin fly of the win screen, tripled by a video: the coins the store holds (balance plus
// what is owed) are the same after every landing coin, so a kill at any moment pays exactly once.
TEST_F(FinishTest, ACoinFlyCreditsTheOwedPayoutWithoutChangingTheCoinsStored) {
  boot();
  gm->SetMoney(500);
  gm->FinishGame(true, 0, false);
  world.runFor(5);
  const int pay = gm->TempMoney();
  ASSERT_EQ(gm->PayoutOwed(), pay);
  // Counts the balance and the debt together. A missing key means nothing is owed and counts as 0.
  auto storedCoins = [&] {
    std::string owed = intOnDisk(PrefStoreExt::PAYOUT_KEY);
    return onDisk().money + (owed.empty() ? 0 : std::stoi(owed));
  };
  EXPECT_EQ(storedCoins(), 500 + pay);
  // The division may leave a remainder: a pay of 299 triples to 897 with a share of 149, and the
  // last coin brings 897 - 745 = 152.
  const int total = pay * 3, share = total / 6;
  // The plain pay has been owed since the finish, so only the difference is added; owing the full
  // total would pay four times the amount.
  gm->OwePayout(total - pay);  // the video's bonus, granted before the coins fly
  EXPECT_EQ(storedCoins(), 500 + total);
  for (int k = 0; k < 6; ++k) {
    // Each credit moves coins from the debt to the balance in one save, which is what keeps their
    // sum unchanged in between.
    gm->CreditPayout(k < 5 ? share : total - 5 * share);  // the sixth brings the remainder
    EXPECT_EQ(storedCoins(), 500 + total) << "after coin " << k;
  }
  EXPECT_EQ(gm->Money(), 500 + total);
  EXPECT_EQ(onDisk().money, 500 + total);
  EXPECT_EQ(gm->PayoutOwed(), 0);
  EXPECT_EQ(intOnDisk(PrefStoreExt::PAYOUT_KEY), "") << "nothing owed, no key";
  // A credit beyond what is owed still pays (a coin fly of the shop's own).
  gm->CreditPayout(10);
  EXPECT_EQ(gm->Money(), 510 + total);
  EXPECT_EQ(gm->PayoutOwed(), 0);
}

TEST_F(SessionTest, APayoutLeftOwedIsCreditedAtTheNextBootExactlyOnce) {
  struct Case {
    const char* name;
    std::function<void(ax::PrefStore&)> store;
    int money;  // after the boot, from 120
    size_t warnings;
  } cases[] = {
      {"Owed", [](ax::PrefStore& s) { s.setInt(PrefStoreExt::PAYOUT_KEY, 321); }, 441, 0},
      {"Nothing", [](ax::PrefStore&) {}, 120, 0},
      {"Negative", [](ax::PrefStore& s) { s.setInt(PrefStoreExt::PAYOUT_KEY, -40); }, 120, 1},
      {"NotANumber", [](ax::PrefStore& s) { s.setString(PrefStoreExt::PAYOUT_KEY, "lots"); }, 120, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserData d;
    d.money = 120;
    d.Save();
    // The cases share one store, so a key left from the case before is removed before this one
    // writes its own.
    ax::PrefStore::main().deleteKey(PrefStoreExt::PAYOUT_KEY);
    c.store(ax::PrefStore::main());
    ASSERT_TRUE(ax::PrefStore::main().flush());
    // The first start turns a debt of 321 into 120 + 321 = 441 coins; the second must find no debt
    // and leave 441 as it is.
    for (int start = 0; start < 2; ++start) {
      ax::PrefStore::closeMain();
      ASSERT_TRUE(ax::PrefStore::openMain(dir.str()));
      ax::LogCapture log;
      ax::TaskHandle preload = gm->startTask(gm->Preload());
      ASSERT_TRUE(world.runUntil([&] { return !preload.running(); }, 10));
      EXPECT_EQ(gm->Money(), c.money) << "start " << start;
      EXPECT_EQ(gm->PayoutOwed(), 0);
      size_t warned = 0;
      for (const auto& w : log.texts(ax::LogLevel::Warning)) warned += w.find("payout") != std::string::npos;
      // A negative debt is dropped with one warning and its key goes with it, so the second start
      // has nothing to warn about. Text in place of a number counts as nothing owed and gives no
      // warning about the payout.
      EXPECT_EQ(warned, start == 0 ? c.warnings : 0u);
      world.runFor(0.2f);  // the stage load's first save
      EXPECT_EQ(onDisk().money, c.money);
      EXPECT_EQ(intOnDisk(PrefStoreExt::PAYOUT_KEY), "");
    }
  }
}

TEST_F(FinishTest, AWinsLevelIsPlayedEvenIfItsSequenceWasStopped) {
  boot();
  gm->FinishGame(true, 0, false);
  world.runFor(1);
  // Deactivating the object ends its running tasks for good, and activating it again does not
  // resume them. The level on show would stay at 1 from here.
  gm->gameObject()->setActive(false);  // stops its tasks before the level advance
  gm->gameObject()->setActive(true);
  EXPECT_EQ(gm->Level(), 1);
  EXPECT_EQ(onDisk().level, 2);
  // The stage load takes over the stored level, so the win still leads to 2, and it does not add
  // another level on top.
  reload();
  EXPECT_EQ(gm->Level(), 2);
  EXPECT_EQ(onDisk().level, 2);
}

// --- progress and the tutorial

TEST_F(SessionTest, FillBarMeasuresTheRunnerAgainstTheFinishLine) {
  EXPECT_EQ(gm->FillBar(), 0.0f) << "no runner bound";
  boot();
  ax::Transform* runner = gm->Player();
  struct Case {
    float z, fill;
  };
  // The fill is the runner's z over the finish line's, here 100, so 25 gives 0.25. It is not
  // clamped: 130 gives 1.3, and a bar drawing it has to allow for values above 1.
  for (Case c : {Case{0, 0}, Case{25, 0.25f}, Case{100, 1}, Case{130, 1.3f}}) {
    runner->setPosition({2, 1, c.z});
    EXPECT_FLOAT_EQ(gm->FillBar(), c.fill) << "z " << c.z;
  }
  ax::destroy(gm->environment.get());
  // The runner belongs to the stage and is destroyed with it; after this frame Player() reads as
  // null and not as a dangling pointer.
  world.frame(kFrame);
  EXPECT_EQ(gm->Player(), nullptr);
  EXPECT_EQ(gm->FillBar(), 0.0f) << "the runner went with his stage";
}

TEST_F(SessionTest, StartGameShowsTheHintUntilTheFirstSteerOrFourSecondsAndMarksTheTutorialWithoutASave) {
  struct Case {
    const char* name;
    float steerAt;  // seconds after the start, or never (< 0)
    float endAt;    // the run ends then, or never (< 0)
    float hiddenAt;
    bool done;  // the tutorial counts as done
  };
  const Case cases[] = {
      {"steered after a second", 1.0f, -1, 1.0f, true},
      {"never steered", -1, -1, 4.0f, true},
      {"the run over first", -1, 2.0f, 2.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ax::GameObject* overlay = world.createObject("Tutorial");
    overlay->setActive(false);
    UIManager::Instance()->tutorial = overlay;
    gm->SetMoney(gm->Money() + 1);  // the profile on disk, tutorial not done
    ASSERT_TRUE(onDisk().tutorial);
    gm->SetIsGameplay(true);
    gm->StartGame();
    EXPECT_TRUE(overlay->activeSelf()) << "from the run's start";
    float t = 0, hidden = -1;
    while (t < 6) {
      world.frame(kFrame);
      t += kFrame;
      if (c.steerAt >= 0 && t >= c.steerAt && t < c.steerAt + kFrame) gm->RunnerSteered();
      if (c.endAt >= 0 && t >= c.endAt && t < c.endAt + kFrame) gm->SetIsGameplay(false);
      if (hidden < 0 && !overlay->activeSelf()) hidden = t;
    }
    EXPECT_NEAR(hidden, c.hiddenAt, 2.5f * kFrame);
    EXPECT_EQ(gm->Profile().tutorial, !c.done);
    EXPECT_TRUE(onDisk().tutorial) << "not saved by itself";
    gm->SetMoney(gm->Money() + 1);
    EXPECT_EQ(onDisk().tutorial, !c.done) << "goes with the next save";
    // Once done, later runs show nothing.
    gm->SetIsGameplay(true);
    gm->StartGame();
    world.frame(kFrame);
    EXPECT_EQ(overlay->activeSelf(), !c.done);
    gm->SetIsGameplay(false);
    world.frame(kFrame);
    EXPECT_FALSE(overlay->activeSelf());
    // The next case starts with the tutorial to do.
    UserData fresh = gm->Profile();
    fresh.tutorial = true;
    fresh.Save();
    gm->startTask(gm->Preload());
    world.runFor(0.5f);
    ASSERT_TRUE(gm->Profile().tutorial);
    ax::destroy(overlay);
  }
}

TEST_F(SessionTest, WaitRunsItsActionAfterScaledTime) {
  int ran = 0;
  gm->startTask(gm->Wait([&] { ++ran; }, 1));
  Time::setTimeScale(0);
  // Two seconds of frames pass at scale 0 and count for nothing, so the one second wait begins to
  // run down only after the scale is back at 1.
  world.runFor(2);
  EXPECT_EQ(ran, 0);
  Time::setTimeScale(1);
  world.runFor(1.1f);
  EXPECT_EQ(ran, 1);
}
