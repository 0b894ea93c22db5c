// One simulated frame (physics and every update, no drawing) of stage 20 in the
// middle of a run, with the whole game loaded as the executable loads it: the
// runner, and the monsters and bystanders scanning for him and rebuilding their
// view cones. Goal: under 0.3 ms. And, on the same stage, the rebuild of one cone
// on its own and the main camera's lookup.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/scene/world.h"
#include "game/app/Game.h"
#include "game/gameplay/Enemy.h"
#include "game/gameplay/FieldOfView.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/session/GameManager.h"
#include "game/session/LevelController.h"
#include "game/session/UserData.h"

namespace {

// The game booted on level 20 and a few seconds into the run; false when it would not load.
bool startStage20(ax::World& world, benchmark::State& state) {
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  ax::Random::seed(20);
  UserData profile;
  profile.level = 20;
  profile.Save();  // the in-memory store: the boot reads level 20 from it
  GameOptions opt;
  opt.headless = true;
  opt.startRun = true;
  if (!Game::BuildWorld(world, opt)) {
    state.SkipWithError("the main scene did not load");
    return false;
  }
  world.runUntil([] { return GameManager::Instance() && GameManager::Instance()->IsGameplay(); }, 600);
  // He never steers: with wood to spare, the hits he takes on the way keep him in the run
  // through the timed frames, and so the characters' cones stay up.
  if (PlayerMovement* runner = GameManager::Instance()->LevelController()->playerMovement()) runner->totalWood = 1000;
  world.runFor(2.0f);  // into the run
  return true;
}

std::vector<FieldOfView*> eyesOfTheStage() {
  ::LevelController* stage = GameManager::Instance()->LevelController();
  return stage ? stage->gameObject()->getComponentsInChildren<FieldOfView>() : std::vector<FieldOfView*>{};
}

void BM_Stage20Frame(benchmark::State& state) {
  ax::LogCapture quiet;  // the game's own log lines would drown the figures
  ax::World world;
  if (!startStage20(world, state)) return;
  std::vector<FieldOfView*> eyes = eyesOfTheStage();
  for (auto _ : state) world.frame(1.0f / 60);
  size_t cones = 0, coneVertices = 0;
  for (FieldOfView* f : eyes)
    if (f->viewMesh && f->viewMesh->vertexCount() > 0) ++cones, coneVertices += f->viewMesh->vertexCount();
  state.counters["objects"] = static_cast<double>(world.objectCount());
  state.counters["level"] = GameManager::Instance()->Level();
  state.counters["characters"] = static_cast<double>(eyes.size());
  state.counters["cones"] = static_cast<double>(cones);
  state.counters["coneVertices"] = static_cast<double>(coneVertices);
  state.counters["inPlay"] = GameManager::Instance()->IsGameplay();
  state.counters["runnerZ"] = GameManager::Instance()->Player()->position().z;
}
BENCHMARK(BM_Stage20Frame)->Unit(benchmark::kMicrosecond)->Iterations(600);

// One cone rebuilt on stage 20: a small monster's, its rays cut by the stage around it.
void BM_ConeRebuild(benchmark::State& state) {
  ax::LogCapture quiet;
  ax::World world;
  if (!startStage20(world, state)) return;
  FieldOfView* cone = nullptr;
  for (FieldOfView* f : eyesOfTheStage())
    if (Enemy* e = f->getComponent<Enemy>(); e && !e->canAttack) cone = f;
  if (!cone) {
    state.SkipWithError("stage 20 has no small monster");
    return;
  }
  for (auto _ : state) cone->DrawFieldOfView();
  state.counters["vertices"] = static_cast<double>(cone->viewMesh->vertexCount());
}
BENCHMARK(BM_ConeRebuild)->Unit(benchmark::kMicrosecond);

// Finding the main camera on stage 20: the render pass does it every frame, and so does every
// floating text on screen, twice, to face the camera and stay in view.
void BM_MainCameraLookup(benchmark::State& state) {
  ax::LogCapture quiet;
  ax::World world;
  if (!startStage20(world, state)) return;
  if (!ax::Camera::main()) {
    state.SkipWithError("stage 20 has no main camera");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ax::Camera::main());
  state.counters["objects"] = static_cast<double>(world.objectCount());
}
BENCHMARK(BM_MainCameraLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
